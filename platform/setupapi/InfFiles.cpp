// SetupAPI's INF functions: the class of an INF, INF handles and the removal of OEM INFs; and
// the OEM copies that the driver update makes.
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "machine/Database.h"
#include "machine/DeviceStore.h"
#include "machine/RegistryStore.h"
#include "setupapi/DeviceTree.h"
#include "setupapi/InfReader.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/Text.h"

namespace winsim::setupapi {
namespace {

// Guards g_infs; files are read and parsed before it is taken.
std::mutex g_infMutex;
// Owns the parsed INFs, each under its own address as the handle, until SetupCloseInfFile.
std::map<HINF, std::unique_ptr<inf::InfText>> g_infs;

// An INF named without a folder lies in the INF directory.
std::string InfPath(const std::string& name) {
  // A drive colon counts as a folder too, so "C:x.inf" is left as it is.
  return name.find_first_of("\\/:") == std::string::npos ? InfDirectory() + "\\" + name : name;
}

// Swaps the last four characters, so the name must end in a four-character extension: "oem3.inf"
// gives "oem3.PNF".
std::string PnfName(const std::string& infName) {
  return infName.substr(0, infName.size() - 4) + ".PNF";
}

// Accepts "oem", digits and ".inf" in any case. As separators are not digits, a name that passes
// cannot lead out of the INF directory.
bool IsOemInfName(const std::string& name) {
  const std::string folded = FoldedText(name);
  // Eight is the length of "oem0.inf", the shortest name with a digit; the test also keeps the
  // compare at size() - 4 in range.
  if (folded.size() < 8 || folded.compare(0, 3, "oem") != 0 ||
      folded.compare(folded.size() - 4, 4, ".inf") != 0)
    return false;
  // Covers what lies between "oem" and the extension: for "oem12.inf" the positions 3 and 4.
  for (size_t i = 3; i + 4 < folded.size(); ++i)
    if (folded[i] < '0' || folded[i] > '9') return false;
  return true;
}

}  // namespace

Database& State() {
  return Machine::Get().State();
}

std::string InfDirectory() {
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  return std::string(windows) + "\\inf";
}

std::string CopyOemInf(const std::string& source, const std::string& bytes, unsigned* error,
                       bool* existed) {
  if (existed) *existed = false;
  const std::string directory = InfDirectory();
  CreateDirectoryA(directory.c_str(), nullptr);
  // Goes up from oem0.inf and ends at the first equal file or the first name that cannot be read
  // as an INF, normally a free one. An equal copy beyond a gap in the numbers is therefore not
  // found.
  for (int number = 0;; ++number) {
    const std::string name = "oem" + std::to_string(number) + ".inf";
    std::string existing;
    unsigned readError = 0;
    if (inf::ReadInfFile(directory + "\\" + name, &existing, &readError)) {
      // The same number with other contents belongs to another INF and is passed over.
      if (existing != bytes) continue;
      if (existed) *existed = true;
      return name;
    }
    // TRUE makes the copy fail when the name exists, so a file that is there but could not be read
    // is reported and not overwritten.
    if (!CopyFileA(source.c_str(), (directory + "\\" + name).c_str(), TRUE)) {
      *error = GetLastError();
      return std::string();
    }
    // The precompiled form Windows keeps beside it; nothing reads it here.
    HostTarget pnf;
    // Failing to make the PNF does not fail the copy; the INF is already in place.
    if (ResolveFullPath(FullWindowsPath(directory + "\\" + PnfName(name)), PathUse::kWrite, &pnf,
                        &readError)) {
      std::ofstream(pnf.host, std::ios::binary) << "PNF" << '\0' << name;
      // The file was written straight to the host, past the simulated file calls, so what is
      // cached for that path has to be dropped.
      ForgetCachedEntry(pnf.host);
    }
    return name;
  }
}

// Compares the "InfPath" value of each device's driver key with the name, ignoring case.
bool OemInfInUse(const std::string& fileName) {
  Database& db = State();
  return db.Read([&] {
    // False lists devices that are not present as well; an INF counts as used while an unplugged
    // device still refers to it.
    for (const devices::Device& device : devices::ListDevices(db, false)) {
      registry::Value value;
      const int64_t key = devices::DriverKey(db, device.id);
      if (key && registry::FindValue(db, key, "InfPath", &value)) {
        // The registry value carries its terminator, which would make every comparison fail.
        std::string name = value.bytes;
        while (!name.empty() && name.back() == '\0') name.pop_back();
        if (FoldedText(name) == FoldedText(fileName)) return true;
      }
    }
    return false;
  });
}

}  // namespace winsim::setupapi

using winsim::setupapi::InfPath;

namespace {

// The INF named (by path, or by file name in the INF directory); null, with the last error set,
// when it cannot be read.
std::unique_ptr<winsim::inf::InfText> OpenInf(const char* name) {
  std::string bytes;
  unsigned error = 0;
  if (!winsim::inf::ReadInfFile(InfPath(name), &bytes, &error)) {
    SetLastError(error);
    return nullptr;
  }
  return std::make_unique<winsim::inf::InfText>(bytes);
}

}  // namespace

// Reads class name and GUID from the INF's [Version] section. The GUID is written before the
// buffer is judged, so it is there even when the name does not fit.
BOOL WINAPI SetupDiGetINFClassA(PCSTR InfName, LPGUID ClassGuid, PSTR ClassName,
                                DWORD ClassNameSize, PDWORD RequiredSize) {
  if (winsim::TakeInjectedFailure("SetupDiGetINFClassA")) return FALSE;
  if (!InfName || !ClassGuid || (!ClassName && ClassNameSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::unique_ptr<winsim::inf::InfText> inf = OpenInf(InfName);
  if (!inf) return FALSE;
  const std::string className = inf->Value("Version", "Class");
  unsigned char guid[16] = {};
  // Both entries are required; an INF with only one of them has no usable class.
  if (className.empty() || !winsim::inf::ParseGuid(inf->Value("Version", "ClassGUID"), guid)) {
    SetLastError(ERROR_INVALID_CLASS);
    return FALSE;
  }
  std::memcpy(ClassGuid, guid, sizeof guid);
  // Counts the terminator: "Net" needs 4.
  const DWORD needed = static_cast<DWORD>(className.size() + 1);
  if (RequiredSize) *RequiredSize = needed;
  // Without a buffer the call only tells the size.
  if (!ClassName) return TRUE;
  if (ClassNameSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(ClassName, className.c_str(), needed);
  return TRUE;
}

// Parses the whole file once and keeps the result behind the handle, so later changes to the file
// do not reach an open INF.
HINF WINAPI SetupOpenInfFileA(PCSTR FileName, PCSTR InfClass, DWORD /*InfStyle*/, PUINT ErrorLine) {
  // Cleared before anything can fail, so the caller never reads an old line number.
  if (ErrorLine) *ErrorLine = 0;
  if (winsim::TakeInjectedFailure("SetupOpenInfFileA")) return INVALID_HANDLE_VALUE;
  if (!FileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::unique_ptr<winsim::inf::InfText> inf = OpenInf(FileName);
  if (!inf) return INVALID_HANDLE_VALUE;
  // A null class accepts any INF; otherwise the names are compared without regard to case.
  if (InfClass &&
      winsim::UpperText(inf->Value("Version", "Class")) != winsim::UpperText(InfClass)) {
    SetLastError(ERROR_CLASS_MISMATCH);
    return INVALID_HANDLE_VALUE;
  }
  std::lock_guard<std::mutex> guard(winsim::setupapi::g_infMutex);
  // Read before the move empties the pointer.
  HINF handle = inf.get();
  winsim::setupapi::g_infs[handle] = std::move(inf);
  return handle;
}

// An unknown handle, INVALID_HANDLE_VALUE included, is ignored.
void WINAPI SetupCloseInfFile(HINF InfHandle) {
  std::lock_guard<std::mutex> guard(winsim::setupapi::g_infMutex);
  winsim::setupapi::g_infs.erase(InfHandle);
}

// Checks come in the order arguments, name, use by devices; nothing is deleted until all have
// passed.
BOOL WINAPI SetupUninstallOEMInfA(PCSTR InfFileName, DWORD Flags, PVOID Reserved) {
  if (winsim::TakeInjectedFailure("SetupUninstallOEMInfA")) return FALSE;
  if (!InfFileName || Reserved || (Flags & ~static_cast<DWORD>(SUOI_FORCEDELETE))) {
    // Bad pointers take precedence over bad flags when both are wrong.
    SetLastError(Reserved || !InfFileName ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FLAGS);
    return FALSE;
  }
  // Only the OEM INFs of the INF directory, by file name.
  const std::string name = InfFileName;
  if (!winsim::setupapi::IsOemInfName(name)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // SUOI_FORCEDELETE skips the search through the devices, not the check of the name.
  if (!(Flags & SUOI_FORCEDELETE) && winsim::setupapi::OemInfInUse(name)) {
    SetLastError(ERROR_INF_IN_USE_BY_DEVICES);
    return FALSE;
  }
  const std::string path = winsim::setupapi::InfDirectory() + "\\" + name;
  // The INF goes first and decides the result, with DeleteFileA's error left for the caller.
  if (!DeleteFileA(path.c_str())) return FALSE;
  DeleteFileA((winsim::setupapi::InfDirectory() + "\\" + winsim::setupapi::PnfName(name)).c_str());
  // The PNF may be missing, and the error from deleting it must not show after a success.
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Copies the INF into the INF directory or finds the equal copy there, then reports its full path.
BOOL WINAPI SetupCopyOEMInfA(PCSTR SourceInfFileName, PCSTR /*OEMSourceMediaLocation*/,
                             DWORD OEMSourceMediaType, DWORD CopyStyle, PSTR DestinationInfFileName,
                             DWORD DestinationInfFileNameSize, PDWORD RequiredSize,
                             PSTR* DestinationInfFileNameComponent) {
  if (winsim::TakeInjectedFailure("SetupCopyOEMInfA")) return FALSE;
  if (!SourceInfFileName || OEMSourceMediaType > SPOST_URL ||
      (!DestinationInfFileName && DestinationInfFileNameSize)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The full path is made once, so that reading and copying use the same file.
  const std::string source = winsim::FullWindowsPath(SourceInfFileName);
  std::string bytes;
  unsigned error = 0;
  if (!winsim::inf::ReadInfFile(source, &bytes, &error)) {
    SetLastError(error);
    return FALSE;
  }
  bool existed = false;
  const std::string name = winsim::setupapi::CopyOemInf(source, bytes, &error, &existed);
  if (name.empty()) {
    SetLastError(error);
    return FALSE;
  }
  const std::string copied = winsim::setupapi::InfDirectory() + "\\" + name;
  const DWORD needed = static_cast<DWORD>(copied.size() + 1);
  if (RequiredSize) *RequiredSize = needed;
  if (DestinationInfFileName) {
    // The copy is already made at this point. A second call with a larger buffer finds the equal
    // bytes and gets the same name.
    if (DestinationInfFileNameSize < needed) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    std::memcpy(DestinationInfFileName, copied.c_str(), needed);
    // Points into the caller's buffer at the file name: "C:\Windows\inf\oem3.inf" has 23
    // characters and the name 8, so it starts at offset 15.
    if (DestinationInfFileNameComponent)
      *DestinationInfFileNameComponent = DestinationInfFileName + copied.size() - name.size();
  }
  // The copy already there is named all the same, so the caller can record it.
  if (existed && (CopyStyle & SP_COPY_NOOVERWRITE)) {
    // Set only after the path is written out; a new copy never ends here, whatever the style.
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
