// TrueType name tables: the reader in memory, and the font action's reading of a font file on
// the machine; offsets and lengths that lead outside the file are refused, never followed.
#include <cstdlib>
#include <string>

#include "FuzzMachine.h"
#include "actions/FontNameTable.h"
#include "actions/RegistryAction.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.ttf";

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  for (unsigned id : {1u, 2u}) {
    std::string text;
    switch (ReadFontName(file, id, text)) {
      case FontNameResult::kFound:
        if (text.find('\0') != std::string::npos) abort();
        break;
      case FontNameResult::kMalformed:
        if (text.empty()) abort();
        break;
      case FontNameResult::kNotFound:
        if (!text.empty()) abort();
        break;
    }
  }
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  RegisterFontsAction action({path, "C:\\WINDOWS\\Fonts\\"});
  CStdString name;
  action.getFontName(path, name);
  return 0;
}
