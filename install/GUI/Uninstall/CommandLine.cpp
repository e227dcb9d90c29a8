#include "CommandLine.h"

#include "common/PathObject.h"

namespace {

bool HasDirectoryPart(const CStdString& path) {
  return path.find_first_of("\\/:") != CStdString::npos;
}

CStdString InDirectory(const CStdString& directory, const CStdString& path) {
  if (HasDirectoryPart(path)) return path;
  return WithTrailingBackslash(directory) + path;
}

// "/X:value": the switch letter in upper case, or 0 when the argument is no such switch.
char SwitchWithValue(const CStdString& argument) {
  if (argument.size() < 3 || argument[0] != '/' || argument[2] != ':') return '\0';
  const char letter = argument[1];
  return (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
}

}  // namespace

UninstallCommandLine ParseUninstallCommandLine(const std::vector<CStdString>& arguments,
                                               const CStdString& programDirectory,
                                               const CStdString& currentDirectory) {
  UninstallCommandLine line;
  for (const CStdString& argument : arguments) {
    const CStdString value = argument.Mid(3);
    switch (SwitchWithValue(argument)) {
      case 'I':
        line.scriptFile = InDirectory(programDirectory, value);
        continue;
      case 'L':
        line.language = value;
        continue;
      case 'O':
        line.logFile = InDirectory(currentDirectory, value);
        continue;
      case 'R':
        line.baseName = value;
        continue;
      case 'S':
        line.silent = true;
        continue;
      default:
        break;
    }
    // "/M" with any third character but a colon (or none).
    if (argument.size() >= 2 && argument[0] == '/' && (argument[1] == 'M' || argument[1] == 'm') &&
        (argument.size() == 2 || argument[2] != ':')) {
      line.allowSeveralInstances = true;
      continue;
    }
    const size_t equals = argument.find('=');
    if (!argument.empty() && argument[0] != '/' && equals != CStdString::npos) {
      line.definesText += argument + "\n";
      line.defines.emplace_back(argument.Left(static_cast<int>(equals)),
                                argument.Mid(static_cast<int>(equals) + 1));
    }
  }
  return line;
}

void ApplyDefines(const UninstallCommandLine& line, VariableMap& variables) {
  for (const auto& define : line.defines) variables[define.first] = define.second;
}
