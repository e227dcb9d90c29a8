// Language files: the input is the one language file of a folder that also holds the demo's
// common and OEM texts and language conversions. Its texts are then resolved.
//
// Texts that refer to one another in a circle run a resolution up to its own limits (thousands
// of references, megabytes of text), a good part of a second each: to keep the target fast, the
// texts are resolved through a resolver with a small budget of lookups, and only texts without
// references are asked of GetNlsString, whose limits are the resolution's own.
#include "FuzzMachine.h"
#include "common/IniFile.h"
#include "common/NlsFile.h"

namespace {

const char kFolder[] = "C:\\Fuzz\\NLS";
const char kInput[] = "C:\\Fuzz\\NLS\\en.nls";
// Texts resolved per input; enough for every text of a small file.
constexpr int kMaxTexts = 64;
constexpr int kMaxLookups = 256;

// The input file's texts, found as GetNlsString finds them ("Global" for a reference without a
// section), until the budget is spent; nothing after it.
class BudgetResolver : public Resolver {
 public:
  explicit BudgetResolver(const IniFile& texts) : texts_(texts) {}

  CStdString Lookup(const CStdString& reference) override {
    if (++lookups_ > kMaxLookups) return CStdString();
    const int dot = reference.Find('.');
    const IniSection* section = texts_.FindSection(dot > 0 ? reference.Left(dot) : "Global");
    CStdString text = "#" + reference + "#";
    if (section) section->GetValue(dot > 0 ? reference.Mid(dot + 1) : reference, text);
    text.Replace("\\n", "\n");
    return text;
  }

 private:
  const IniFile& texts_;
  int lookups_ = 0;
};

}  // namespace

void fuzz::PrepareTarget() {
  const winsim::testing::TestMachine& machine = fuzz::Machine();
  const std::string demo = fuzz::DemoLanguageFolder().GetDirectory() + "\\";
  for (const char* name : {"Common.nls", "OEM.nls", "LangConv.ini"})
    machine.WriteFile(std::string(kFolder) + "\\" + name, machine.ReadFile(demo + name));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  NlsFile::Reset();
  NlsFile::InitializeFromFiles(PathObject(CStdString(kFolder) + "\\"), "en");
  NlsFile::GetLangCode();

  const IniFile texts(path, false);
  BudgetResolver resolver(texts);
  int count = 0;
  for (const auto& section : texts.GetSections()) {
    CStdString key;
    CStdString value;
    for (section->Reset(); section->GetCurrentValue(key, value) && count < kMaxTexts;
         section->Next(), ++count) {
      NlsFile::IsResolved(ResolveTextWith(value, resolver));
      if (value.Find('%') < 0) NlsFile::IsResolved(GetNlsString(section->GetName() + "." + key));
    }
  }
  GetNlsString("Missing.Reference");
  return 0;
}
