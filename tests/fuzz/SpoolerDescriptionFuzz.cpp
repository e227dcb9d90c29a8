// Descriptions of services (a JSON list) and spooler items (a JSON object) as the demo builder
// and the tests' machine builders hand them to the fuzz machine's database, all or nothing.
#include <nlohmann/json.hpp>

#include "FuzzMachine.h"
#include "winsim/Spooler.h"

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const nlohmann::json description = nlohmann::json::parse(data, data + size, nullptr, false);
  std::string error;
  if (description.is_array())
    winsim::AddServices(fuzz::Machine().Root(), description, &error);
  else
    winsim::AddSpoolerItems(fuzz::Machine().Root(), description, &error);
  return 0;
}
