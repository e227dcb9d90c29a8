// The machine's queue of scripted answers (table "answers"): what a person would have answered
// a message box or a shell dialog, queued in advance by a test or an unattended run.
#pragma once

#include <optional>
#include <string>

namespace winsim {

// Takes the first entry whose match is empty or is contained in text (ANSI); its answer, or
// nothing when no entry matches.
std::optional<std::string> TakeScriptedAnswer(const std::string& text);

}  // namespace winsim
