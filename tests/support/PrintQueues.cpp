#include "PrintQueues.h"

#include "WindowsSetup.h"

namespace winsim::testing {

void AddTextPrinter(TestMachine& machine, const std::string& name, const std::string& share) {
  nlohmann::json printer = {{"name", name}, {"driver", "Generic Text"}, {"port", "LPT1:"}};
  if (!share.empty()) printer["share"] = share;
  AddSpooler(machine, {{"monitors", {{{"name", "Local Port"}, {"dll", "localspl.dll"}}}},
                       {"ports", {{{"name", "LPT1:"}, {"monitor", "Local Port"}}}},
                       {"drivers",
                        {{{"name", "Generic Text"},
                          {"driverPath", "TEXT.DLL"},
                          {"dataFile", "TEXT.GPD"},
                          {"configFile", "TEXTUI.DLL"}}}},
                       {"printers", {printer}}});
}

std::vector<JOB_INFO_1A> PrinterJobs(const std::string& printer, std::vector<BYTE>* buffer) {
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(printer.c_str()), &handle, nullptr)) return {};
  DWORD needed = 0;
  DWORD count = 0;
  EnumJobsA(handle, 0, 100, 1, nullptr, 0, &needed, &count);
  buffer->assign(needed, 0);
  const bool listed =
      needed && EnumJobsA(handle, 0, 100, 1, buffer->data(), needed, &needed, &count);
  ClosePrinter(handle);
  if (!listed) return {};
  const auto* jobs = reinterpret_cast<const JOB_INFO_1A*>(buffer->data());
  return std::vector<JOB_INFO_1A>(jobs, jobs + count);
}

}  // namespace winsim::testing
