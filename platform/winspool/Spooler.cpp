// The local print spooler over the machine's database (machine/SpoolerStore.h): printers and
// their jobs, drivers, ports and monitors. A printer handle names its row, so a call on one
// printer is a few indexed lookups however many printers the machine has.
#include <cstring>
#include <string>
#include <vector>

#include "machine/Database.h"
#include "machine/ObjectTable.h"
#include "machine/ServiceStore.h"
#include "machine/SpoolerStore.h"
#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"
#include "winspool/PrintServer.h"
#include "winspool/SpoolerCalls.h"

namespace winsim {

bool IsLocalPrintServer(LPCSTR name) {
  // A null name is turned into an empty one, so both take the same way through the checks below.
  std::string text = name ? name : "";
  while (!text.empty() && (text[0] == '\\' || text[0] == '/')) text.erase(0, 1);
  // A name made only of slashes ends up empty as well and counts as the local server.
  if (text.empty()) return true;
  // The caller's text is ANSI, so it is converted to UTF-8 before the comparison, which ignores
  // case.
  return SameNameNoCase(Utf8FromAnsi(text), ComputerName());
}

bool SpoolerCallStarts(const char* function) {
  // A queued failure is taken before the spooler's state is read, so it also applies while the
  // spooler is stopped.
  if (TakeInjectedFailure(function)) return false;
  Database& db = Machine::Get().State();
  if (!db.Read([&] { return services::SpoolerRunning(db); })) {
    SetLastError(RPC_S_SERVER_UNAVAILABLE);
    return false;
  }
  return true;
}

bool SpoolerCallStarts(const char* function, LPCSTR server) {
  // The general checks run first; the server name only matters once the spooler is known to
  // answer.
  if (!SpoolerCallStarts(function)) return false;
  if (IsLocalPrintServer(server)) return true;
  SetLastError(RPC_S_SERVER_UNAVAILABLE);
  return false;
}

}  // namespace winsim

namespace winsim {
namespace spoolcalls {
namespace {

// One table holds printer, server and Xcv handles alike, which is why Lookup must compare the
// kind. It is created on first use and shared by the whole process.
ObjectTable<PrinterObject>& Objects() {
  static ObjectTable<PrinterObject> objects(0x9A000);
  return objects;
}

}  // namespace

// The kind is compared only after Find has filled the object. A handle of the wrong kind fails
// like an unknown one, but the object may have been written by then, so use it only after true.
bool Lookup(HANDLE handle, PrinterObject::Kind kind, PrinterObject* object) {
  return Objects().Find(reinterpret_cast<uintptr_t>(handle), object) && object->kind == kind;
}

HANDLE NewPrinterHandle(const PrinterObject& object) {
  return reinterpret_cast<HANDLE>(Objects().Add(object));
}

// Takes a handle of any kind; false means the table does not hold it, for example on a second
// close.
bool ClosePrinterHandle(HANDLE handle) {
  return Objects().Remove(reinterpret_cast<uintptr_t>(handle));
}

// Null becomes an empty string, so callers that must tell the two apart have to test the pointer
// first.
std::string Utf8(LPCSTR text) {
  return Utf8FromAnsi(text ? text : "");
}

std::vector<std::string> MultiText(LPCSTR list) {
  std::vector<std::string> items;
  // Walks a list of strings that ends with an empty one: "a", "bc" and the final zero give two
  // items. A null list gives none.
  for (LPCSTR item = list; item && *item; item += std::strlen(item) + 1)
    items.push_back(Utf8(item));
  return items;
}

std::string Utf8FromUnits(const char16_t* units, size_t limit) {
  std::string out;
  // Stops at the first zero unit or at the limit, whichever comes first, so fixed arrays without a
  // terminator can be passed.
  for (size_t i = 0; i < limit && units[i]; ++i) {
    uint32_t code = units[i];
    // Joins a high and a low surrogate into one code point; the limit is tested before the second
    // unit is read. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i
    // skips the second unit.
    if (code >= 0xD800 && code < 0xDC00 && i + 1 < limit && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000)
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      // Two bytes, with 5 and 6 bits of the code: 0xE9 becomes C3 A9.
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // Three bytes, with 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      // Four bytes, reached only by joined surrogates: 0x1F600 becomes F0 9F 98 80.
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string Field(const json& record, const char* key) {
  auto it = record.find(key);
  // A missing key and a value of another type both read as empty, so a damaged record does not
  // make the call throw.
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

DWORD NumberField(const json& record, const char* key) {
  auto it = record.find(key);
  // Like Field, but a missing or non-integer value reads as 0.
  return it != record.end() && it->is_number_integer() ? it->get<DWORD>() : 0;
}

LPSTR Packer::Text(const std::string& utf8, bool nullIfEmpty) {
  // A null takes no room in the buffer, whereas an empty string that is kept still takes one byte
  // for its terminator.
  if (utf8.empty() && nullIfEmpty) return nullptr;
  return Place(AnsiFromUtf8(utf8) + '\0');
}

// Each item gets its own terminator and one more closes the list: "a" and "bc" take 2 + 3 + 1 = 6
// bytes. Entries that are not strings are skipped, and a value that is no array gives just the
// closing zero.
LPSTR Packer::MultiText(const json& items) {
  std::string bytes;
  if (items.is_array())
    for (const auto& item : items)
      if (item.is_string()) bytes += AnsiFromUtf8(item.get<std::string>()) + '\0';
  return Place(bytes + '\0');
}

// Without a buffer nothing is copied and null is returned, but the position still moves on, so the
// same calls can be used to measure. With a buffer, the room must have been checked beforehand,
// because the copy itself does not look at the size.
LPSTR Packer::Place(const std::string& bytes) {
  LPSTR place = nullptr;
  if (buffer_) {
    place = reinterpret_cast<LPSTR>(buffer_ + at_);
    std::memcpy(place, bytes.data(), bytes.size());
  }
  at_ += bytes.size();
  return place;
}

// Null means the caller's own environment, and "all" gives an empty string as the sign for every
// environment. Other names must be known, and outside the NT family only "Windows 4.0" passes.
bool CallEnvironment(LPCSTR name, std::string* environment) {
  const WindowsVersion windows = MachineWindows();
  if (!name) {
    *environment = spooler::CallerEnvironment(windows);
    return true;
  }
  if (SameNameNoCase(name, "all")) {
    environment->clear();
    return true;
  }
  return spooler::CanonicalEnvironment(name, environment) &&
         (windows.nt || *environment == "Windows 4.0");
}

bool Windows2000OrLater() {
  const WindowsVersion windows = MachineWindows();
  // Both tests are needed: NT 4.0 fails on the version, the Windows 9x line on the family.
  return windows.nt && windows.major >= 5;
}

}  // namespace spoolcalls
}  // namespace winsim

namespace {

using namespace winsim::spoolcalls;
using winsim::Database;
using winsim::Query;
namespace spooler = winsim::spooler;

// The counterpart of the port list that SetPrinterA splits: "LPT1:" and "COM1:" become
// "LPT1:,COM1:".
std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text;
}

// The job count stands beside the printer because it comes from a query of its own; it stays 0
// where the level asked for does not show it.
struct PrinterView {
  spooler::Printer printer;
  int64_t jobs = 0;
};

// Declared without a body, so a record type that has no specialization below fails to link instead
// of being filled wrongly.
template <class Record>
void FillPrinter(Record* record, const PrinterView& view, Packer& packer);

template <>
void FillPrinter(PRINTER_INFO_1A* record, const PrinterView& view, Packer& packer) {
  const spooler::Printer& printer = view.printer;
  record->Flags = PRINTER_ENUM_ICON8;
  // Level 1 describes a printer as name, driver and location, as in "Office,Generic,Room 2". An
  // empty location leaves the comma at the end.
  record->pDescription =
      packer.Text(printer.name + "," + printer.driver + "," + Field(printer.record, "location"));
  record->pName = packer.Text(printer.name);
  record->pComment = packer.Text(Field(printer.record, "comment"));
}

template <>
void FillPrinter(PRINTER_INFO_2A* record, const PrinterView& view, Packer& packer) {
  const spooler::Printer& printer = view.printer;
  record->pPrinterName = packer.Text(printer.name);
  record->pShareName = packer.Text(printer.share);
  // A printer may have several ports, but the record has one field, so they are joined with
  // commas.
  record->pPortName = packer.Text(Joined(printer.ports));
  record->pDriverName = packer.Text(printer.driver);
  record->pComment = packer.Text(Field(printer.record, "comment"));
  record->pLocation = packer.Text(Field(printer.record, "location"));
  record->pSepFile = packer.Text(Field(printer.record, "sepFile"));
  record->pPrintProcessor = packer.Text(Field(printer.record, "printProcessor"));
  record->pDatatype = packer.Text(Field(printer.record, "datatype"));
  record->pParameters = packer.Text(Field(printer.record, "parameters"));
  record->Attributes = static_cast<DWORD>(printer.attributes);
  record->Priority = NumberField(printer.record, "priority");
  record->DefaultPriority = NumberField(printer.record, "defaultPriority");
  record->Status = static_cast<DWORD>(printer.status);
  record->cJobs = static_cast<DWORD>(view.jobs);
}

// Level 4 takes only the name and the attributes, both from the printer's row, and needs no job
// count.
template <>
void FillPrinter(PRINTER_INFO_4A* record, const PrinterView& view, Packer& packer) {
  record->pPrinterName = packer.Text(view.printer.name);
  record->Attributes = static_cast<DWORD>(view.printer.attributes);
}

BOOL PackPrinters(const std::vector<PrinterView>& printers, DWORD level, LPBYTE buffer, DWORD cbBuf,
                  LPDWORD pcbNeeded, LPDWORD pcReturned) {
  // Wraps the template in a generic lambda, since a template name cannot be passed as an argument.
  // The record type that Pack supplies then selects the specialization.
  auto fill = [](auto* record, const PrinterView& view, Packer& packer) {
    FillPrinter(record, view, packer);
  };
  switch (level) {
    case 1:
      return Pack<PRINTER_INFO_1A>(printers, buffer, cbBuf, pcbNeeded, pcReturned, fill);
    case 2:
      return Pack<PRINTER_INFO_2A>(printers, buffer, cbBuf, pcbNeeded, pcReturned, fill);
    case 4:
      return Pack<PRINTER_INFO_4A>(printers, buffer, cbBuf, pcbNeeded, pcReturned, fill);
    // GetPrinterA relies on this check, as it does not test the level itself; EnumPrintersA has
    // done so earlier.
    default:
      return Fail(ERROR_INVALID_LEVEL);
  }
}

// The printer behind a handle opened with the access needed; false with the last error.
bool PrinterOf(HANDLE handle, ACCESS_MASK needed, PrinterObject* object) {
  if (!Lookup(handle, PrinterObject::kPrinter, object)) return Fail(ERROR_INVALID_HANDLE);
  // Every bit in needed must have been granted when the handle was opened. With needed 0, any
  // printer handle passes.
  if ((object->access & needed) != needed) return Fail(ERROR_ACCESS_DENIED);
  return true;
}

}  // namespace

// ---- printers

BOOL WINAPI OpenPrinterA(LPSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSA pDefault) {
  if (!phPrinter) return Fail(ERROR_INVALID_PARAMETER);
  *phPrinter = nullptr;
  if (!winsim::SpoolerCallStarts("OpenPrinterA")) return FALSE;
  // Only a null name stands for the local print server; an empty one names no printer.
  if (pPrinterName && !*pPrinterName) return Fail(ERROR_INVALID_PRINTER_NAME);
  std::string name = pPrinterName ? pPrinterName : "";
  // Splits a server from the name: "\\PC\Office" has its next backslash at index 4, so "\\PC" is
  // checked as the server and "Office" remains. "\\PC" alone leaves an empty name, which opens the
  // server itself.
  if (name.rfind("\\\\", 0) == 0) {
    const size_t end = name.find('\\', 2);
    if (!winsim::IsLocalPrintServer(name.substr(0, end).c_str()))
      return Fail(ERROR_INVALID_PRINTER_NAME);
    name = end == std::string::npos ? std::string() : name.substr(end + 1);
  }
  PrinterObject object;
  // The access asked for is kept in the handle, and later calls check against it instead of asking
  // again.
  object.access = pDefault ? pDefault->DesiredAccess : 0;
  const std::string xcvMonitor = ",XcvMonitor ";
  const std::string xcvPort = ",XcvPort ";
  Database& db = State();
  // All lookups for one name run in a single read, so a port and its monitor come from the same
  // state of the database.
  const bool found = db.Read([&] {
    if (name.empty()) {
      object.kind = PrinterObject::kServer;
      return true;
    }
    spooler::Monitor monitor;
    // rfind with position 0 tests for a prefix only, without searching the rest of the name.
    if (name.rfind(xcvMonitor, 0) == 0 || name.rfind(xcvPort, 0) == 0) {
      object.kind = PrinterObject::kXcv;
      std::string monitorName = Utf8(name.c_str() + xcvMonitor.size());
      if (name.rfind(xcvPort, 0) == 0) {
        spooler::Port port;
        // A port is configured through its monitor, so the handle ends up holding the monitor that
        // the port belongs to.
        if (!spooler::FindPort(db, Utf8(name.c_str() + xcvPort.size()), &port)) return false;
        monitorName = port.monitor;
      }
      // An empty xcv marks a monitor without a configuration interface; it cannot be opened this
      // way.
      if (!spooler::FindMonitor(db, monitorName, &monitor) || monitor.xcv.empty()) return false;
      object.monitor = monitor.name;
      return true;
    }
    spooler::Printer printer;
    if (!spooler::FindPrinter(db, Utf8(name.c_str()), &printer)) return false;
    object.kind = PrinterObject::kPrinter;
    // The handle keeps the row's id and not the name, so it still fits after SetPrinterA renames
    // the printer.
    object.printer = printer.id;
    // Only printers get a default right. A server or Xcv handle opened without any keeps 0, and
    // XcvDataW then answers ERROR_ACCESS_DENIED.
    if (!object.access) object.access = PRINTER_ACCESS_USE;
    return true;
  });
  if (!found) return Fail(ERROR_INVALID_PRINTER_NAME);
  // Comes after the lookup, so a wrong name is reported as such even to a caller without
  // administrator rights.
  if (!IsAdmin() && (object.access & kAdministering)) return Fail(ERROR_ACCESS_DENIED);
  *phPrinter = NewPrinterHandle(object);
  return TRUE;
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter) {
  // The handle is the caller's: it goes whether or not the spooler answers.
  return ClosePrinterHandle(hPrinter) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

BOOL WINAPI EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  if (!winsim::SpoolerCallStarts("EnumPrintersA")) return FALSE;
  // Name matters only with PRINTER_ENUM_NAME; without that flag it is ignored.
  if ((Flags & PRINTER_ENUM_NAME) && !winsim::IsLocalPrintServer(Name))
    return Fail(ERROR_INVALID_NAME);
  if (Level != 1 && Level != 2 && Level != 4) return Fail(ERROR_INVALID_LEVEL);
  // With neither flag set the list stays empty and the call goes on to pack it, rather than
  // failing.
  const bool local = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) != 0;
  std::vector<PrinterView> printers;
  if (local) {
    Database& db = State();
    db.Read([&] {
      for (spooler::Printer& printer : spooler::Printers(db)) {
        if ((Flags & PRINTER_ENUM_SHARED) && !(printer.attributes & PRINTER_ATTRIBUTE_SHARED))
          continue;
        // Counted only for level 2, the one level that shows jobs, which saves a query per
        // printer. It must come before the move below, while printer is still whole.
        const int64_t jobs = Level == 2 ? spooler::JobCount(db, printer.id) : 0;
        printers.push_back(PrinterView{std::move(printer), jobs});
      }
      return true;
    });
  }
  return PackPrinters(printers, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned);
}

BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                        LPDWORD pcbNeeded) {
  if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
  if (!winsim::SpoolerCallStarts("GetPrinterA")) return FALSE;
  PrinterObject object;
  if (!PrinterOf(hPrinter, 0, &object)) return FALSE;
  // A list of one, so that the packing of EnumPrintersA can be used here as well.
  std::vector<PrinterView> printers(1);
  Database& db = State();
  // False when the row is gone, for instance after the printer was deleted through another handle;
  // the handle then counts as invalid.
  if (!db.Read([&] {
        printers[0].jobs = spooler::JobCount(db, object.printer);
        return spooler::LoadPrinter(db, object.printer, &printers[0].printer);
      }))
    return Fail(ERROR_INVALID_HANDLE);
  return PackPrinters(printers, Level, pPrinter, cbBuf, pcbNeeded, nullptr);
}

BOOL WINAPI SetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command) {
  if (!winsim::SpoolerCallStarts("SetPrinterA")) return FALSE;
  PrinterObject object;
  if (!PrinterOf(hPrinter, PRINTER_ACCESS_ADMINISTER, &object)) return FALSE;
  if (Level != 0 && Level != 2) return Fail(ERROR_INVALID_LEVEL);
  // Level 0 carries nothing but a command and so needs one, while level 2 may come with command 0
  // to change only the settings. Commands above PRINTER_CONTROL_PURGE are refused.
  if ((Level == 0 && Command == 0) || Command > PRINTER_CONTROL_PURGE)
    return Fail(ERROR_INVALID_PRINTER_COMMAND);
  if (Level == 2 && !pPrinter) return Fail(ERROR_INVALID_PARAMETER);
  const bool vista = winsim::MachineWindows().family == "Vista";
  return WriteCall("SetPrinterA", [&](Database& db) -> DWORD {
    // The changes are made to this copy and saved in one step at the end, so an early return with
    // an error leaves the printer's row as it was.
    spooler::Printer printer;
    if (!spooler::LoadPrinter(db, object.printer, &printer)) return ERROR_INVALID_HANDLE;
    if (Level == 2) {
      const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(pPrinter);
      // A name that differs only in case is no rename: the stored spelling stays, and the printer
      // does not collide with itself in the lookup below.
      if (info->pPrinterName && !winsim::SameNameNoCase(Utf8(info->pPrinterName), printer.name)) {
        spooler::Printer other;
        if (spooler::FindPrinter(db, Utf8(info->pPrinterName), &other))
          return ERROR_PRINTER_ALREADY_EXISTS;
        printer.name = Utf8(info->pPrinterName);
      }
      if (info->pDriverName) {
        // The driver is matched on its folded name, and the stored spelling is taken over in place
        // of the caller's.
        Query known(db, "SELECT name FROM print_drivers WHERE folded = ? LIMIT 1");
        known.Bind(winsim::FoldedText(Utf8(info->pDriverName)));
        if (!known.Next()) return ERROR_UNKNOWN_PRINTER_DRIVER;
        printer.driver = known.Text(0);
      }
      if (info->pPortName) {
        printer.ports.clear();
        std::string list = Utf8(info->pPortName);
        // Splits at commas and skips empty parts: "LPT1:,,COM1:" is cut at 5, 6 and 12 and gives
        // two ports. An empty list runs once, adds nothing and leaves the printer without ports.
        for (size_t start = 0; start <= list.size();) {
          size_t end = list.find(',', start);
          if (end == std::string::npos) end = list.size();
          spooler::Port port;
          if (end > start) {
            if (!spooler::FindPort(db, list.substr(start, end - start), &port))
              return ERROR_UNKNOWN_PORT;
            printer.ports.push_back(port.name);
          }
          start = end + 1;
        }
      }
      // Null clears the share name, whereas a null comment or location below keeps the old text.
      printer.share = Utf8(info->pShareName);
      if (info->pComment) printer.record["comment"] = Utf8(info->pComment);
      if (info->pLocation) printer.record["location"] = Utf8(info->pLocation);
      printer.attributes = info->Attributes;
      printer.record["priority"] = info->Priority;
      printer.record["defaultPriority"] = info->DefaultPriority;
    }
    if (Command == PRINTER_CONTROL_PAUSE || Command == PRINTER_CONTROL_RESUME) {
      // A printer's record can hold an error code under controlError. Pause and resume then fail
      // with it, and level 2 changes from the same call are dropped too, since nothing has been
      // saved.
      if (const DWORD refused = NumberField(printer.record, "controlError")) return refused;
      if (vista && (printer.attributes & PRINTER_ATTRIBUTE_FAX)) return ERROR_INVALID_PARAMETER;
      if (Command == PRINTER_CONTROL_PAUSE)
        printer.status |= PRINTER_STATUS_PAUSED;
      else
        printer.status &= ~static_cast<int64_t>(PRINTER_STATUS_PAUSED);
    }
    // Purging removes the jobs but leaves the printer's status bits alone.
    if (Command == PRINTER_CONTROL_PURGE) spooler::RemoveJobs(db, printer.id);
    spooler::SavePrinter(db, printer);
    return ERROR_SUCCESS;
  });
}

BOOL WINAPI DeletePrinter(HANDLE hPrinter) {
  if (!winsim::SpoolerCallStarts("DeletePrinter")) return FALSE;
  PrinterObject object;
  if (!PrinterOf(hPrinter, DELETE, &object)) return FALSE;
  return DeleteCall("DeletePrinter", [&](Database& db, Removed& removed) -> DWORD {
    spooler::Printer printer;
    if (!spooler::LoadPrinter(db, object.printer, &printer)) return ERROR_INVALID_HANDLE;
    // Only a printer without jobs goes at once. One that still has jobs is marked
    // PRINTER_STATUS_PENDING_DELETION and keeps its row; the call succeeds, but nothing is added
    // to the removed list.
    if (spooler::JobCount(db, printer.id) == 0) {
      spooler::RemovePrinter(db, printer.id);
      removed.push_back({{"call", "DeletePrinter"}, {"printer", printer.name}});
      return ERROR_SUCCESS;
    }
    printer.status |= PRINTER_STATUS_PENDING_DELETION;
    spooler::SavePrinter(db, printer);
    return ERROR_SUCCESS;
  });
}

BOOL WINAPI EnumJobsA(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned) {
  if (!pcbNeeded || !pcReturned) return Fail(ERROR_INVALID_PARAMETER);
  if (!winsim::SpoolerCallStarts("EnumJobsA")) return FALSE;
  PrinterObject object;
  if (!PrinterOf(hPrinter, 0, &object)) return FALSE;
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  // Keeps the place in the whole queue, because the index within the returned part would be wrong
  // once FirstJob is not 0.
  struct JobView {
    spooler::Job job;
    DWORD position;
  };
  std::vector<JobView> jobs;
  std::string printerName;
  Database& db = State();
  if (!db.Read([&] {
        spooler::Printer printer;
        if (!spooler::LoadPrinter(db, object.printer, &printer)) return false;
        printerName = printer.name;
        std::vector<spooler::Job> all = spooler::Jobs(db, printer.id);
        // Subtracting FirstJob avoids the overflow that FirstJob + NoJobs could have when a caller
        // passes 0xFFFFFFFF for all jobs. With 4 jobs, FirstJob 2 and NoJobs 3, jobs 2 and 3 are
        // returned, at positions 3 and 4. A start past the end gives an empty list.
        for (DWORD i = FirstJob; i < all.size() && i - FirstJob < NoJobs; ++i)
          jobs.push_back(JobView{all[i], i + 1});
        return true;
      }))
    return Fail(ERROR_INVALID_HANDLE);
  // Stands in for jobs whose record names no machine, such as those StartDocPrinterA adds with an
  // empty one.
  const std::string machine = "\\\\" + winsim::ComputerName();
  return Pack<JOB_INFO_1A>(jobs, pJob, cbBuf, pcbNeeded, pcReturned,
                           [&](JOB_INFO_1A* record, const JobView& view, Packer& packer) {
                             const json& job = view.job.record;
                             record->JobId = static_cast<DWORD>(view.job.id);
                             record->pPrinterName = packer.Text(printerName);
                             record->pMachineName = packer.Text(
                                 Field(job, "machine").empty() ? machine : Field(job, "machine"));
                             record->pUserName = packer.Text(Field(job, "user"));
                             record->pDocument = packer.Text(Field(job, "document"));
                             record->pDatatype = packer.Text(Field(job, "datatype"));
                             record->Status = static_cast<DWORD>(view.job.status);
                             record->Priority = NumberField(job, "priority");
                             record->Position = view.position;
                             // Grows with each StartPagePrinter call, so for a job still being
                             // spooled it is the count so far.
                             record->TotalPages = NumberField(job, "pages");
                             record->PagesPrinted = NumberField(job, "pagesPrinted");
                           });
}
