// Services and the print spooler of a machine, described from outside (tests, the demo, tools).
// Each function works on the database of the machine in folder in one transaction, all or
// nothing; false, with the reason in *error, when a description is wrong or the write fails.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace winsim {

// Adds services (a list) to the service control manager of the machine, or of a computer of its
// network ("computer": its name; it must exist). A service:
//   {"name", "displayName" (default: the name), "type" (default 0x10, own process),
//    "startType" (default 3, on demand), "binaryPath", "dependencies": [names],
//    "description", "state": "running" or "stopped" (default),
//    "startMilliseconds", "stopMilliseconds": how long it stays pending on the machine's clock
//    (default 0; -1: it hangs there, its checkpoint standing still),
//    "startError", "stopError": a Windows error that StartService or a stop control answers
//    (default 0: none)}.
// A service of that name that exists already is replaced.
bool AddServices(const std::string& folder, const nlohmann::json& services, std::string* error);

// Adds to the machine's print spooler (local only; other computers' print servers are not
// simulated), in this order:
//   "monitors": [{"name", "dll", "environment" (default "Windows NT x86"),
//                 "xcv": the configuration interface its XcvData answers: "tcpip" (the
//                 Standard TCP/IP Port monitor's), "local" (the Local Port monitor's) or ""
//                 (none, default),
//                 "dialogPort": the port its AddPort dialog makes; "" (default): the user
//                 cancels it}]
//   "ports": [{"name", "monitor", "description" (default: the monitor's name),
//              "type" (default 3: read and write), "settings": {...} (the monitor's own)}]
//   "drivers": [{"name", "environment" (default "Windows NT x86"), "version" (default 3),
//                "driverPath", "dataFile", "configFile", "helpFile", "dependentFiles": [..],
//                "monitor", "defaultDataType", "previousNames": [..], "manufacturer",
//                "oemUrl", "hardwareId", "provider", "driverVersion"}]
//     A file given without a folder lies in the environment's driver directory under the
//     version's folder (...\spool\drivers\w32x86\3\NAME), as Windows reports it.
//   "printers": [{"name", "driver", "port" (or "ports": [..]), "share", "comment",
//                 "location", "attributes" (PRINTER_ATTRIBUTE_...; default 0x40, local),
//                 "paused", "controlError": a Windows error with which it refuses to pause
//                 or resume (default 0: none), "jobs": [{"document", "user",
//                 "status" (JOB_STATUS_...), "pages"}]}]
// A printer's driver and ports must exist, and a port's monitor.
bool AddSpoolerItems(const std::string& folder, const nlohmann::json& spooler, std::string* error);

}  // namespace winsim
