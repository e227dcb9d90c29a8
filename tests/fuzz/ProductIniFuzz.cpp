// The product configuration: the input is product.ini in the demo's configuration folder, read
// and asked what start-up and the program ask of it. The language texts that its references
// name are the demo's, loaded once; they do not depend on the input.
#include "FuzzMachine.h"
#include "common/NlsFile.h"
#include "common/VariableMap.h"
#include "datamodel/ProductIni.h"

namespace {

const std::string kInput = std::string(fuzz::kConfigFolder) + "\\product.ini";

}  // namespace

void fuzz::PrepareTarget() {
  fuzz::LoadDemoLanguage();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  ProductIni::Reset();
  ProductIni::SetConfigDirectory(PathObject(CStdString(fuzz::kConfigFolder) + "\\"));
  ProductIni::Read(path);

  CStdString value;
  ProductIni::GetProductKey(value);
  ProductIni::GetLogName(value);
  ProductIni::GetOemDisplay(value);
  std::vector<CStdString> platforms;
  ProductIni::GetPlatforms(platforms);
  ProductIni::IsPlatformSupported();
  for (int type : {OSInfo::kWindows98, OSInfo::kWindowsNT4, OSInfo::kWindowsXP,
                   OSInfo::kWindowsVista, OSInfo::k64Bit})
    ProductIni::GetDriverDir(value, OSInfo(type));
  ProductIni::GetCurrentDriverDir(value);
  VariableMap variables;
  variables["CurrentLanguage"] = "en";
  ProductIni::ReadVariables(&variables);
  ProductIni::TextMap texts;
  ProductIni::ReadArpInformation(texts);
  ProductIni::ReadSystemRequirements(texts);
  // Without "UseDriversIni" start-up resolves the driver folders of the install source (the
  // catalogue is not built from them yet).
  ProductIni::InitializeDriversIni(false);
  return 0;
}
