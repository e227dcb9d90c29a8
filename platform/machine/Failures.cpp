#include "winsim/Failures.h"

#include "windows.h"
#include "winsim/Machine.h"

namespace winsim {

void FailNextCall(const std::string& function, unsigned errorCode) {
  Machine::Get().State("failures").Update([&](nlohmann::json& doc) {
    doc[function].push_back(errorCode);
    return true;
  });
}

bool TakeFailure(const std::string& function, unsigned* errorCode) {
  StateFile& state = Machine::Get().State("failures");
  // The common case (nothing queued) costs a stat and a lookup, not a lock and a write.
  if (!state.Read([&](const nlohmann::json& doc) { return doc.contains(function); })) return false;
  bool taken = false;
  state.Update([&](nlohmann::json& doc) {
    auto it = doc.find(function);
    if (it == doc.end() || !it->is_array() || it->empty()) return false;
    *errorCode = it->front().get<unsigned>();
    it->erase(it->begin());
    if (it->empty()) doc.erase(it);
    taken = true;
    return true;
  });
  return taken;
}

bool TakeInjectedFailure(const std::string& function) {
  unsigned code = 0;
  if (!TakeFailure(function, &code)) return false;
  SetLastError(code);
  return true;
}

}  // namespace winsim
