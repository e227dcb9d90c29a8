// Shell-link files: a file the link object loads saves again and loads back the same.
#include <cstdlib>
#include <string>

#include <windows.h>

#include "FuzzMachine.h"

namespace {

// The link object's Load and Save take wide paths while WriteInput takes a narrow one, so the
// input's path is spelled twice and both spellings must stay the same.
const wchar_t kInput[] = L"C:\\Fuzz\\input.lnk";
const wchar_t kCopy[] = L"C:\\Fuzz\\copy.lnk";

// One COM object held through two interfaces: what file loads, shell reports. Each pointer owns a
// reference that the destructor releases.
struct Link {
  IShellLinkA* shell = nullptr;
  IPersistFile* file = nullptr;
  Link() {
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&shell))) ||
        FAILED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
      abort();
  }
  ~Link() {
    file->Release();
    shell->Release();
  }
  // Joins the fields with line feeds so that two links compare as one string; a getter that fails
  // aborts.
  std::string Fields() {
    char target[MAX_PATH], arguments[INFOTIPSIZE], directory[MAX_PATH], description[INFOTIPSIZE],
        icon[MAX_PATH];
    int index = 0;
    if (FAILED(shell->GetPath(target, MAX_PATH, nullptr, 0)) ||
        FAILED(shell->GetArguments(arguments, INFOTIPSIZE)) ||
        FAILED(shell->GetWorkingDirectory(directory, MAX_PATH)) ||
        FAILED(shell->GetDescription(description, INFOTIPSIZE)) ||
        FAILED(shell->GetIconLocation(icon, MAX_PATH, &index)))
      abort();
    return std::string(target) + '\n' + arguments + '\n' + directory + '\n' + description + '\n' +
           icon + '\n' + std::to_string(index);
  }
};

}  // namespace

void fuzz::PrepareTarget() {
  // Without COM set up on this thread, CoCreateInstance fails and the first Link aborts.
  CoInitialize(nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteInput("C:\\Fuzz\\input.lnk", data, size);
  Link link;
  if (FAILED(link.file->Load(kInput, 0))) return 0;
  const std::string fields = link.Fields();
  if (FAILED(link.file->Save(kCopy, FALSE))) abort();
  // A fresh object, so that its fields can come only from the saved copy.
  Link copy;
  if (FAILED(copy.file->Load(kCopy, 0)) || copy.Fields() != fields) abort();
  return 0;
}
