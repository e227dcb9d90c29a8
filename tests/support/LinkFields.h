// What a shell link file holds, read back through the shell's link object (COM initialised).
#pragma once

#include <string>

#include <windows.h>

namespace winsim::testing {

// "target|arguments|working directory|description|icon,index"; "no link" when the file cannot
// be read.
inline std::string ReadLinkFields(const std::string& path) {
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return "no object";
  link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
  std::wstring wide(path.begin(), path.end());
  std::string fields = "no link";
  if (SUCCEEDED(file->Load(wide.c_str(), 0))) {
    char target[MAX_PATH], arguments[INFOTIPSIZE], directory[MAX_PATH], description[INFOTIPSIZE],
        icon[MAX_PATH];
    int index = 0;
    link->GetPath(target, MAX_PATH, nullptr, 0);
    link->GetArguments(arguments, INFOTIPSIZE);
    link->GetWorkingDirectory(directory, MAX_PATH);
    link->GetDescription(description, INFOTIPSIZE);
    link->GetIconLocation(icon, MAX_PATH, &index);
    fields = std::string(target) + "|" + arguments + "|" + directory + "|" + description + "|" +
             icon + "," + std::to_string(index);
  }
  file->Release();
  link->Release();
  return fields;
}

}  // namespace winsim::testing
