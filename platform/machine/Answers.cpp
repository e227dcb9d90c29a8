#include "machine/Answers.h"

#include "machine/Database.h"
#include "winsim/MessageBoxes.h"
#include "winsim/Machine.h"
#include "winsim/Text.h"

namespace winsim {

std::optional<std::string> TakeScriptedAnswer(const std::string& text) {
  std::optional<std::string> answer;
  Database& db = Machine::Get().State();
  db.Write("TakeScriptedAnswer", [&] {
    Query queue(db, "SELECT id, answer, match FROM answers ORDER BY id");
    while (queue.Next()) {
      const std::string match = AnsiFromUtf8(queue.Text(2));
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

void QueueMessageBoxAnswer(const std::string& answer, const std::string& match) {
  Database& db = Machine::Get().State();
  db.Write("QueueMessageBoxAnswer", [&] {
    Query query(db, "INSERT INTO answers(answer, match) VALUES(?, ?)");
    query.Bind(Utf8FromAnsi(answer)).Bind(Utf8FromAnsi(match)).Run();
    return true;
  });
}

}  // namespace winsim
