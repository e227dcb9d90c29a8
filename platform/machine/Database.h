// The machine's state in one SQLite database ("machine.db" in the machine folder): a table per
// kind of state, names Windows compares kept beside their case-folded form, which the indexes
// hold. The schema lies in Database.cpp.
//
// One connection per process (and one per copy of the platform: the engine library has its own),
// in WAL mode, so a reader never waits for a writer and sees another process's commit at once.
// A write is one transaction (BEGIN IMMEDIATE, waiting out other writers); when the process dies
// inside it, the database keeps the last committed state.
//
// A database that cannot be read, or holds tables of another shape, ends the process with a
// message naming the file (see MachineUnusable): the program never runs on a machine whose state
// it cannot trust, and never overwrites it. A write that fails (a full disk) leaves nothing
// behind, is journaled and reported as a Windows error code.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "machine/CommitCount.h"

struct sqlite3;
struct sqlite3_stmt;

namespace winsim {

class Database;

// One use of a prepared statement of the database: bind the parameters in order, then step.
// The statement is kept for the next use of the same SQL text and reset when the query goes.
// A failing step is recorded in the database (see Database::Read and Database::Write) and ends
// the rows.
class Query {
 public:
  Query(Database& db, const char* sql);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  Query& Bind(int64_t value);
  Query& Bind(const std::string& text);
  Query& BindBlob(const std::string& bytes);
  Query& BindNull();
  // Steps once: true while there is a row.
  bool Next();
  // Runs a statement that returns no rows.
  void Run();

  int64_t Int(int column) const;
  std::string Text(int column) const;
  std::string Blob(int column) const;
  bool IsNull(int column) const;

 private:
  Database& db_;
  sqlite3_stmt* statement_ = nullptr;
  bool* busy_ = nullptr;  // the cache slot's flag; null for a statement made for this use only
  int parameter_ = 0;
};

class Database {
 public:
  // Opens a machine's database and checks it: false, with the reason, when it cannot be read or
  // is not of this schema. Nothing is written before the checks pass.
  static std::unique_ptr<Database> Open(const std::string& path, std::string* reason);
  // Makes a new, empty database at path (which must not exist), for this process alone until
  // it is put in place: its commits are counted in this process only, and nothing is left
  // beside it.
  static std::unique_ptr<Database> Create(const std::string& path, std::string* reason);
  // The state of a process without a machine, in memory.
  static std::unique_ptr<Database> InMemory();
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Host path of the file; empty in memory.
  const std::string& Path() const { return path_; }

  // Runs fn (which reads through Query) in one read transaction: every read sees the same state.
  // A read that fails means the machine's state cannot be read: the process ends
  // (MachineUnusable). Inside another Read or Write, fn joins its transaction.
  template <class F>
  auto Read(F&& fn) -> decltype(fn()) {
    std::unique_lock<std::recursive_mutex> guard(mutex_);
    WaitUnlessHolder(guard);
    const bool outermost = depth_ == 0;
    if (outermost) Step("BEGIN");
    ++depth_;
    auto result = fn();
    --depth_;
    if (outermost) Step("COMMIT");
    // A failure inside a held transaction is answered by its release, which keeps nothing of it.
    if (failed_ && !held_) ReadFailed();
    return result;
  }

  // Runs fn in one write transaction; fn returns whether to commit (false: it changed nothing
  // or wants its changes undone). ERROR_SUCCESS, or the Windows error of a write that failed
  // (ERROR_DISK_FULL when the disk is full), which is journaled with the operation's name.
  // Inside another Write, fn joins the outer transaction; a Write must not start inside a Read.
  template <class F>
  unsigned Write(const char* operation, F&& fn) {
    std::unique_lock<std::recursive_mutex> guard(mutex_);
    WaitUnlessHolder(guard);
    if (held_ && depth_ == 1) return WriteInHeld([&] { return fn(); });
    if (depth_ > 0) {
      if (!writing_) RecordFailure("a write inside a read transaction");
      fn();
      return 0;
    }
    if (!Step("BEGIN IMMEDIATE")) return Finish(operation, false);
    ++depth_;
    writing_ = true;
    const bool commit = fn();
    writing_ = false;
    --depth_;
    return Finish(operation, commit);
  }

  // Whether this thread, or another, is inside a transaction of the connection now.
  bool InTransaction() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return depth_ > 0;
  }

  // A write transaction held open across calls, as a transaction of the Kernel Transaction
  // Manager groups the calls made in it: from Hold until Release every read and write of the
  // thread that holds it joins it, each write as a savepoint of its own (one that fails or
  // changes its mind undoes only itself); other threads wait for the release. One at a time per
  // connection. ERROR_SUCCESS; ERROR_BUSY when one is held or a transaction is open already; the
  // error of a BEGIN that failed.
  unsigned Hold(const char* operation);
  // Commits (commit) or rolls back the held transaction. ERROR_SUCCESS, or the error of a write
  // in it or of the commit, which is journaled with the operation's name: then nothing of the
  // transaction is kept. ERROR_INVALID_PARAMETER when none is held.
  unsigned Release(const char* operation, bool commit);
  // Whether this thread holds a transaction (Hold).
  bool HeldByThisThread() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return held_ && holder_ == std::this_thread::get_id();
  }

  // Changes whenever the state may have changed since the last call returned the same value:
  // a commit of this connection or of any other.
  uint64_t ChangeStamp();
  // Marks the write transaction under way as one that changes file records: its commit moves
  // FileRecordsStamp for every process.
  void ChangingFileRecords() { changingFileRecords_ = true; }
  // Changes after every commit, by any process, that changed file records, and is read without a
  // transaction; 0 when that cannot be told (then nothing may be kept by it).
  uint64_t FileRecordsStamp() const { return fileRecordCommits_ ? fileRecordCommits_->Now() : 0; }

  // Records a failure of the connection (used by Query).
  void RecordFailure(int code);
  void RecordFailure(const std::string& message);

 private:
  friend class Query;
  Database(sqlite3* connection, std::string path);

  sqlite3_stmt* Take(const char* sql, bool** busy);
  static void Give(sqlite3_stmt* statement, bool* busy);
  bool Execute(const char* sql);
  // Runs a cached statement without parameters or rows.
  bool Step(const char* sql);
  unsigned Finish(const char* operation, bool commit);
  // The Windows error of the failure recorded (ERROR_DISK_FULL, ERROR_BUSY, ERROR_WRITE_FAULT).
  unsigned FailureError() const;
  [[noreturn]] void ReadFailed();
  // Waits, with the lock given up, while another thread holds a transaction.
  void WaitUnlessHolder(std::unique_lock<std::recursive_mutex>& lock) {
    released_.wait(lock, [this] { return !held_ || holder_ == std::this_thread::get_id(); });
  }
  // One write of the holder in its held transaction: a savepoint, released when fn keeps its
  // changes and rolled back to otherwise. After a failure in the transaction no write runs: the
  // release keeps nothing of it.
  template <class F>
  unsigned WriteInHeld(F&& fn) {
    if (failed_ || !Step("SAVEPOINT held_call")) return FailureError();
    ++depth_;
    const bool keep = fn();
    --depth_;
    if (!keep) Step("ROLLBACK TO held_call");
    Step("RELEASE held_call");
    return failed_ ? FailureError() : 0;
  }

  sqlite3* db_;
  std::string path_;
  std::recursive_mutex mutex_;
  struct Slot {
    sqlite3_stmt* statement = nullptr;
    bool busy = false;
  };
  // By the address of the SQL text: queries are literals.
  std::map<const char*, Slot> statements_;
  int depth_ = 0;  // transactions open (Read or Write), outermost first
  bool writing_ = false;
  // A transaction held across calls (Hold), by that thread; the others wait on released_.
  bool held_ = false;
  std::thread::id holder_;
  std::condition_variable_any released_;
  bool failed_ = false;
  int failedCode_ = 0;
  int failedErrno_ = 0;
  std::string failedMessage_;
  uint64_t commits_ = 0;
  // Of every process, counted after each commit that changed file records; made once the
  // database has passed its checks.
  std::unique_ptr<CommitCount> fileRecordCommits_;
  bool changingFileRecords_ = false;  // by the transaction under way
};

// Runs fn(db), which answers a Windows error, in one write transaction: kept when it answers
// ERROR_SUCCESS (or whatever it answers, with keepOnError). Its error, or that of a write that
// failed.
template <class F>
unsigned WriteCall(Database& db, const char* operation, F&& fn, bool keepOnError = false) {
  unsigned code = 0;
  const unsigned failed = db.Write(operation, [&] {
    code = fn(db);
    return keepOnError || code == 0;
  });
  return failed ? failed : code;
}

// Ends the process because the machine's state cannot be used: a line "where: ..." naming the
// file and the reason goes to stderr and to the journal of the machine folder root (when there
// is one), and the process exits with kMachineUnusableExitCode.
[[noreturn]] void MachineUnusable(const char* where, const std::string& root,
                                  const std::string& file, const std::string& reason);

}  // namespace winsim
