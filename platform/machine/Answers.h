// The machine's queue of scripted answers (table "answers"): what a person would have answered
// a message box or a shell dialog, queued in advance by a test or an unattended run.
#pragma once

#include <optional>
#include <string>

namespace winsim {

// Takes the first entry whose match is empty or is contained in text (ANSI); its answer, or
// nothing when no entry matches.
std::optional<std::string> TakeScriptedAnswer(const std::string& text);

// Who answers a dialog the machine shows, in this order: the first queued answer for its text,
// an unattended machine, the presenter the GUI installed, else nobody (no display to show it on).
struct DialogAnswerer {
  enum Kind { kScripted, kUnattended, kPresenter, kNoDisplay };
  Kind kind;
  std::string scripted;  // the queued answer, for kScripted
  // The word the journal records: "scripted", "unattended", "shown" or "no display".
  const char* How() const;
};
DialogAnswerer WhoAnswers(const std::string& text, bool presenterInstalled);

}  // namespace winsim
