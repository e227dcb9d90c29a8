#include "ScaledDemo.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "DemoMachine.h"

namespace fs = std::filesystem;

namespace bench {
namespace {

constexpr int kModelsPerMaker = 1000;
constexpr int kKeysPerLanguageSection = 50;
// One per printer: its line in [Printers] and in [Drivers], and its own section of a header,
// sixteen keys and an empty line.
constexpr int kScriptLinesPerPrinter = 20;
constexpr int kPrinterKeys = kScriptLinesPerPrinter - 4;

std::string Numbered(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Numbered(const char* format, ...) {
  char text[128];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

std::string MakerName(int maker) {
  return Numbered("Bench Maker %03d", maker);
}

std::string ModelName(int model) {
  return Numbered("Bench Maker %03d Model %05d", model / kModelsPerMaker + 1, model);
}

// Windows files: every line ends in CR LF.
class Lines {
 public:
  Lines(const fs::path& file, bool append)
      : out_(file, append ? std::ios::binary | std::ios::app : std::ios::binary) {}
  Lines& operator<<(const std::string& line) {
    out_ << line << "\r\n";
    return *this;
  }
  bool Good() {
    out_.flush();
    return out_.good();
  }

 private:
  std::ofstream out_;
};

// Manufacturers of a thousand models each; every model offers PCL 6 and PostScript.
bool EnlargeCatalogue(const fs::path& file, int factor) {
  Lines out(file, true);
  const int models = factor * kModelsPerFactor;
  const int makers = (models + kModelsPerMaker - 1) / kModelsPerMaker;
  out << ""
      << "[Manufacturer]";
  for (int maker = 1; maker <= makers; ++maker)
    out << Numbered("NewM%d=", maker + 1) + MakerName(maker);
  for (int maker = 1; maker <= makers; ++maker) {
    out << ""
        << "[" + MakerName(maker) + "]";
    for (int model = (maker - 1) * kModelsPerMaker;
         model < models && model < maker * kModelsPerMaker; ++model)
      out << Numbered("NewPrinter%d=", model % kModelsPerMaker) + ModelName(model);
  }
  for (int model = 0; model < models; ++model) {
    const std::string name = ModelName(model);
    out << ""
        << "[" + name + "]"
        << "Streams=PCL6,PS"
        << "DefaultDriver=PCL6"
        << "NWLevel=1"
        << "PCL6Name=" + name + " PCL6"
        << "PCL6Display=PCL 6"
        << "PCL6Inf.2K=cvnpcl6.inf"
        << "PCL6Inf.X64=cvnpcl6.inf"
        << "PSName=" + name + " PS"
        << "PSInf.2K=cvnps.inf"
        << "PS.NOT.Supported.X64=1";
  }
  return out.Good();
}

// Sections of fifty texts, each with a reference to another text.
bool EnlargeLanguage(const fs::path& file, int keys) {
  Lines out(file, true);
  for (int key = 0; key < keys; ++key) {
    const int section = key / kKeysPerLanguageSection;
    if (key % kKeysPerLanguageSection == 0) out << "" << Numbered("[Bench%05d]", section);
    out << Numbered("Text%02d=Bench text %d of %%ProductName%%, section %d",
                    key % kKeysPerLanguageSection, key, section);
  }
  return out.Good();
}

// Every printer and its driver marked for removal, and a section of settings per printer.
bool WriteScript(const fs::path& file, int factor) {
  Lines out(file, false);
  const int printers = factor * kScriptLinesPerFactor / kScriptLinesPerPrinter;
  out << "[Version]"
      << "ScriptVersion=10.5.0"
      << ""
      << "[Uninstall]"
      << "Printers=2"
      << "Drivers=2"
      << "";
  out << "[Printers]";
  for (int printer = 0; printer < printers; ++printer)
    out << Numbered("Bench Printer %06d=2", printer);
  out << ""
      << "[Drivers]";
  for (int printer = 0; printer < printers; ++printer) out << ModelName(printer) + " PCL6=2";
  for (int printer = 0; printer < printers; ++printer) {
    const std::string model = ModelName(printer);
    out << "" << Numbered("[Printer Bench Printer %06d]", printer);
    const std::string keys[kPrinterKeys] = {
        "Driver=" + model + " PCL6",
        Numbered("Port=IP_10.%d.%d.%d", printer / 65536, printer / 256 % 256, printer % 256),
        "PortMonitor=Standard TCP/IP Port",
        Numbered("Share=BENCH%06d", printer),
        Numbered("Location=Building %d, floor %d", printer / 100, printer % 10),
        "Comment=Installed by the printer suite",
        "PrintProcessor=WinPrint",
        "DataType=RAW",
        "Attributes=0x00000A48",
        "Priority=1",
        "DefaultPriority=0",
        "StartTime=0",
        "UntilTime=0",
        "Status=2",
        "Model=" + model,
        "Stream=PCL6",
    };
    for (const std::string& key : keys) out << key;
  }
  return out.Good();
}

}  // namespace

bool ScaleDemoMachine(const std::string& target, int factor, ScaledMachine* machine,
                      std::string* error) {
  machine->root = target;
  machine->program = demo::InstallDemoMachine(DEMO_DIR, target, UNINSTALL_EXE, ENGINE_DLL, error);
  if (machine->program.empty()) return false;
  if (!demo::MakeUnattended(target, error)) return false;
  const fs::path programFolder = fs::path(machine->program).parent_path();
  const fs::path config = programFolder.parent_path() / "Config";
  const fs::path nls = config / "NLS";
  machine->work = (fs::path(target) / "drive_c" / "Work").string();
  std::error_code ec;
  fs::create_directories(machine->work, ec);

  machine->scriptName = "bench.isf";
  const int languageKeys = factor * kLanguageKeysPerFactor / 2;
  const bool written = EnlargeCatalogue(config / "Drivers.ini", factor) &&
                       EnlargeLanguage(nls / "en.nls", languageKeys) &&
                       EnlargeLanguage(nls / "de.nls", languageKeys) &&
                       WriteScript(programFolder / machine->scriptName, factor);
  if (!written) {
    *error = "cannot enlarge the demo machine in " + target;
    return false;
  }
  // The user's language is English: its file, then the common and the edition's texts.
  machine->silentInputs.clear();
  for (const fs::path& file : {config / "product.ini", nls / "LangConv.ini", nls / "en.nls",
                               nls / "Common.nls", nls / "OEM.nls", config / "Drivers.ini"})
    machine->silentInputs.push_back(file.string());
  machine->catalogue = (config / "Drivers.ini").string();
  machine->language = (nls / "en.nls").string();
  machine->script = (programFolder / machine->scriptName).string();
  machine->scriptInputs = machine->silentInputs;
  machine->scriptInputs.push_back(machine->script);
  return true;
}

}  // namespace bench
