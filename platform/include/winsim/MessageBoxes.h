// Message boxes on the machine: every box MessageBoxA shows is journaled ("MessageBox", with its
// text, caption, type and answer), and a box can be answered in advance, so that tests and
// unattended runs never wait for a person.
//
// Answers are words: "ok", "cancel", "yes", "no", "abort", "retry", "ignore", or "default" for
// the box's default button. The machine's table "answers" holds a queue of (answer: word,
// match: text the message must contain, empty for any); the first matching entry answers and is
// removed. A machine whose facts say "unattended": true answers every other
// box with its default button. Otherwise the presenter that the GUI installed shows the box.
//
// The shell's folder browser (SHBrowseForFolderA, win_shell.h) takes its answers from the same
// queue, matched against its title: the name of the item chosen, or "cancel"; it has a presenter
// of its own (winsim/FolderBrowser.h).
#pragma once

#include <string>

namespace winsim {

// Shows a real box and returns the button's id (IDOK ...).
using MessageBoxPresenter = int (*)(const std::string& text, const std::string& caption,
                                    unsigned type);
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

void QueueMessageBoxAnswer(const std::string& answer, const std::string& match = "");

}  // namespace winsim
