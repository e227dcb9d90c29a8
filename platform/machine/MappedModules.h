// What this process has mapped, as Windows keeps it in use: the program it runs and every
// library loaded through LoadLibrary and not yet freed. Windows refuses to delete these files;
// so does the platform, until the program has ended.
//
// A library may carry its own copy of the platform (the engine does), and every copy in the
// process keeps one record: the copy that comes first makes it and names it in the process's
// environment, with the process id, so that the others find it.
#pragma once

#include <sys/stat.h>

namespace winsim::files {

// A library file loaded once more, or freed once.
void RecordModuleLoad(const struct stat& st);
void RecordModuleFree(const struct stat& st);

// True when this file (its device and inode) is the process's program or a library it has
// loaded and not freed.
bool IsMappedModule(const struct stat& st);
// From here on nothing counts as mapped: the program has ended, only its exit work still runs.
void ReleaseMappedModules();

}  // namespace winsim::files
