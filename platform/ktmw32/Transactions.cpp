// A transaction is the machine state's write transaction held open (Database::Hold) from its
// creation until it is committed or rolled back; closing its handle first rolls it back, and a
// process that dies inside it leaves the state as the last commit did.
#include "ktmw32/Transactions.h"

#include <memory>

#include "ktmw32.h"
#include "machine/Database.h"
#include "winsim/Failures.h"
#include "winsim/Handles.h"
#include "winsim/Machine.h"

namespace winsim::ktm {
namespace {

class Transaction : public KernelObject {
 public:
  explicit Transaction(uint64_t opening) : opening_(opening) {}
  ~Transaction() override { End(false); }

  bool Open() const { return open_ && Machine::Get().Opening() == opening_; }
  // ERROR_SUCCESS, or the error that undid it; ERROR_TRANSACTION_NOT_ACTIVE once it ended.
  unsigned End(bool commit) {
    if (!Open()) return ERROR_TRANSACTION_NOT_ACTIVE;
    open_ = false;
    return Machine::Get().State().Release(commit ? "CommitTransaction" : "RollbackTransaction",
                                          commit);
  }

 private:
  uint64_t opening_;  // the machine as it was open when the transaction began
  bool open_ = true;
};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

BOOL End(HANDLE handle, bool commit) {
  const std::shared_ptr<Transaction> transaction = LookupHandleAs<Transaction>(handle);
  if (!transaction) return Fail(ERROR_INVALID_HANDLE);
  const unsigned error = transaction->End(commit);
  return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// Whether the transaction is open and held by this thread: only its holder asks the machine's
// state before ending it (another thread would wait for the end).
bool HeldHere(HANDLE handle) {
  const std::shared_ptr<Transaction> transaction = LookupHandleAs<Transaction>(handle);
  return transaction && transaction->Open() && Machine::Get().State().HeldByThisThread();
}

}  // namespace

LONG CheckOpen(HANDLE handle) {
  const std::shared_ptr<Transaction> transaction = LookupHandleAs<Transaction>(handle);
  if (!transaction) return ERROR_INVALID_HANDLE;
  return HeldHere(handle) ? ERROR_SUCCESS : ERROR_TRANSACTION_NOT_ACTIVE;
}

}  // namespace winsim::ktm

HANDLE WINAPI CreateTransaction(LPSECURITY_ATTRIBUTES /*lpTransactionAttributes*/,
                                struct _GUID* /*UOW*/, DWORD /*CreateOptions*/,
                                DWORD /*IsolationLevel*/, DWORD /*IsolationFlags*/,
                                DWORD /*Timeout*/, LPWSTR /*Description*/) {
  using namespace winsim;
  if (TakeInjectedFailure("CreateTransaction")) return INVALID_HANDLE_VALUE;
  Machine& machine = Machine::Get();
  const unsigned error = machine.State().Hold("CreateTransaction");
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return AddHandle(std::make_shared<ktm::Transaction>(machine.Opening()));
}

BOOL WINAPI CommitTransaction(HANDLE TransactionHandle) {
  using namespace winsim;
  // An injected failure fails the commit as a failed write would: nothing of it is kept. Taking
  // it is a write of the transaction, which the rollback undoes: it is taken again after.
  unsigned injected = 0;
  if (ktm::HeldHere(TransactionHandle) && TakeFailure("CommitTransaction", &injected)) {
    ktm::End(TransactionHandle, false);
    TakeFailure("CommitTransaction", &injected);
    return ktm::Fail(injected);
  }
  return ktm::End(TransactionHandle, true);
}

BOOL WINAPI RollbackTransaction(HANDLE TransactionHandle) {
  if (winsim::ktm::HeldHere(TransactionHandle) &&
      winsim::TakeInjectedFailure("RollbackTransaction"))
    return FALSE;
  return winsim::ktm::End(TransactionHandle, false);
}
