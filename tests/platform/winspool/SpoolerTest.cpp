/*
 * Exercises the simulated print spooler through the winspool API: listing printers, drivers, ports
 * and jobs, pausing printers, and adding and removing drivers, ports and monitors. SetUp()
 * describes one machine, and the tests depend on its exact contents and order. Listed() turns the
 * usual pair of enumeration calls into a vector, while Open() and Xcv() wrap the handle-based
 * calls. Most refusals are checked through GetLastError() right after the call; monitor commands
 * carry their answer in a separate status. Many tests end by listing again, to show what a change
 * or a refusal left behind.
 */
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

#include "MachineFixture.h"
#include "WindowsSetup.h"
#include "winsim/Journal.h"
#include "winsim/Spooler.h"

namespace {

using namespace winsim::testing;
using nlohmann::json;

// An "xcv" entry lets a monitor be opened for XcvData commands; the Corvane one has none, so
// opening it that way fails. Its "dialogPort" is the port AddPortA creates for it, and a monitor
// without one answers AddPortA as if the dialog had been cancelled.
const json kMonitors = {
    {{"name", "Local Port"}, {"dll", "localspl.dll"}, {"xcv", "local"}},
    {{"name", "Standard TCP/IP Port"}, {"dll", "tcpmon.dll"}, {"xcv", "tcpip"}},
    {{"name", "Corvane Port Monitor"}, {"dll", "cvnmon.dll"}, {"dialogPort", "CVN1:"}}};

// Each test starts with three ports, two drivers and two printers, and several check those counts.
// Printers are read by position: 0 is Office Laser, with one job printing, and 1 is Notes, with no
// share and no jobs. The Corvane monitor starts with no port, which leaves it free to be deleted.
class SpoolerTest : public MachineFixture {
 protected:
  void SetUp() override {
    AddSpooler(machine_,
               {{"monitors", kMonitors},
                {"ports",
                 {{{"name", "LPT1:"}, {"monitor", "Local Port"}},
                  {{"name", "FILE:"}, {"monitor", "Local Port"}},
                  {{"name", "IP_10.0.0.5"}, {"monitor", "Standard TCP/IP Port"}}}},
                {"drivers",
                 {{{"name", "Corvane LaserPro 5100 PCL6"},
                   {"driverPath", "CVPCL6RD.DLL"},
                   {"dataFile", "CVLP5100.GPD"},
                   {"configFile", "CVPCL6UI.DLL"},
                   {"dependentFiles", {"CVPCL6.INI"}}},
                  {{"name", "Generic Text"},
                   {"driverPath", "TEXT.DLL"},
                   {"dataFile", "TEXT.GPD"},
                   {"configFile", "TEXTUI.DLL"}}}},
                {"printers",
                 {{{"name", "Office Laser"},
                   {"driver", "Corvane LaserPro 5100 PCL6"},
                   {"port", "IP_10.0.0.5"},
                   {"share", "OfficeLaser"},
                   {"jobs", {{{"document", "Report.doc"}, {"status", JOB_STATUS_PRINTING}}}}},
                  {{"name", "Notes"}, {"driver", "Generic Text"}, {"port", "LPT1:"}}}}});
  }

  // The records of an enumeration at a level, read with the size it asks for.
  template <class Record, class Enumerate>
  static std::vector<Record> Listed(Enumerate enumerate, std::vector<BYTE>* buffer) {
    DWORD needed = 0;
    DWORD count = 0;
    // Success without a buffer means there was nothing to return, so the list is empty. Any other
    // case has to fail with ERROR_INSUFFICIENT_BUFFER and give the size needed.
    if (enumerate(nullptr, 0, &needed, &count)) return {};
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Replaces whatever the buffer held, so records read earlier through the same buffer lose
    // their strings.
    buffer->assign(needed, 0);
    EXPECT_TRUE(enumerate(buffer->data(), needed, &needed, &count));
    const auto* records = reinterpret_cast<const Record*>(buffer->data());
    // Copies just the fixed-size records, which lie side by side at the front. Their string
    // pointers still lead into *buffer, which is why the caller supplies it and must keep it
    // alive.
    return std::vector<Record>(records, records + count);
  }

  static std::vector<PRINTER_INFO_2A> Printers(std::vector<BYTE>* buffer) {
    // The record type and the level passed to the call have to agree: PRINTER_INFO_2A goes with
    // level 2. A mismatch would compile and misread the bytes.
    return Listed<PRINTER_INFO_2A>(
        [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD count) {
          return EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, data, size, needed, count);
        },
        buffer);
  }

  // Joins each port and its description as "LPT1:/Local Port". The text is copied into strings, so
  // the local buffer can go when this returns.
  static std::vector<std::string> PortNames() {
    std::vector<BYTE> buffer;
    std::vector<std::string> names;
    for (const auto& port : Listed<PORT_INFO_2A>(
             [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD count) {
               return EnumPortsA(nullptr, 2, data, size, needed, count);
             },
             &buffer))
      names.push_back(std::string(port.pPortName) + "/" + port.pDescription);
    return names;
  }

  // Returns null on failure, with the reason left in GetLastError(). The access asked for here
  // stays with the handle and decides what later calls on it may do. The caller closes it.
  static HANDLE Open(const char* name, ACCESS_MASK access) {
    PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    if (!OpenPrinterA(const_cast<LPSTR>(name), &handle, &defaults)) return nullptr;
    return handle;
  }

  // What the monitor answers to one XcvData command (or "call failed N").
  static std::string Xcv(const char* monitor, const wchar_t* command, const void* input, DWORD size,
                         ACCESS_MASK access = SERVER_ACCESS_ADMINISTER) {
    // The spooler takes ",XcvMonitor " and a monitor's name, as in ",XcvMonitor Local Port", for
    // the monitor itself rather than a printer.
    HANDLE handle = Open((std::string(",XcvMonitor ") + monitor).c_str(), access);
    // The three prefixes keep apart a monitor that can't be opened, a call that fails and a
    // command the monitor answered, where "status 0" is success.
    if (!handle) return "open failed " + std::to_string(GetLastError());
    DWORD needed = 0;
    DWORD status = 0;
    const BOOL ok = XcvDataW(handle, command, static_cast<PBYTE>(const_cast<void*>(input)), size,
                             nullptr, 0, &needed, &status);
    ClosePrinter(handle);
    if (!ok) return "call failed " + std::to_string(GetLastError());
    return "status " + std::to_string(status);
  }

  static PORT_DATA_1 TcpPort(const std::u16string& name, const std::u16string& host) {
    PORT_DATA_1 data;
    // The zero fill ends each name copied below, since the copies leave out the terminator. It
    // also clears the fields that aren't set.
    std::memset(&data, 0, sizeof data);
    // Sizes are in bytes, two for each char16_t. Names must be shorter than their fields, as
    // nothing here checks the length.
    std::memcpy(data.sztPortName, name.c_str(), name.size() * 2);
    std::memcpy(data.sztHostAddress, host.c_str(), host.size() * 2);
    // Six UTF-16 units, so 12 bytes without the terminator.
    std::memcpy(data.sztSNMPCommunity, u"public", 12);
    data.dwVersion = 1;
    data.dwProtocol = PROTOCOL_RAWTCP_TYPE;
    data.cbSize = sizeof data;
    data.dwPortNumber = 9100;
    return data;
  }

  static DELETE_PORT_DATA_1 TcpDelete(const std::u16string& name) {
    DELETE_PORT_DATA_1 data;
    // Ends the name as in TcpPort(): the copy below brings no terminator of its own.
    std::memset(&data, 0, sizeof data);
    std::memcpy(data.psztPortName, name.c_str(), name.size() * 2);
    data.dwVersion = 1;
    return data;
  }
};

TEST_F(SpoolerTest, EveryCallFailsWhileTheSpoolerIsStopped) {
  // Adding a service under the same name changes its state; the test uses this to stop the spooler
  // here and to start it again at the end.
  AddServices(machine_, {{{"name", "Spooler"}, {"state", "stopped"}}});
  DWORD needed = 0;
  DWORD count = 0;
  HANDLE handle = nullptr;
  BYTE buffer[256];
  // The calls run while the table is being filled, before the loop starts. By then the last error
  // belongs to the final row, so the loop can check no more than the results.
  const struct {
    const char* call;
    BOOL result;
  } calls[] = {
      {"EnumPrintersA", EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count)},
      {"OpenPrinterA", OpenPrinterA(const_cast<LPSTR>("Notes"), &handle, nullptr)},
      {"EnumPrinterDriversA",
       EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count)},
      {"EnumPortsA", EnumPortsA(nullptr, 1, nullptr, 0, &needed, &count)},
      {"EnumMonitorsA", EnumMonitorsA(nullptr, 1, nullptr, 0, &needed, &count)},
      {"DeletePortA", DeletePortA(nullptr, nullptr, const_cast<LPSTR>("FILE:"))},
      {"GetPrinterDriverDirectoryA",
       GetPrinterDriverDirectoryA(nullptr, nullptr, 1, buffer, sizeof buffer, &needed)},
  };
  for (const auto& c : calls) {
    EXPECT_FALSE(c.result) << c.call;
  }
  // Each call's own error, checked one by one since the last error is shared.
  EXPECT_FALSE(EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Notes"), &handle, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  AddServices(machine_, {{{"name", "Spooler"}, {"state", "running"}}});
  // Stopping the spooler lost nothing: the three ports are listed again.
  EXPECT_EQ(PortNames().size(), 3u);
}

TEST_F(SpoolerTest, PrintersListWithTheirDriversPortsSharesAndJobs) {
  std::vector<BYTE> buffer;
  const std::vector<PRINTER_INFO_2A> printers = Printers(&buffer);
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_STREQ(printers[0].pPrinterName, "Office Laser");
  EXPECT_STREQ(printers[0].pDriverName, "Corvane LaserPro 5100 PCL6");
  EXPECT_STREQ(printers[0].pPortName, "IP_10.0.0.5");
  EXPECT_STREQ(printers[0].pShareName, "OfficeLaser");
  // The shared bit comes from the "share" in the description, as no attributes were given. A
  // printer without a share has an empty share name, not a null one.
  EXPECT_EQ(printers[0].Attributes,
            static_cast<DWORD>(PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_SHARED));
  EXPECT_EQ(printers[0].cJobs, 1u);
  EXPECT_STREQ(printers[1].pShareName, "");
  EXPECT_EQ(printers[1].cJobs, 0u);

  // Opened in lower case, yet the job below reports the printer's name as it was set up.
  HANDLE laser = Open("office laser", PRINTER_ACCESS_USE);
  ASSERT_NE(laser, nullptr);
  std::vector<BYTE> jobBuffer;
  const auto jobs = Listed<JOB_INFO_1A>(
      [&](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD count) {
        // Starts at the first job (0), asks for at most one, at level 1 to match JOB_INFO_1A.
        // Positions in the records count from 1.
        return EnumJobsA(laser, 0, 1, 1, data, size, needed, count);
      },
      &jobBuffer);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_STREQ(jobs[0].pDocument, "Report.doc");
  EXPECT_STREQ(jobs[0].pPrinterName, "Office Laser");
  EXPECT_EQ(jobs[0].Status, static_cast<DWORD>(JOB_STATUS_PRINTING));
  EXPECT_EQ(jobs[0].Position, 1u);
  ClosePrinter(laser);

  HANDLE missing = nullptr;
  EXPECT_FALSE(OpenPrinterA(const_cast<LPSTR>("Nowhere"), &missing, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolerTest, PausingNeedsTheRightToAdministerAndAVistaFaxRefusesIt) {
  // The open succeeds with use access alone; the refusal comes when the handle is asked to pause.
  // The same request works on the handle opened to administer.
  HANDLE user = Open("Notes", PRINTER_ACCESS_USE);
  EXPECT_FALSE(SetPrinterA(user, 0, nullptr, PRINTER_CONTROL_PAUSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ClosePrinter(user);
  HANDLE admin = Open("Notes", PRINTER_ACCESS_ADMINISTER);
  ASSERT_TRUE(SetPrinterA(admin, 0, nullptr, PRINTER_CONTROL_PAUSE));
  std::vector<BYTE> buffer;
  EXPECT_EQ(Printers(&buffer)[1].Status, static_cast<DWORD>(PRINTER_STATUS_PAUSED));
  ASSERT_TRUE(SetPrinterA(admin, 0, nullptr, PRINTER_CONTROL_RESUME));
  EXPECT_EQ(Printers(&buffer)[1].Status, 0u);
  ClosePrinter(admin);

  // Adds to the machine from SetUp(), so the driver and the port named here already exist.
  AddSpooler(machine_, {{"printers",
                         {{{"name", "Fax"},
                           {"driver", "Generic Text"},
                           {"port", "FILE:"},
                           {"attributes", PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_FAX}}}}});
  // The same fax printer and the same full access in both rows, so the Windows version alone makes
  // the difference. An error of 0 stands for a pause that worked.
  const struct {
    const char* windows;
    DWORD error;
  } cases[] = {{"XP", 0}, {"Vista", ERROR_INVALID_PARAMETER}};
  for (const auto& c : cases) {
    SetWindows(machine_, c.windows);
    HANDLE fax = Open("Fax", PRINTER_ALL_ACCESS);
    const DWORD error = SetPrinterA(fax, 0, nullptr, PRINTER_CONTROL_PAUSE) ? 0 : GetLastError();
    EXPECT_EQ(error, c.error) << c.windows;
    ClosePrinter(fax);
  }
}

TEST_F(SpoolerTest, DriversListPerEnvironmentWithTheirFilesInTheVersionFolder) {
  std::vector<BYTE> buffer;
  const auto drivers = Listed<DRIVER_INFO_3A>(
      [](LPBYTE data, DWORD size, LPDWORD needed, LPDWORD count) {
        return EnumPrinterDriversA(nullptr, nullptr, 3, data, size, needed, count);
      },
      &buffer);
  ASSERT_EQ(drivers.size(), 2u);
  EXPECT_STREQ(drivers[0].pName, "Corvane LaserPro 5100 PCL6");
  EXPECT_STREQ(drivers[0].pEnvironment, "Windows NT x86");
  // The description gives no version, so this is the default, and it names the folder "3" in the
  // paths below.
  EXPECT_EQ(drivers[0].cVersion, 3u);
  EXPECT_STREQ(drivers[0].pDriverPath,
               "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\CVPCL6RD.DLL");
  // The dependent files form a list in which each name ends with a null and one more null ends the
  // list. Both are added by hand here, and the comparison below takes an explicit length because
  // it must read past the first null.
  const std::string dependent =
      std::string("C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\CVPCL6.INI") + '\0' + '\0';
  EXPECT_EQ(std::string(drivers[0].pDependentFiles, dependent.size()), dependent);
  EXPECT_EQ(drivers[0].pMonitorName, nullptr);
  DWORD needed = 0;
  DWORD count = 0;
  // A known environment with no drivers is a success that needs 0 bytes, even with no buffer. An
  // unknown one, just below, is an error.
  EXPECT_TRUE(EnumPrinterDriversA(nullptr, const_cast<LPSTR>("Windows x64"), 1, nullptr, 0, &needed,
                                  &count));
  EXPECT_EQ(needed, 0u);
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, const_cast<LPSTR>("Windows 3.1"), 1, nullptr, 0,
                                   &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ENVIRONMENT));
  // Level 6 is refused on NT4 before any size is worked out: the same call with a valid level and
  // no buffer would fail with ERROR_INSUFFICIENT_BUFFER.
  SetWindows(machine_, "NT4");
  EXPECT_FALSE(EnumPrinterDriversA(nullptr, nullptr, 6, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
}

TEST_F(SpoolerTest, AddingADriverPutsItsFilesInPlaceAndDeletingFreesThem) {
  const std::string drivers = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  // The files have to be in the driver directory before the driver is added; adding it then puts
  // them in the folder of its version.
  machine_.WriteFile(drivers + "\\CVPS.DLL", "driver");
  machine_.WriteFile(drivers + "\\CVPSUI.DLL", "ui");
  machine_.WriteFile(drivers + "\\CVLP5200.PPD", "ppd");
  DRIVER_INFO_3A info{};
  info.cVersion = 3;
  info.pName = const_cast<LPSTR>("Corvane LaserPro 5200 PS");
  info.pDriverPath = const_cast<LPSTR>("CVPS.DLL");
  info.pDataFile = const_cast<LPSTR>("CVLP5200.PPD");
  info.pConfigFile = const_cast<LPSTR>("CVPSUI.DLL");
  // The written null ends the name and the literal's own null ends the list.
  info.pDependentFiles = const_cast<LPSTR>("MISSING.DLL\0");
  info.pMonitorName = const_cast<LPSTR>("Corvane Port Monitor");
  // Each refused attempt has one thing wrong, first a missing file and then an unknown monitor, so
  // the error can be put down to that one.
  EXPECT_FALSE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  info.pDependentFiles = nullptr;
  info.pMonitorName = const_cast<LPSTR>("No Such Monitor");
  EXPECT_FALSE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINT_MONITOR));
  info.pMonitorName = const_cast<LPSTR>("Corvane Port Monitor");
  ASSERT_TRUE(AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(machine_.ReadFile(drivers + "\\3\\CVPS.DLL"), "driver");

  // Notes still prints with this driver.
  EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Generic Text")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_DRIVER_IN_USE));
  EXPECT_FALSE(DeletePrinterDriverA(nullptr, nullptr, const_cast<LPSTR>("Nobody's")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
  // The last argument counts because DPD_DELETE_SPECIFIC_VERSION is set, and the other flag is
  // what takes the files away. The name is matched in any case.
  ASSERT_TRUE(DeletePrinterDriverExA(nullptr, nullptr,
                                     const_cast<LPSTR>("corvane laserpro 5200 ps"),
                                     DPD_DELETE_UNUSED_FILES | DPD_DELETE_SPECIFIC_VERSION, 3));
  EXPECT_FALSE(machine_.FileExists(drivers + "\\3\\CVPS.DLL"));
  DWORD needed = 0;
  DWORD count = 0;
  std::vector<BYTE> buffer(4096);
  ASSERT_TRUE(EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), 4096, &needed, &count));
  // The two drivers from SetUp() remain; neither the refused additions nor the refused deletions
  // changed the list.
  EXPECT_EQ(count, 2u);
}

// Deleting a driver with its unused files keeps a file another driver lists (in any case), and
// a driver added again under its name lists only its new files.
TEST_F(SpoolerTest, ADriversFileStaysWhileAnotherDriverListsIt) {
  const std::string drivers = "C:\\WINDOWS\\system32\\spool\\drivers\\w32x86";
  for (const char* file : {"A.DLL", "B.DLL", "C.DLL", "SHARED.DLL", "NEW.DLL"})
    machine_.WriteFile(drivers + "\\" + file, file);
  // The driver path doubles as the data file, so each driver lists two different files: its own
  // and its configuration file.
  const auto add = [](const char* name, const char* driverPath, const char* configFile) {
    DRIVER_INFO_3A info{};
    info.cVersion = 3;
    info.pName = const_cast<LPSTR>(name);
    info.pDriverPath = const_cast<LPSTR>(driverPath);
    info.pDataFile = const_cast<LPSTR>(driverPath);
    info.pConfigFile = const_cast<LPSTR>(configFile);
    return AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info));
  };
  // No specific version is asked for, so the final 0 selects nothing.
  const auto remove = [](const char* name) {
    return DeletePrinterDriverExA(nullptr, nullptr, const_cast<LPSTR>(name),
                                  DPD_DELETE_UNUSED_FILES, 0);
  };
  ASSERT_TRUE(add("Driver A", "A.DLL", "SHARED.DLL"));
  ASSERT_TRUE(add("Driver B", "B.DLL", "shared.dll"));
  // Lists Driver A's own file in lower case, which is what keeps A.DLL in place when Driver A
  // goes.
  ASSERT_TRUE(add("Driver C", "C.DLL", "a.dll"));
  // B again: it no longer lists the shared file.
  ASSERT_TRUE(add("Driver B", "B.DLL", "NEW.DLL"));
  const std::string version = drivers + "\\3\\";
  // The steps build on one another. Removing A deletes SHARED.DLL, since B has moved to NEW.DLL,
  // but keeps A.DLL for C. Removing C then frees A.DLL along with C.DLL, and removing B takes the
  // last two. In another order the kept and deleted lists would not hold.
  const struct {
    const char* driver;
    std::vector<std::string> kept;
    std::vector<std::string> deleted;
  } steps[] = {
      {"Driver A", {"A.DLL", "B.DLL", "C.DLL", "NEW.DLL"}, {"SHARED.DLL"}},
      {"Driver C", {"B.DLL", "NEW.DLL"}, {"A.DLL", "C.DLL"}},
      {"Driver B", {}, {"B.DLL", "NEW.DLL"}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.driver);
    ASSERT_TRUE(remove(step.driver));
    for (const std::string& file : step.kept)
      EXPECT_TRUE(machine_.FileExists(version + file)) << file;
    for (const std::string& file : step.deleted)
      EXPECT_FALSE(machine_.FileExists(version + file)) << file;
  }
}

TEST_F(SpoolerTest, TheTcpIpMonitorAddsAndDeletesPortsAsWindowsAnswers) {
  const PORT_DATA_1 added = TcpPort(u"IP_10.0.0.9", u"10.0.0.9");
  EXPECT_EQ(Xcv("Standard TCP/IP Port", L"AddPort", &added, sizeof added), "status 0");
  // The same name as a port from SetUp(), in lower case, so it must count as already existing.
  const PORT_DATA_1 existing = TcpPort(u"ip_10.0.0.5", u"10.0.0.5");
  const DELETE_PORT_DATA_1 missing = TcpDelete(u"IP_10.9.9.9");
  const DELETE_PORT_DATA_1 used = TcpDelete(u"IP_10.0.0.5");
  // LPT1: exists and a printer uses it, but it belongs to Local Port. This monitor therefore
  // answers that the port is unknown, not that it is busy.
  const DELETE_PORT_DATA_1 notItsOwn = TcpDelete(u"LPT1:");
  // Each row spoils one thing. A size of 100 is smaller than the structure. Enumerate access is
  // enough to open the monitor but not to add a port, so the refusal arrives as a status and not
  // as a failed open.
  const struct {
    const wchar_t* command;
    const void* input;
    DWORD size;
    ACCESS_MASK access;
    std::string expected;
  } cases[] = {
      {L"AddPort", &existing, sizeof existing, SERVER_ACCESS_ADMINISTER,
       "status " + std::to_string(ERROR_ALREADY_EXISTS)},
      {L"AddPort", &added, 100, SERVER_ACCESS_ADMINISTER,
       "status " + std::to_string(ERROR_INVALID_PARAMETER)},
      {L"AddPort", &added, sizeof added, SERVER_ACCESS_ENUMERATE,
       "status " + std::to_string(ERROR_ACCESS_DENIED)},
      {L"DeletePort", &missing, sizeof missing, SERVER_ACCESS_ADMINISTER,
       "status " + std::to_string(ERROR_UNKNOWN_PORT)},
      {L"DeletePort", &used, sizeof used, SERVER_ACCESS_ADMINISTER,
       "status " + std::to_string(ERROR_BUSY)},
      {L"DeletePort", &notItsOwn, sizeof notItsOwn, SERVER_ACCESS_ADMINISTER,
       "status " + std::to_string(ERROR_UNKNOWN_PORT)},
      {L"PortIsValid", &added, sizeof added, SERVER_ACCESS_ADMINISTER,
       "status " + std::to_string(ERROR_INVALID_PARAMETER)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Xcv("Standard TCP/IP Port", c.command, c.input, c.size, c.access), c.expected)
        << c.expected;
  // The whole list in order: the added port comes last, and the refused commands neither added nor
  // removed one.
  EXPECT_EQ(PortNames(), (std::vector<std::string>{"LPT1:/Local Port", "FILE:/Local Port",
                                                   "IP_10.0.0.5/Standard TCP/IP Port",
                                                   "IP_10.0.0.9/Standard TCP/IP Port"}));
  const DELETE_PORT_DATA_1 gone = TcpDelete(u"IP_10.0.0.9");
  EXPECT_EQ(Xcv("Standard TCP/IP Port", L"DeletePort", &gone, sizeof gone), "status 0");
  EXPECT_EQ(PortNames().size(), 3u);
  // This monitor has no "xcv" entry, so the open fails and the command is never sent.
  EXPECT_EQ(Xcv("Corvane Port Monitor", L"AddPort", &added, sizeof added),
            "open failed " + std::to_string(ERROR_INVALID_PRINTER_NAME));
}

TEST_F(SpoolerTest, TheLocalPortMonitorTakesThePortNameAsText) {
  const std::u16string name = u"C:\\out.prn";
  // Bytes with the terminator included: 10 characters and the null make 22. The input is the bare
  // name, not a structure as for the TCP/IP monitor.
  const DWORD size = static_cast<DWORD>((name.size() + 1) * 2);
  EXPECT_EQ(Xcv("Local Port", L"AddPort", name.c_str(), size), "status 0");
  // Repeating each command shows that the first one took effect: the port now exists, and after
  // the deletion it is unknown.
  EXPECT_EQ(Xcv("Local Port", L"AddPort", name.c_str(), size),
            "status " + std::to_string(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(Xcv("Local Port", L"DeletePort", name.c_str(), size), "status 0");
  EXPECT_EQ(Xcv("Local Port", L"DeletePort", name.c_str(), size),
            "status " + std::to_string(ERROR_UNKNOWN_PORT));
}

TEST_F(SpoolerTest, PortsAndMonitorsAreRemovedOnlyWhenNoPrinterUsesThem) {
  EXPECT_FALSE(DeletePortA(nullptr, nullptr, const_cast<LPSTR>("LPT1:")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_FALSE(DeletePortA(nullptr, nullptr, const_cast<LPSTR>("LPT9:")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PORT));
  EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("Standard TCP/IP Port")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_MONITOR_IN_USE));
  EXPECT_FALSE(DeleteMonitorA(nullptr, nullptr, const_cast<LPSTR>("Nobody's Monitor")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINT_MONITOR));

  // The monitor's dialog makes the port the machine chose for it.
  ASSERT_TRUE(AddPortA(nullptr, nullptr, const_cast<LPSTR>("Corvane Port Monitor")));
  const auto dialogs = winsim::JournalEntries("AddPort");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]["port"], "CVN1:");
  // The dialog offers the same port each time, and CVN1: is there from the first run.
  EXPECT_FALSE(AddPortA(nullptr, nullptr, const_cast<LPSTR>("Corvane Port Monitor")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Local Port has no "dialogPort" in kMonitors, so there is no port for its dialog to make.
  EXPECT_FALSE(AddPortA(nullptr, nullptr, const_cast<LPSTR>("Local Port")));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANCELLED));
  ASSERT_TRUE(DeleteMonitorA(nullptr, const_cast<LPSTR>("Windows NT x86"),
                             const_cast<LPSTR>("Corvane Port Monitor")));
  // CVN1: went with its monitor, which leaves the three ports from SetUp().
  EXPECT_EQ(PortNames().size(), 3u);

  MONITOR_INFO_2A info{const_cast<LPSTR>("Corvane Port Monitor"), nullptr,
                       const_cast<LPSTR>("cvnmon.dll")};
  // The monitor was deleted above, so its name is free, but its DLL isn't on the machine yet.
  // Writing the file to system32 is all that changes before the next attempt succeeds.
  EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  machine_.WriteFile("C:\\WINDOWS\\system32\\cvnmon.dll", "monitor");
  EXPECT_TRUE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_FALSE(AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINT_MONITOR_ALREADY_INSTALLED));
}

TEST_F(SpoolerTest, ADescriptionThatNamesWhatIsMissingIsRefused) {
  // Each row names one thing that isn't there: a driver, a port, then a monitor. The reason is
  // matched as part of the message, so the wording around it may differ.
  const struct {
    json spooler;
    std::string reason;
  } cases[] = {
      {{{"printers", {{{"name", "P"}, {"driver", "Unknown"}, {"port", "LPT1:"}}}}},
       "the driver \"Unknown\" is not installed"},
      {{{"printers", {{{"name", "P"}, {"driver", "Generic Text"}, {"port", "COM7:"}}}}},
       "the port \"COM7:\" does not exist"},
      {{{"ports", {{{"name", "X:"}, {"monitor", "Gone Monitor"}}}}}, "installed monitor"},
  };
  for (const auto& c : cases) {
    std::string error;
    // Called directly rather than through the AddSpooler() helper, because the test needs the
    // false result and the message.
    EXPECT_FALSE(winsim::AddSpoolerItems(machine_.Root(), c.spooler, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A refused description leaves nothing behind: X: was not added.
  EXPECT_EQ(PortNames().size(), 3u);
}

}  // namespace
