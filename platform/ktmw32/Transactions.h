// The transaction objects of ktmw32.h, for the registry's transacted calls.
#pragma once

#include "windows.h"

namespace winsim::ktm {

// ERROR_SUCCESS when the handle names a transaction still open on this machine, held by this
// thread; ERROR_INVALID_HANDLE for a handle of another kind, ERROR_TRANSACTION_NOT_ACTIVE for
// one that ended.
LONG CheckOpen(HANDLE transaction);

}  // namespace winsim::ktm
