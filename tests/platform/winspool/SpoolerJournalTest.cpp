/*
 * Checks which deletions the simulated spooler writes to its journal, in what order and with which
 * names. The fixture sets up two printers, one idle and one with a job waiting, and ports on two
 * monitors. The tests delete these through several winspool routes and compare Removals() with the
 * full list expected. A request that removes nothing must leave no entry, while a single call that
 * removes several things must leave one for each.
 */
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Journal.h"

namespace {

using namespace winsim::testing;
using nlohmann::json;

// The spooler's removals as the journal tells them, without the process id.
std::vector<json> Removals() {
  std::vector<json> removals;
  // Takes each entry by value, so erasing the pid below changes a copy.
  for (json entry : winsim::JournalEntries()) {
    // An entry without a "call" gives an empty string here and is skipped by the prefix test.
    const std::string call = entry.value("call", "");
    // Searching backwards from position 0 can match only at the start, so this keeps names such as
    // DeletePort and DeletePrinterDriver.
    if (call.rfind("Delete", 0) != 0) continue;
    entry.erase("pid");
    removals.push_back(entry);
  }
  return removals;
}

class SpoolerJournalTest : public MachineFixture {
 protected:
  void SetUp() override {
    AddSpooler(machine_, json::parse(R"({
      "monitors": [{"name": "Standard TCP/IP Port", "dll": "tcpmon.dll", "xcv": "tcpip"},
                   {"name": "Suite Monitor", "dll": "suitemon.dll"}],
      "ports": [{"name": "IP_1", "monitor": "Standard TCP/IP Port"},
                {"name": "IP_2", "monitor": "Standard TCP/IP Port"},
                {"name": "S_A", "monitor": "Suite Monitor"},
                {"name": "S_B", "monitor": "Suite Monitor"}],
      "drivers": [{"name": "Suite Driver", "driverPath": "S.DLL", "dataFile": "S.GPD",
                   "configFile": "SUI.DLL"}],
      "printers": [{"name": "Idle", "driver": "Suite Driver", "port": "IP_1"},
                   {"name": "Busy", "driver": "Suite Driver", "port": "IP_2",
                    "jobs": [{"document": "Report.doc"}]}]})"));
  }

  // False covers both a failed open and a refused deletion. The handle still has to be closed
  // after DeletePrinter has succeeded.
  static bool DeletePrinterNamed(const char* name) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE handle = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(name), &handle, &defaults)) return false;
    const BOOL deleted = DeletePrinter(handle);
    ClosePrinter(handle);
    return deleted != FALSE;
  }

  // Two answers come back: XcvDataW's own result says whether the command was carried, and the
  // status holds what the monitor replied. The first must be true even when the monitor refuses.
  static DWORD XcvDeletePort(const std::u16string& port) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
    HANDLE handle = nullptr;
    EXPECT_TRUE(
        OpenPrinterA(const_cast<LPSTR>(",XcvMonitor Standard TCP/IP Port"), &handle, &defaults));
    DELETE_PORT_DATA_1 data;
    std::memset(&data, 0, sizeof data);
    // The size is in bytes, two for each UTF-16 unit, and leaves out the terminator; the zero fill
    // above supplies it. The name must be shorter than the field.
    std::memcpy(data.psztPortName, port.c_str(), port.size() * 2);
    data.dwVersion = 1;
    DWORD needed = 0;
    DWORD status = 0;
    EXPECT_TRUE(XcvDataW(handle, L"DeletePort", reinterpret_cast<PBYTE>(&data), sizeof data,
                         nullptr, 0, &needed, &status));
    ClosePrinter(handle);
    return status;
  }
};

TEST_F(SpoolerJournalTest, EachRemovalIsJournaledAndARefusedOneIsNot) {
  // Refused: a printer uses the port, the driver; a printer with jobs is only marked.
  EXPECT_FALSE(DeletePortA(nullptr, nullptr, const_cast<LPSTR>("IP_1")));
  EXPECT_EQ(XcvDeletePort(u"IP_2"), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Suite Driver")));
  // The call succeeds, yet the waiting job keeps the printer in place, so the list below is still
  // empty.
  EXPECT_TRUE(DeletePrinterNamed("Busy"));
  EXPECT_EQ(Removals(), std::vector<json>{});

  // Deleting Idle frees IP_1 for the next line, so these two can't be swapped. Names given in
  // lower case are journaled as they were set up: "idle" as "Idle", "s_a" as "S_A".
  EXPECT_TRUE(DeletePrinterNamed("idle"));
  EXPECT_EQ(XcvDeletePort(u"IP_1"), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(DeletePortA(nullptr, nullptr, const_cast<LPSTR>("s_a")));
  // S_B still belongs to this monitor and no printer uses it, so it goes too and is journaled just
  // before the monitor.
  EXPECT_TRUE(DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("Suite Monitor")));
  EXPECT_EQ(Removals(),
            (std::vector<json>{
                {{"call", "DeletePrinter"}, {"printer", "Idle"}},
                {{"call", "DeletePort"}, {"port", "IP_1"}, {"monitor", "Standard TCP/IP Port"}},
                {{"call", "DeletePort"}, {"port", "S_A"}, {"monitor", "Suite Monitor"}},
                {{"call", "DeletePort"}, {"port", "S_B"}, {"monitor", "Suite Monitor"}},
                {{"call", "DeleteMonitor"}, {"monitor", "Suite Monitor"}},
            }));
}

TEST_F(SpoolerJournalTest, ADriverRemovalNamesEachVersionItRemoved) {
  // Two versions under one name. The second gives no version and is journaled as 3.
  AddSpooler(machine_, json::parse(R"({"drivers": [
      {"name": "Spare Driver", "version": 2, "driverPath": "S2.DLL", "dataFile": "S.GPD",
       "configFile": "SUI2.DLL"},
      {"name": "Spare Driver", "driverPath": "S3.DLL", "dataFile": "S.GPD",
       "configFile": "SUI3.DLL"}]})"));
  // The call names no version, so both go, each with an entry of its own.
  ASSERT_TRUE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("spare driver")));
  EXPECT_EQ(Removals(), (std::vector<json>{{{"call", "DeletePrinterDriver"},
                                            {"driver", "Spare Driver"},
                                            {"environment", "Windows NT x86"},
                                            {"version", 2}},
                                           {{"call", "DeletePrinterDriver"},
                                            {"driver", "Spare Driver"},
                                            {"environment", "Windows NT x86"},
                                            {"version", 3}}}));
}

}  // namespace
