/*
 * Decides which button a message box returns, from a scripted answer, an installed presenter or
 * else the default button, and journals the box with its answer. The presenter is one pointer for
 * the whole process, read once per call, so the choice of answerer and the call itself work with
 * the same value.
 */
#include "winsim/MessageBoxes.h"

#include <atomic>

#include "machine/Answers.h"
#include "windows.h"
#include "winsim/Journal.h"
#include "winsim/Text.h"

namespace winsim {
namespace {

std::atomic<MessageBoxPresenter> g_presenter{nullptr};

// The row is the button set, the column the default position: MB_YESNO (4) with MB_DEFBUTTON2
// (0x100) gives kButtons[4][1], IDNO. Sets with fewer than three buttons repeat their last one.
int DefaultButton(unsigned type) {
  static const int kButtons[][3] = {{IDOK, IDOK, IDOK},           {IDOK, IDCANCEL, IDCANCEL},
                                    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
                                    {IDYES, IDNO, IDNO},          {IDRETRY, IDCANCEL, IDCANCEL}};
  const unsigned buttons = type & MB_TYPEMASK;
  const unsigned index = (type & MB_DEFMASK) >> 8;
  if (buttons > 5 || index > 2) return IDOK;
  return kButtons[buttons][index];
}

// The match is exact and in lower case; an unknown word falls back to the box's default button.
int IdOfAnswer(const std::string& answer, unsigned type) {
  static const struct {
    const char* word;
    int id;
  } kWords[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
  for (const auto& word : kWords)
    if (answer == word.word) return word.id;
  return DefaultButton(type);
}

}  // namespace

void SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  g_presenter = presenter;
}

}  // namespace winsim

int WINAPI MessageBoxA(HWND /*hWnd*/, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  using namespace winsim;
  const std::string text = lpText ? lpText : "";
  const std::string caption = lpCaption ? lpCaption : "Error";
  const MessageBoxPresenter presenter = g_presenter.load();
  const DialogAnswerer answerer = WhoAnswers(text, presenter != nullptr);
  int id = DefaultButton(uType);
  if (answerer.kind == DialogAnswerer::kScripted)
    id = IdOfAnswer(answerer.scripted, uType);
  else if (answerer.kind == DialogAnswerer::kPresenter)
    id = presenter(text, caption, uType);
  JournalAppend({{"call", "MessageBox"},
                 {"text", Utf8FromAnsi(text)},
                 {"caption", Utf8FromAnsi(caption)},
                 {"type", uType},
                 {"answer", id},
                 {"answered", answerer.How()}});
  return id;
}
