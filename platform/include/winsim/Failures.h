// Failures a test arranges: the next call of a named platform function fails with a chosen
// Windows error code. Kept in the machine's state, so a program started by the test sees them.
#pragma once

#include <string>

namespace winsim {

// Queues a failure for the next call of the function (by its Windows name).
void FailNextCall(const std::string& function, unsigned errorCode);
// Called by the platform functions: true (with the code) when a failure was queued for them.
bool TakeFailure(const std::string& function, unsigned* errorCode);

}  // namespace winsim
