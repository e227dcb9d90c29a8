// Thread error codes, message texts, local memory, the current directory and module names.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "windows.h"
#include "winsim/Paths.h"
#include "winsim/SystemLibraries.h"

namespace {

// Carries a small set of Win32 calls on C library, POSIX and dynamic loader calls. Functions that
// fail leave a code in one per-thread variable through SetLastError and return 0, FALSE or null,
// so a caller reads GetLastError right after the failure and on the same thread. Success does not
// reset that code. FormatMessageA turns such a code into text from a fixed table, and can hand it
// out in LocalAlloc memory that the caller then owns. The directory and module calls translate
// between host paths and Windows paths through the winsim helpers.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// The text is kept without a line end; FormatMessageA appends the "\r\n".
struct SystemMessage {
  DWORD code;
  const char* text;
};

// The system's texts for the codes the program reports, as Windows words them.
const SystemMessage kSystemMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough storage is available to process this command."},
    {13, "The data is invalid."},
    {14, "Not enough storage is available to complete this operation."},
    {15, "The system cannot find the drive specified."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {19, "The media is write protected."},
    {21, "The device is not ready."},
    {32, "The process cannot access the file because it is being used by another process."},
    {33,
     "The process cannot access the file because another process has locked a portion of the "
     "file."},
    {50, "The request is not supported."},
    {53, "The network path was not found."},
    {67, "The network name cannot be found."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {111, "The file name is too long."},
    {112, "There is not enough space on the disk."},
    {120, "This function is not supported on this system."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {183, "Cannot create a file when that file already exists."},
    {193, "%1 is not a valid Win32 application."},
    {203, "The system could not find the environment option that was entered."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {258, "The wait operation timed out."},
    {259, "No more data is available."},
    {267, "The directory name is invalid."},
    {1051,
     "A stop control has been sent to a service that other running services are dependent on."},
    {1053, "The service did not respond to the start or control request in a timely fashion."},
    {1056, "An instance of the service is already running."},
    {1058,
     "The service cannot be started, either because it is disabled or because it has no enabled "
     "devices associated with it."},
    {1060, "The specified service does not exist as an installed service."},
    {1061, "The service cannot accept control messages at this time."},
    {1062, "The service has not been started."},
    {1072, "The specified service has been marked for deletion."},
    {1073, "The specified service already exists."},
    {1223, "The operation was canceled by the user."},
    {1314, "A required privilege is not held by the client."},
    {1796, "The specified port is unknown."},
    {1797, "The printer driver is unknown."},
    {1801, "The printer name is invalid."},
    {1802, "The printer already exists."},
    {1813, "The specified resource type cannot be found in the image file."},
    {3000, "The specified print monitor is unknown."},
    {3001, "The specified printer driver is currently in use."},
    {3010,
     "The requested operation is successful. Changes will not be effective until the system is "
     "rebooted."},
};

// Scans the table from the top, so its order does not matter for the result, but a second entry
// for the same code would never be reached. Code 0 has a text of its own, so an unknown code is
// told by null alone. The pointer is to a string literal and stays valid for the whole run.
const char* FindSystemMessage(DWORD code) {
  for (const SystemMessage& message : kSystemMessages)
    if (message.code == code) return message.text;
  return nullptr;
}

// Copies all or nothing: size must cover the terminating NUL as well, and a buffer too small is
// left untouched. The result leaves the NUL out, so a text of 19 characters needs a size of 20 and
// returns 19.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (text.size() + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

DWORD WINAPI GetLastError() {
  return t_lastError;
}
void WINAPI SetLastError(DWORD dwErrCode) {
  t_lastError = dwErrCode;
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  // A request for zero bytes becomes one byte, because malloc and calloc may answer zero with
  // null, which would be reported below as lack of memory.
  void* memory = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes ? uBytes : 1)
                                          : std::malloc(uBytes ? uBytes : 1);
  if (!memory) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return memory;
}

// Null is accepted, since free ignores it. The null result is how LocalFree reports success.
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}

DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId,
                            DWORD /*dwLanguageId*/, LPSTR lpBuffer, DWORD nSize,
                            void* /*Arguments*/) {
  std::string text;
  // When both source flags are set, the caller's string wins and dwMessageId is not looked up.
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    // Inserts are not expanded; the program always passes FORMAT_MESSAGE_IGNORE_INSERTS.
    text = static_cast<const char*>(lpSource);
  } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const char* message = FindSystemMessage(dwMessageId);
    if (!message) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    // For code 5 this gives the 17 characters of "Access is denied." plus two for the line end, so
    // the call returns 19.
    text = std::string(message) + "\r\n";
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // lpBuffer is really the address of a pointer that receives a LocalAlloc'd text.
    char* memory = static_cast<char*>(LocalAlloc(LMEM_FIXED, text.size() + 1));
    if (!memory) return 0;
    std::memcpy(memory, text.c_str(), text.size() + 1);
    *reinterpret_cast<char**>(lpBuffer) = memory;
    // The length leaves out the NUL, as in the CopyOut path. The caller releases the text with
    // LocalFree.
    return static_cast<DWORD>(text.size());
  }
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return CopyOut(text, lpBuffer, nSize);
}

// The two results differ by the NUL: for a directory of 10 characters, a buffer of 11 is filled
// and returns 10, while a buffer of 10 is left alone and returns 11. A result below nBufferLength
// therefore means success. The last error is not set in either case.
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  const std::string current = winsim::CurrentWindowsDirectory();
  // Too small a buffer: the size needed, with the terminating NUL.
  if (!lpBuffer || current.size() + 1 > nBufferLength)
    return static_cast<DWORD>(current.size() + 1);
  std::memcpy(lpBuffer, current.c_str(), current.size() + 1);
  return static_cast<DWORD>(current.size());
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (!lpPathName || !*lpPathName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  unsigned error = ERROR_PATH_NOT_FOUND;
  const std::string host = winsim::HostPath(lpPathName, &error);
  // The host process's directory is the one current directory of every module in the process.
  if (host.empty()) {
    SetLastError(error);
    return FALSE;
  }
  if (chdir(host.c_str()) != 0) {
    // errno is tested before access() is called below, as that call may overwrite it.
    if (errno == ENOTDIR) {
      SetLastError(ERROR_DIRECTORY);
    } else if (errno == EACCES) {
      SetLastError(ERROR_ACCESS_DENIED);
    } else {
      // Windows says "file" when only the last component is missing, "path" otherwise.
      const std::string parent = host.substr(0, host.find_last_of('/'));
      SetLastError(access(parent.empty() ? "/" : parent.c_str(), F_OK) == 0 ? ERROR_FILE_NOT_FOUND
                                                                            : ERROR_PATH_NOT_FOUND);
    }
    return FALSE;
  }
  return TRUE;
}

// Finds the module's host path first, from the running executable for null or from the loader's
// link map otherwise, then converts it to a Windows path and copies that out.
DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  std::string host;
  if (!hModule) {
    char exe[4096];
    // readlink writes no terminating NUL, so the text is taken by its returned length.
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    host.assign(exe, static_cast<size_t>(length));
  } else if (winsim::IsSystemLibrary(hModule)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  } else {
    link_map* map = nullptr;
    // The handle goes to dlinfo as it is, so it has to be one that dlopen gave.
    if (dlinfo(hModule, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    host = map->l_name;
    // The program's own handle (GetModuleHandleA of null) has no file name of its own.
    if (host.empty()) return GetModuleFileNameA(nullptr, lpFilename, nSize);
  }
  const std::string path = winsim::WindowsPath(host);
  if (path.empty()) {
    // A module the machine does not show has no Windows name.
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  // Zero must be turned away here: nSize - 1 below would wrap to a huge copy length.
  if (nSize == 0 || !lpFilename) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // A short buffer receives as much as fits, terminated, and the call reports its size.
  if (path.size() + 1 > nSize) {
    // With nSize 5, the path "C:\a.exe" is cut to "C:\a" and a NUL, and 5 is returned. A complete
    // copy returns less than nSize, which lets the caller tell the two apart.
    std::memcpy(lpFilename, path.c_str(), nSize - 1);
    lpFilename[nSize - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}
