/*
 * Queues prepared answers to dialogs in the machine's database and decides who answers a dialog.
 * WhoAnswers tries the queue through TakeScriptedAnswer before it looks at the unattended fact or
 * the presenter, so asking it uses up a matching entry. Answers and match texts are ANSI for
 * callers and UTF-8 in the table, converted on the way in and out.
 */
#include "machine/Answers.h"

#include "machine/Database.h"
#include "winsim/MessageBoxes.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {

std::optional<std::string> TakeScriptedAnswer(const std::string& text) {
  std::optional<std::string> answer;
  Database& db = Machine::Get().State();
  // Lookup and delete share one Write, so another process cannot take the same entry between them.
  db.Write("TakeScriptedAnswer", [&] {
    Query queue(db, "SELECT id, answer, match FROM answers ORDER BY id");
    while (queue.Next()) {
      const std::string match = AnsiFromUtf8(queue.Text(2));
      // An entry passed over stays queued for a later dialog.
      if (!match.empty() && text.find(match) == std::string::npos) continue;
      answer = AnsiFromUtf8(queue.Text(1));
      Query take(db, "DELETE FROM answers WHERE id = ?");
      take.Bind(queue.Int(0)).Run();
      return true;
    }
    return false;
  });
  return answer;
}

const char* DialogAnswerer::How() const {
  switch (kind) {
    case kScripted:
      return "scripted";
    case kUnattended:
      return "unattended";
    case kPresenter:
      return "shown";
    case kNoDisplay:
      break;
  }
  return "no display";
}

DialogAnswerer WhoAnswers(const std::string& text, bool presenterInstalled) {
  if (std::optional<std::string> answer = TakeScriptedAnswer(text))
    return {DialogAnswerer::kScripted, *answer};
  if (Machine::Get().Fact<bool>("unattended", false)) return {DialogAnswerer::kUnattended, ""};
  return {presenterInstalled ? DialogAnswerer::kPresenter : DialogAnswerer::kNoDisplay, ""};
}

void QueueMessageBoxAnswer(const std::string& answer, const std::string& match) {
  Database& db = Machine::Get().State();
  db.Write("QueueMessageBoxAnswer", [&] {
    Query query(db, "INSERT INTO answers(answer, match) VALUES(?, ?)");
    query.Bind(Utf8FromAnsi(answer)).Bind(Utf8FromAnsi(match)).Run();
    return true;
  });
}

}  // namespace winsim
