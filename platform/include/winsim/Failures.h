// Failures a test arranges: the next call of a named platform function fails with a chosen
// Windows error code. Kept in the machine's state, so a program started by the test sees them.
#pragma once

#include <string>

namespace winsim {

// Queues a failure for the next call of the function (by its Windows name).
void FailNextCall(const std::string& function, unsigned errorCode);
// Called by the platform functions: true (with the code) when a failure was queued for them.
bool TakeFailure(const std::string& function, unsigned* errorCode);
// The same for functions that report through the last error: true, with the queued code as the
// last error, when a failure was queued.
bool TakeInjectedFailure(const std::string& function);

}  // namespace winsim
