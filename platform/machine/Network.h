// The simulated network: the remote computers of the machine's state as other computers see
// them. A computer's facts may say "switchedOn": false (it resolves but never answers),
// "ipAddress" (else 192.168.1.<100 + its number>) and "users": {name: {"password", "admin"}},
// the accounts it knows. The local computer's address is its fact "ipAddress" (192.168.1.10).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace winsim::network {

struct Computer {
  int64_t id = 0;
  std::string name;  // as its folder and the state spell it
  nlohmann::json facts;
};

// A remote computer by name (without regard to case, leading backslashes ignored) or by its
// address; false when the network has none.
bool FindComputer(const std::string& nameOrAddress, Computer* computer);
// The names of the remote computers, in the order they joined the network.
std::vector<std::string> ComputerNames();
bool IsSwitchedOn(const Computer& computer);
std::string AddressOf(const Computer& computer);
std::string LocalAddress();

// How long a call to a computer that does not answer waits before it gives up.
constexpr unsigned kNoAnswerMilliseconds = 20000;
// Spends that time on the machine's clock.
void WaitForNoAnswer();

}  // namespace winsim::network
