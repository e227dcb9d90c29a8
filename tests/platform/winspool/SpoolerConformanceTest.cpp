// The spooler answers as Windows documents it: one table per function, each row an input the
// program or its tests can give and Windows' answer to it.
#include <string>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"

namespace {

using namespace winsim::testing;

// Holds a machine with one printer, Notes, on LPT1:. That printer is what makes LPT1: and its
// monitor, Local Port, refuse deletion, while FILE: and the Corvane monitor's port stay free to
// go. Each test runs a table of inputs and reduces each call to a single code through Result().
class SpoolerConformanceTest : public MachineFixture {
 protected:
  void SetUp() override {
    // The ports go in before the printer, because Notes names LPT1: as its port.
    Restore();
    AddSpooler(machine_, {{"drivers", {{{"name", "Generic Text"}, {"driverPath", "TEXT.DLL"}}}},
                          {"printers",
                           {{{"name", "Notes"}, {"driver", "Generic Text"}, {"port", "LPT1:"}}}}});
  }
  // The monitors and ports again: a row may have deleted what the next one needs.
  void Restore() {
    // Runs in SetUp() and again before rows that delete things, so it adds entries that may still
    // be there. It leaves the driver and the printer alone.
    AddSpooler(machine_, {{"monitors",
                           {{{"name", "Local Port"}, {"dll", "localspl.dll"}, {"xcv", "local"}},
                            {{"name", "Corvane Port Monitor"}, {"dll", "cvnmon.dll"}}}},
                          {"ports",
                           {{{"name", "LPT1:"}, {"monitor", "Local Port"}},
                            {{"name", "FILE:"}, {"monitor", "Local Port"}},
                            {{"name", "CVN1:"}, {"monitor", "Corvane Port Monitor"}}}}});
  }
  // The call is made while the argument is evaluated, so GetLastError() here reads that call's
  // error. It is read on failure alone, since a call that succeeds need not reset it.
  static DWORD Result(BOOL ok) { return ok ? ERROR_SUCCESS : GetLastError(); }
  // The A functions take non-const strings. A null passes through as null, which the tables rely
  // on for "none given".
  static LPSTR Text(const char* text) { return const_cast<LPSTR>(text); }
};

TEST_F(SpoolerConformanceTest, DeletePortA) {
  const struct {
    const char* port;
    DWORD result;
  } cases[] = {
      {"FILE:", ERROR_SUCCESS},
      {"file:", ERROR_SUCCESS},
      {"LPT9:", ERROR_UNKNOWN_PORT},
      {"LPT1:", ERROR_BUSY},  // Notes prints to it
  };
  for (const auto& c : cases) {
    // Without this the first row would use up FILE:, and "file:" would get ERROR_UNKNOWN_PORT
    // instead of showing that case is ignored.
    Restore();
    EXPECT_EQ(Result(DeletePortA(nullptr, nullptr, Text(c.port))), c.result) << c.port;
  }
}

TEST_F(SpoolerConformanceTest, DeleteMonitorA) {
  const struct {
    const char* environment;  // null: none given
    const char* monitor;
    DWORD result;
  } cases[] = {
      {nullptr, "Corvane Port Monitor", ERROR_SUCCESS},
      {"", "Corvane Port Monitor", ERROR_SUCCESS},  // the empty one is the caller's own
      {"Windows NT x86", "Corvane Port Monitor", ERROR_SUCCESS},
      {"Windows 3.1", "Corvane Port Monitor", ERROR_INVALID_ENVIRONMENT},
      {nullptr, "", ERROR_INVALID_PARAMETER},
      {"", "", ERROR_INVALID_PARAMETER},
      {nullptr, "Nobody's Monitor", ERROR_UNKNOWN_PRINT_MONITOR},
      {nullptr, "Local Port", ERROR_PRINT_MONITOR_IN_USE},
  };
  for (const auto& c : cases) {
    // Three rows delete the same monitor with success, so it has to be back before each of them.
    Restore();
    // A std::string can't be built from a null pointer, so the label spells it out.
    const std::string row =
        std::string(c.environment ? c.environment : "(null)") + " / " + c.monitor;
    EXPECT_EQ(Result(DeleteMonitorA(nullptr, Text(c.environment), Text(c.monitor))), c.result)
        << row;
  }
}

// Both spool directories take the empty environment for the caller's own, as a null one.
TEST_F(SpoolerConformanceTest, GetPrinterDriverDirectoryAAndGetPrintProcessorDirectoryA) {
  const struct {
    const char* environment;
    DWORD result;
    const char* drivers;
    const char* processors;
  } cases[] = {
      {nullptr, ERROR_SUCCESS, "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86"},
      {"", ERROR_SUCCESS, "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\w32x86"},
      {"windows x64", ERROR_SUCCESS, "C:\\WINDOWS\\system32\\spool\\drivers\\x64",
       "C:\\WINDOWS\\system32\\spool\\prtprocs\\x64"},
      {"Windows 3.1", ERROR_INVALID_ENVIRONMENT, "", ""},
  };
  for (const auto& c : cases) {
    const std::string row = c.environment ? c.environment : "(null)";
    // Zeroed so that a refused call leaves "", which is what the "Windows 3.1" row expects in both
    // path columns.
    char folder[MAX_PATH] = {};
    DWORD needed = 0;
    EXPECT_EQ(Result(GetPrinterDriverDirectoryA(nullptr, Text(c.environment), 1,
                                                reinterpret_cast<LPBYTE>(folder), sizeof folder,
                                                &needed)),
              c.result)
        << row;
    EXPECT_EQ(std::string(folder), c.drivers) << row;
    // A buffer of its own, so a path left by the driver call can't stand in for the processor one.
    char processors[MAX_PATH] = {};
    EXPECT_EQ(Result(GetPrintProcessorDirectoryA(nullptr, Text(c.environment), 1,
                                                 reinterpret_cast<LPBYTE>(processors),
                                                 sizeof processors, &needed)),
              c.result)
        << row;
    EXPECT_EQ(std::string(processors), c.processors) << row;
  }
}

// A null name opens the local print server; the empty name names nothing.
TEST_F(SpoolerConformanceTest, OpenPrinterA) {
  const struct {
    const char* name;
    DWORD result;
  } cases[] = {
      {nullptr, ERROR_SUCCESS}, {"", ERROR_INVALID_PRINTER_NAME},        {"Notes", ERROR_SUCCESS},
      {"notes", ERROR_SUCCESS}, {"Nowhere", ERROR_INVALID_PRINTER_NAME},
  };
  for (const auto& c : cases) {
    // Starts as a made-up non-null value: a failed open must overwrite it with null, and a handle
    // left untouched would fail the check below.
    HANDLE printer = reinterpret_cast<HANDLE>(0x1234);
    EXPECT_EQ(Result(OpenPrinterA(Text(c.name), &printer, nullptr)), c.result)
        << (c.name ? c.name : "(null)");
    if (c.result == ERROR_SUCCESS) {
      ClosePrinter(printer);
    } else {
      EXPECT_EQ(printer, nullptr) << (c.name ? c.name : "(null)");
    }
  }
}

}  // namespace
