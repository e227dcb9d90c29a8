// Documents sent to a printer: each becomes a row of the printer's job queue, spooling while it
// is written, queued once it ends.
#include <map>
#include <mutex>
#include <string>

#include "machine/Database.h"
#include "windows.h"
#include "winsim/Machine.h"
#include "winspool/SpoolerCalls.h"

using namespace winsim;
using namespace winsim::spoolcalls;

namespace {

// The document each printer handle is writing: its job's id. Handles are never reused.
struct Documents {
  // Guards jobs. It is held only for a map operation, so no thread waits here while another is in
  // the database.
  std::mutex mutex;
  std::map<HANDLE, int64_t> jobs;
};

Documents& Open() {
  static Documents documents;
  return documents;
}

// Returns 0 when the handle has no open document. StartDocPrinterA needs that 0 to go on, while
// the page, write and end calls refuse on it.
int64_t JobOf(HANDLE printer) {
  Documents& documents = Open();
  std::lock_guard<std::mutex> lock(documents.mutex);
  const auto found = documents.jobs.find(printer);
  return found == documents.jobs.end() ? 0 : found->second;
}

// Changes the job's record and status in one transaction.
template <class Change>
BOOL ChangeJob(const char* operation, int64_t job, Change&& change) {
  // The read and the write share one WriteCall, so a counter such as pages is raised from the
  // value just read.
  return WriteCall(operation, [&](Database& db) -> DWORD {
    Query read(db, "SELECT status, record FROM print_jobs WHERE id = ?");
    read.Bind(job);
    if (!read.Next()) return ERROR_INVALID_HANDLE;  // the printer went with its jobs
    int64_t status = read.Int(0);
    json record = json::parse(read.Text(1), nullptr, false);
    // A record that does not parse starts again as an empty object, and NumberOf then counts its
    // missing fields from 0.
    if (record.is_discarded()) record = json::object();
    change(status, record);
    Query write(db, "UPDATE print_jobs SET status = ?, record = ? WHERE id = ?");
    write.Bind(status).Bind(record.dump()).Bind(job).Run();
    return ERROR_SUCCESS;
  });
}

int64_t NumberOf(const json& record, const char* key) {
  const auto found = record.find(key);
  return found != record.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
}

}  // namespace

DWORD WINAPI StartDocPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo) {
  PrinterObject object;
  if (!Lookup(hPrinter, PrinterObject::kPrinter, &object)) return Fail(ERROR_INVALID_HANDLE);
  if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
  if (!pDocInfo) return Fail(ERROR_INVALID_PARAMETER);
  // A handle writes one document at a time; EndDocPrinter must come before the next start.
  if (JobOf(hPrinter)) return Fail(ERROR_INVALID_PRINTER_STATE);
  const auto* info = reinterpret_cast<const DOC_INFO_1A*>(pDocInfo);
  const std::string datatype = info->pDatatype && *info->pDatatype ? Utf8(info->pDatatype) : "RAW";
  const json record = {{"document", Utf8(info->pDocName)},
                       {"user", Machine::Get().Fact<std::string>("userName", "Anna")},
                       {"machine", ""},
                       {"datatype", datatype},
                       {"priority", 1},
                       {"pages", 0},
                       {"pagesPrinted", 0},
                       {"size", 0}};
  int64_t job = 0;
  if (!WriteCall("StartDocPrinterA", [&](Database& db) -> DWORD {
        Query add(db, "INSERT INTO print_jobs(printer, status, record) VALUES(?, ?, ?)");
        add.Bind(object.printer)
            .Bind(static_cast<int64_t>(JOB_STATUS_SPOOLING))
            .Bind(record.dump())
            .Run();
        // last_insert_rowid() reports the latest insert on this connection, so it must follow the
        // INSERT directly, inside the same call.
        Query id(db, "SELECT last_insert_rowid()");
        if (!id.Next()) return ERROR_INVALID_HANDLE;
        job = id.Int(0);
        return ERROR_SUCCESS;
      }))
    return 0;
  Documents& documents = Open();
  std::lock_guard<std::mutex> lock(documents.mutex);
  // The handle is tied to the job only after the row has been written, so a failed start leaves
  // the handle free for another try.
  documents.jobs[hPrinter] = job;
  return static_cast<DWORD>(job);
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter) {
  const int64_t job = JobOf(hPrinter);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  // Pages are counted when they start; EndPagePrinter only checks that a document is open.
  return ChangeJob("StartPagePrinter", job,
                   [](int64_t&, json& record) { record["pages"] = NumberOf(record, "pages") + 1; });
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter) {
  return JobOf(hPrinter) ? TRUE : Fail(ERROR_SPL_NO_STARTDOC);
}

BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  // Cleared before any check, so a failing call reports 0 bytes written.
  if (pcWritten) *pcWritten = 0;
  if (!pBuf && cbBuf) return Fail(ERROR_INVALID_PARAMETER);
  const int64_t job = JobOf(hPrinter);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  if (!ChangeJob("WritePrinter", job, [cbBuf](int64_t&, json& record) {
        // Only the byte count is kept, not the data: writes of 100 and then 50 bytes leave size at
        // 150.
        record["size"] = NumberOf(record, "size") + cbBuf;
      }))
    return FALSE;
  if (pcWritten) *pcWritten = cbBuf;
  return TRUE;
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter) {
  const int64_t job = JobOf(hPrinter);
  if (!job) return Fail(ERROR_SPL_NO_STARTDOC);
  {
    // The handle is released before the status changes, so it can start a new document even if
    // that update fails. The inner scope drops the lock before the database call.
    Documents& documents = Open();
    std::lock_guard<std::mutex> lock(documents.mutex);
    documents.jobs.erase(hPrinter);
  }
  // Zero clears JOB_STATUS_SPOOLING and whatever other status bits the row had.
  return ChangeJob("EndDocPrinter", job, [](int64_t& status, json&) { status = 0; });
}
