// Transactions of the Kernel Transaction Manager (ktmw32.dll), for the registry's transacted
// calls (RegOpenKeyTransactedA, RegDeleteKeyTransactedA): what a transaction did is kept as a
// whole at CommitTransaction, or not at all (RollbackTransaction, CloseHandle before a commit,
// the process ending). Here a transaction is one write transaction of the machine's state held
// open: every registry call of the thread that created it joins it until it ends (on Windows only
// the transacted ones do), and other threads' calls wait for its end. A process has one open at
// a time: CreateTransaction fails with ERROR_BUSY while another is.
#pragma once

#include "win_security.h"
#include "win_types.h"

struct _GUID;

HANDLE WINAPI CreateTransaction(LPSECURITY_ATTRIBUTES lpTransactionAttributes, struct _GUID* UOW,
                                DWORD CreateOptions, DWORD IsolationLevel, DWORD IsolationFlags,
                                DWORD Timeout, LPWSTR Description);
BOOL WINAPI CommitTransaction(HANDLE TransactionHandle);
BOOL WINAPI RollbackTransaction(HANDLE TransactionHandle);
