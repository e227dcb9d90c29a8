// The machine's environment variables: ExpandEnvironmentStringsA.
#include <cstring>
#include <string>

#include "windows.h"
#include "winsim/Failures.h"
#include "winsim/Machine.h"
#include "winsim/Paths.h"
#include "winsim/SystemFacts.h"
#include "winsim/Text.h"

namespace winsim {

bool EnvironmentVariable(const std::string& name, std::string* value) {
  const nlohmann::json& facts = Machine::Get().Facts();
  auto environment = facts.find("environment");
  if (environment == facts.end() || !environment->is_object()) return false;
  const std::string wanted = Utf8FromAnsi(name);
  for (auto it = environment->begin(); it != environment->end(); ++it) {
    if (SameNameNoCase(it.key(), wanted) && it->is_string()) {
      *value = AnsiFromUtf8(it->get<std::string>());
      return true;
    }
  }
  return false;
}

}  // namespace winsim

DWORD WINAPI ExpandEnvironmentStringsA(LPCSTR lpSrc, LPSTR lpDst, DWORD nSize) {
  if (!lpSrc || (nSize > 0 && !lpDst)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (winsim::TakeInjectedFailure("ExpandEnvironmentStringsA")) return 0;
  const std::string source = lpSrc;
  std::string result;
  size_t position = 0;
  while (position < source.size()) {
    const size_t open = source.find('%', position);
    const size_t close = open == std::string::npos ? open : source.find('%', open + 1);
    if (close == std::string::npos) {
      result.append(source, position, std::string::npos);
      break;
    }
    result.append(source, position, open - position);
    std::string value;
    if (close > open + 1 &&
        winsim::EnvironmentVariable(source.substr(open + 1, close - open - 1), &value)) {
      result += value;
      position = close + 1;
    } else {
      // Unknown: the text stays, and the closing "%" is looked at again as an opening one.
      result.append(source, open, close - open);
      position = close;
    }
  }
  const DWORD needed = static_cast<DWORD>(result.size() + 1);
  if (needed <= nSize) std::memcpy(lpDst, result.c_str(), needed);
  return needed;
}
