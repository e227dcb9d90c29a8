#include "ScaledDemo.h"

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "DemoMachine.h"
#include "winsim/Machine.h"
#include "winsim/Spooler.h"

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

// What the uninstall log's bench components record: per component its files (one in ten of
// them on the disk), its folder and its registry keys; every tenth component is one of the
// first level, with the nine after it as its children.
constexpr int kFilesPerComponent = 79;
constexpr int kChildrenPerTop = 9;
constexpr int kRegistryKeysPerComponent = kRegistryKeysPerFactor / kLogComponentsPerFactor;
const char kProduct[] = "CorvanePrinterSuite";
// Where the components' files lie in the machine folder.
const char kDataFolder[] = "drive_c/Program Files/Corvane/Bench";

std::string ComponentName(int component) {
  return Numbered("Bench%05d", component);
}

std::string ComponentFolder(int component) {
  return "C:\\Program Files\\Corvane\\Bench\\" + ComponentName(component);
}

// The components' label in each language the demo ships, in that language's code page.
const struct {
  const char* language;
  const char* label;
} kComponentLabels[] = {
    {"en", "Bench component"},
    {"de", "Bench-Komponente"},
    {"he", "\xf8\xeb\xe9\xe1 Bench"},  // "component" in 1255
};

// Names the bench components in the language file, as the choice page and the status name the
// demo's own: the label and the component's number.
bool NameComponents(const fs::path& file, int components, const std::string& label) {
  Lines out(file, true);
  out << ""
      << "[Components]";
  for (int c = 0; c < components; ++c) out << ComponentName(c) + "=" + label + Numbered(" %05d", c);
  return out.Good();
}

// Every language file of the folder (what the program offers: each "*.nls" but the common and
// the edition's texts) names the components, so that they show by name in each language; a
// language without a label here is an error.
bool NameComponentsInEveryLanguage(const fs::path& nls, int components, std::string* error) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(nls, ec)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".nls" || file.stem() == "Common" || file.stem() == "OEM") continue;
    const std::string language = file.stem().string();
    const char* label = nullptr;
    for (const auto& each : kComponentLabels)
      if (language == each.language) label = each.label;
    if (!label) {
      *error = "no name of the bench's components in the language " + language;
      return false;
    }
    if (!NameComponents(file, components, label)) return false;
  }
  return !ec;
}

// Appends the components to the log and lays the files that exist; counts its lines and items.
// Puts the lines at the start of the log's [Install] section; false when it has none.
bool JoinInstall(const fs::path& log, const std::string& lines) {
  std::ifstream in(log, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t header = text.find("\n[Install]");
  const size_t lineEnd = header == std::string::npos ? header : text.find('\n', header + 1);
  if (lineEnd == std::string::npos) return false;
  text.insert(lineEnd + 1, lines);
  std::ofstream(log, std::ios::binary) << text;
  return true;
}

bool EnlargeLog(const fs::path& log, const fs::path& dataFolder, int factor,
                ScaledMachine* machine) {
  const int components = factor * kLogComponentsPerFactor;
  const std::string key = std::string(",") + kProduct;
  std::string install;
  long lines = 0;
  long items = 0;
  {
    Lines out(log, true);
    for (int c = 0; c < components; ++c) {
      const std::string name = ComponentName(c);
      if (c % (kChildrenPerTop + 1) == 0) {
        install += name + key + "=1\r\n";
        out << ""
            << "[" + name + key + "]";
        lines += 2;
        for (int child = c + 1; child <= c + kChildrenPerTop && child < components; ++child) {
          out << ComponentName(child) + key + "=1";
          ++lines;
        }
      }
      out << ""
          << "[" + name + "_Files" + key + "]";
      const fs::path folder = dataFolder / name;
      std::error_code ec;
      fs::create_directories(folder, ec);
      for (int file = 0; file < kFilesPerComponent; ++file) {
        const std::string fileName = Numbered("file%02d.dat", file);
        out << ComponentFolder(c) + "\\" + fileName + "=1";
        if (file % 10 == 0) std::ofstream(folder / fileName) << name;
      }
      out << ComponentFolder(c) + "=2";
      out << ""
          << "[" + name + "_Reg" + key + "]";
      for (int k = 0; k < kRegistryKeysPerComponent; ++k)
        out << Numbered("HKLM,SOFTWARE\\Corvane\\Bench\\%s\\Key%d=2", name.c_str(), k);
      out << ""
          << "[" + name + "_Special" + key + "]"
          << "Version=1.0";
      lines += 2 + kFilesPerComponent + 1 + 2 + kRegistryKeysPerComponent + 3;
      items += kFilesPerComponent + 1 + kRegistryKeysPerComponent;
    }
    if (!out.Good()) return false;
  }
  // The first-level components join [Install], which opens the file.
  if (!JoinInstall(log, install)) return false;
  machine->logLines = lines + components / (kChildrenPerTop + 1);
  machine->loggedItems = items;
  return true;
}

// One first-level component whose files all lie in one folder: kOneFolderFilesPerFactor per
// factor on the disk, and after every tenth of them one the log records that is gone already,
// named to sort beside it, so that the removal looks up missing names in the folder between its
// deletions there.
const char kOneFolder[] = "drive_c/Program Files/Corvane/One Folder";

bool EnlargeLogOneFolder(const fs::path& log, const fs::path& folder, int factor,
                         ScaledMachine* machine) {
  const std::string name = std::string("OneFolder,") + kProduct;
  const std::string windowsFolder = "C:\\Program Files\\Corvane\\One Folder";
  const int files = factor * kOneFolderFilesPerFactor;
  std::error_code ec;
  fs::create_directories(folder, ec);
  long items = 0;
  {
    Lines out(log, true);
    out << ""
        << "[OneFolder_Files," + std::string(kProduct) + "]";
    for (int file = 0; file < files; ++file) {
      const std::string fileName = Numbered("file%07d.dat", file);
      out << windowsFolder + "\\" + fileName + "=1";
      std::ofstream(folder / fileName) << file;
      ++items;
      if (file % 10 == 9) {
        out << windowsFolder + "\\" + Numbered("file%07d.old", file) + "=1";
        ++items;
      }
    }
    out << windowsFolder + "=2";
    ++items;
    if (!out.Good()) return false;
  }
  // The component joins [Install], which opens the file.
  if (!JoinInstall(log, "OneFolder," + std::string(kProduct) + "=1\r\n")) return false;
  machine->logLines = items + 2;
  machine->loggedItems = items;
  return true;
}

// The registry keys the components log, each with a text and a number, as a .reg file's text.
std::string RegistryText(int factor) {
  std::string text = "Windows Registry Editor Version 5.00\r\n";
  for (int c = 0; c < factor * kLogComponentsPerFactor; ++c) {
    for (int k = 0; k < kRegistryKeysPerComponent; ++k) {
      text += Numbered("\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Bench\\%s\\Key%d]\r\n",
                       ComponentName(c).c_str(), k);
      text += Numbered("\"Setting\"=\"value %d\"\r\n\"Count\"=dword:00000001\r\n", k);
    }
  }
  return text;
}

// Printers on drivers of the catalogue's models, each on its own TCP/IP port.
nlohmann::json SpoolerItems(int factor) {
  nlohmann::json spooler = {{"drivers", nlohmann::json::array()},
                            {"ports", nlohmann::json::array()},
                            {"printers", nlohmann::json::array()}};
  for (int printer = 0; printer < factor * kPrintersPerFactor; ++printer) {
    const std::string model = ModelName(printer);
    const std::string port =
        Numbered("IP_10.%d.%d.%d", printer / 65536, printer / 256 % 256, printer % 256);
    spooler["drivers"].push_back({{"name", model + " PCL6"},
                                  {"driverPath", "CVPCL6RD.DLL"},
                                  {"dataFile", "CVBENCH.GPD"},
                                  {"configFile", "CVPCL6UI.DLL"},
                                  {"manufacturer", "Corvane"},
                                  {"provider", "Corvane"}});
    spooler["ports"].push_back({{"name", port}, {"monitor", "Standard TCP/IP Port"}});
    spooler["printers"].push_back({{"name", Numbered("Bench Printer %06d", printer)},
                                   {"driver", model + " PCL6"},
                                   {"port", port}});
  }
  return spooler;
}

// Driver INF files beside the demo's, for the catalogue builder.
bool WriteInfFiles(const fs::path& folder, int factor) {
  for (int inf = 0; inf < factor * kInfFilesPerFactor; ++inf) {
    Lines out(folder / Numbered("cvnb%05d.inf", inf), false);
    const std::string model = ModelName(inf);
    out << "[Version]"
        << "Signature=\"$Windows NT$\""
        << "Class=Printer"
        << "Provider=%Corvane%"
        << ""
        << "[Manufacturer]"
        << "%Corvane%=Corvane"
        << ""
        << "[Corvane]"
        << "\"" + model + " PCL6\" = CVB" + std::to_string(inf) + ",USBPRINT\\CorvaneBench" +
               std::to_string(inf)
        << ""
        << "[Strings]"
        << "Corvane=\"Corvane\"";
    if (!out.Good()) return false;
  }
  return true;
}

}  // namespace

bool ScaleDemoMachine(const std::string& target, int factor, ScaledMachine* machine,
                      std::string* error, Layout layout) {
  machine->layout = layout;
  machine->factor = factor;
  machine->root = target;
  // The demo machine as it is, then enlarged in place: the log, its files and the INF files on
  // the drive, the registry keys and the spooler's items each added to the database in one
  // transaction. Nothing is laid twice: a machine of 160,000 files is written once.
  machine->program = demo::InstallDemoMachine(DEMO_DIR, target, UNINSTALL_EXE, ENGINE_DLL, error);
  if (machine->program.empty()) return false;
  const fs::path driveC = fs::path(target) / "drive_c";
  const fs::path suite = driveC / "Program Files" / "Corvane" / "Printer Suite";
  std::string reason;
  std::error_code ec;
  const fs::path log = driveC / "WINDOWS" / "system32" / "CvnFiles.ulf";
  const bool oneFolder = layout == Layout::kOneFolder;
  const bool laid = oneFolder
                        ? EnlargeLogOneFolder(log, fs::path(target) / kOneFolder, factor, machine)
                        : EnlargeLog(log, fs::path(target) / kDataFolder, factor, machine) &&
                              winsim::ImportRegistryFile(target, RegistryText(factor), &reason) &&
                              winsim::AddSpoolerItems(target, SpoolerItems(factor), &reason) &&
                              WriteInfFiles(suite / "Config" / "Drivers" / "WIN_2000", factor);
  if (!laid) {
    *error = "cannot enlarge the demo machine in " + target + (reason.empty() ? "" : ": " + reason);
    return false;
  }
  if (!demo::MakeUnattended(target, error)) return false;
  const fs::path programFolder = fs::path(machine->program).parent_path();
  const fs::path config = programFolder.parent_path() / "Config";
  const fs::path nls = config / "NLS";
  machine->work = (fs::path(target) / "drive_c" / "Work").string();
  fs::create_directories(machine->work, ec);

  machine->scriptName = "bench.isf";
  const int languageKeys = factor * kLanguageKeysPerFactor / 2;
  const bool written =
      oneFolder || (EnlargeCatalogue(config / "Drivers.ini", factor) &&
                    EnlargeLanguage(nls / "en.nls", languageKeys) &&
                    EnlargeLanguage(nls / "de.nls", languageKeys) &&
                    NameComponentsInEveryLanguage(nls, factor * kLogComponentsPerFactor, &reason) &&
                    WriteScript(programFolder / machine->scriptName, factor));
  if (!written) {
    *error = "cannot enlarge the demo machine in " + target + (reason.empty() ? "" : ": " + reason);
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
  machine->silentInputs.push_back(
      (fs::path(target) / "drive_c" / "WINDOWS" / "system32" / "CvnFiles.ulf").string());
  machine->scriptInputs = machine->silentInputs;
  machine->scriptInputs.push_back(machine->script);
  machine->guiInputs = machine->silentInputs;
  for (const char* file : {"uninstall.xml", "dialogs.xml", "pages.xml", "uninstall.cgf"})
    machine->guiInputs.push_back((config / file).string());
  machine->probe = (programFolder / "prepare_probe").string();
  fs::copy_file(PREPARE_PROBE, machine->probe, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    *error = "cannot install the probe: " + ec.message();
    return false;
  }
  return true;
}

}  // namespace bench
