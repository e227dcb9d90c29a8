// What the spooler's functions share: their handles, the Windows buffer convention of their
// enumerations, and their transactions.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "machine/Database.h"
#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Machine.h"

namespace winsim {
namespace spoolcalls {

using nlohmann::json;

struct PrinterObject {
  enum Kind { kServer, kPrinter, kXcv } kind = kServer;
  int64_t printer = 0;
  std::string monitor;  // kXcv: the monitor whose interface it is
  ACCESS_MASK access = 0;
};

// The object of a handle of this kind; false when it is none.
bool Lookup(HANDLE handle, PrinterObject::Kind kind, PrinterObject* object);
HANDLE NewPrinterHandle(const PrinterObject& object);
bool ClosePrinterHandle(HANDLE handle);

inline Database& State() {
  return Machine::Get().State();
}

inline BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

inline bool IsAdmin() {
  return Machine::Get().Fact<bool>("isAdmin", true);
}

// A text of a call (ANSI) as the database keeps it.
std::string Utf8(LPCSTR text);
// A list of texts, each ended by a NUL, the list by another one.
std::vector<std::string> MultiText(LPCSTR list);
// UTF-16 units (a record's text field, or a whole input) up to the first NUL or the limit.
std::string Utf8FromUnits(const char16_t* units, size_t limit);
std::string Field(const json& record, const char* key);
DWORD NumberField(const json& record, const char* key);

// Records laid at the start of a buffer, their texts behind them.
class Packer {
 public:
  Packer(LPBYTE buffer, size_t fixed) : buffer_(buffer), at_(fixed) {}
  // An ANSI copy of a UTF-8 text; null for an empty one when nullIfEmpty.
  LPSTR Text(const std::string& utf8, bool nullIfEmpty = false);
  LPSTR MultiText(const json& items);
  size_t Size() const { return at_; }

 private:
  LPSTR Place(const std::string& bytes);
  LPBYTE buffer_;
  size_t at_;
};

// Hands out items as Record entries under the Windows buffer convention.
template <class Record, class Item, class Fill>
BOOL Pack(const std::vector<Item>& items, LPBYTE buffer, DWORD cbBuf, LPDWORD pcbNeeded,
          LPDWORD pcReturned, Fill fill) {
  if (pcReturned) *pcReturned = 0;
  const size_t fixed = items.size() * sizeof(Record);
  Packer measure(nullptr, fixed);
  for (const Item& item : items) {
    Record scratch;
    std::memset(&scratch, 0, sizeof scratch);
    fill(&scratch, item, measure);
  }
  *pcbNeeded = static_cast<DWORD>(measure.Size());
  if (items.empty()) return TRUE;
  if (!buffer || cbBuf < *pcbNeeded) return Fail(ERROR_INSUFFICIENT_BUFFER);
  Packer write(buffer, fixed);
  Record* records = reinterpret_cast<Record*>(buffer);
  for (size_t i = 0; i < items.size(); ++i) {
    std::memset(&records[i], 0, sizeof(Record));
    fill(&records[i], items[i], write);
  }
  if (pcReturned) *pcReturned = static_cast<DWORD>(items.size());
  return TRUE;
}

// Runs fn(db) in one write transaction, kept when it answers ERROR_SUCCESS; its error, or that
// of a write that failed.
template <class F>
BOOL WriteCall(const char* operation, F&& fn) {
  const DWORD code = winsim::WriteCall(State(), operation, fn);
  return code == ERROR_SUCCESS ? TRUE : Fail(code);
}

// Journal entries of the items a call removed ({"call": "DeletePrinter", "printer": ...}).
using Removed = std::vector<json>;

// A WriteCall that removes spooler items: fn(db, removed) adds an entry for each item it removes,
// journaled only once the transaction is kept.
template <class F>
BOOL DeleteCall(const char* operation, F&& fn) {
  Removed removed;
  const BOOL kept = WriteCall(operation, [&](Database& db) -> DWORD {
    removed.clear();
    return fn(db, removed);
  });
  if (kept)
    for (const json& entry : removed) JournalAppend(entry);
  return kept;
}

// The environment a call names: the caller's own for null, every one ("") for "all"; false for
// one this Windows does not know.
bool CallEnvironment(LPCSTR name, std::string* environment);
bool Windows2000OrLater();

// The rights that only administrators get.
constexpr ACCESS_MASK kAdministering =
    SERVER_ACCESS_ADMINISTER | PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER;

}  // namespace spoolcalls
}  // namespace winsim
