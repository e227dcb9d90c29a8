/*
 * Imitates the command-line expand tool on a cabinet. The arguments are sorted into a name filter
 * and two paths, the cabinet is opened through libmspack with the simulator's own file system, and
 * each matching entry is checked, given its folders and extracted. A bad entry does not stop the
 * run but turns the exit code to 1.
 */
#include "setupapi/ExpandProgram.h"

#include <mspack.h>

#include <algorithm>

#include "lz32/PackedFiles.h"
#include "windows.h"
#include "winsim/Text.h"

namespace winsim::setupapi {
namespace {

bool IsAbsolute(const std::string& path) {
  return (path.size() >= 2 && path[1] == ':') ||
         (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

// An absolute path wins over the directory, and a trailing backslash is not doubled.
std::string Joined(const std::string& directory, const std::string& path) {
  if (IsAbsolute(path) || directory.empty()) return path;
  return directory.back() == '\\' ? directory + path : directory + "\\" + path;
}

// The stored name (either separator) stays below the folder it is joined to.
bool StaysInside(const std::string& name) {
  // A colon is refused anywhere, not just in second place.
  if (name.empty() || name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos)
    return false;
  size_t begin = 0;
  // Walks the components one at a time: "a\..\b" gives "a", then "..", which fails. The limit
  // includes size() so that the last component is seen too.
  while (begin <= name.size()) {
    const size_t end = std::min(name.find_first_of("\\/", begin), name.size());
    const std::string component = name.substr(begin, end - begin);
    // Windows drops trailing dots and blanks: a component of them alone climbs with two dots.
    if (component.find_first_not_of(". ") == std::string::npos &&
        std::count(component.begin(), component.end(), '.') >= 2)
      return false;
    begin = end + 1;
  }
  return true;
}

// Makes the folders of the target below the destination.
void MakeFolders(const std::string& destination, const std::string& name) {
  // Works from the outermost folder inwards, since CreateDirectoryA makes one level only. Failures
  // are ignored: the folder may exist, and a real problem shows when extracting.
  for (size_t at = name.find_first_of("\\/"); at != std::string::npos;
       at = name.find_first_of("\\/", at + 1))
    CreateDirectoryA((destination + "\\" + name.substr(0, at)).c_str(), nullptr);
}

}  // namespace

bool IsExpandProgram(const std::string& programName) {
  const size_t slash = programName.find_last_of("\\/");
  const std::string file =
      FoldedText(slash == std::string::npos ? programName : programName.substr(slash + 1));
  return file == "expand" || file == "expand.exe";
}

unsigned RunExpandProgram(const std::vector<std::string>& arguments, const std::string& directory) {
  std::string wanted;
  std::vector<std::string> paths;
  // Starts at 1 to skip the program's own name. Switches other than -F: are ignored.
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.size() > 3 && (argument[0] == '-' || argument[0] == '/') &&
        FoldCase(argument[1]) == 'f' && argument[2] == ':')
      wanted = argument.substr(3);
    else if (!argument.empty() && argument[0] != '-' && argument[0] != '/')
      paths.push_back(argument);
  }
  if (wanted.empty() || paths.size() != 2) return 1;
  std::string destination = Joined(directory, paths[1]);
  // Trailing separators go because one is added before each name; a lone "\" is kept.
  while (destination.size() > 1 && (destination.back() == '\\' || destination.back() == '/'))
    destination.pop_back();

  CreateDirectoryA(destination.c_str(), nullptr);
  mscab_decompressor* cab = mspack_create_cab_decompressor(PackedFileSystem());
  if (!cab) return 1;
  // libmspack passes file names through as plain pointers; PackedFileSystem gets this structure in
  // their place, hence the casts.
  PackedFileName in;
  in.path = Joined(directory, paths[0]);
  mscabd_cabinet* cabinet = cab->open(cab, reinterpret_cast<const char*>(&in));
  bool found = false;
  bool failed = cabinet == nullptr;
  for (mscabd_file* file = cabinet ? cabinet->files : nullptr; file; file = file->next) {
    const std::string name = file->filename ? file->filename : "";
    // The filter is the whole stored name without regard to case, or "*" for all.
    if (wanted != "*" && FoldedText(name) != FoldedText(wanted)) continue;
    found = true;
    if (!StaysInside(name)) {
      failed = true;
      continue;
    }
    MakeFolders(destination, name);
    PackedFileName out;
    out.path = destination + "\\" + name;
    if (cab->extract(cab, file, reinterpret_cast<const char*>(&out)) != MSPACK_ERR_OK)
      failed = true;
  }
  // The entries belong to the cabinet, so it is closed only after the loop, and before its
  // decompressor is destroyed.
  if (cabinet) cab->close(cab, cabinet);
  mspack_destroy_cab_decompressor(cab);
  // A filter that matches nothing counts as failure.
  return found && !failed ? 0 : 1;
}

}  // namespace winsim::setupapi
