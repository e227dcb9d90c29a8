// A printer's queue for the print tests: one text printer on LPT1:, and its jobs as listed.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"

namespace winsim::testing {

// The printer, on a text driver and a local port; shared under share when that is not empty.
void AddTextPrinter(TestMachine& machine, const std::string& name, const std::string& share = "");
// The printer's jobs at level 1; their texts lie in buffer. Empty when it has none or cannot be
// opened.
std::vector<JOB_INFO_1A> PrinterJobs(const std::string& printer, std::vector<BYTE>* buffer);

}  // namespace winsim::testing
