// The GUI script runner: loads the script, parses the section of a window or a control event
// into a queue of action lines, and runs the queue line by line, offering each line to the
// application's extension before its own actions. Main GUI thread only; runs nest when an action
// raises events whose sections run to completion inside it.
#pragma once

#include <memory>
#include <vector>

#include "common/StdString.h"

class BaseApp;
class ScriptBlock;
class ScriptExtension;
struct ScriptSection;
class wxWindow;

namespace ScriptControl {

// Nested "RunSection" runs beyond this depth stop the whole chain, as a "Break" would.
constexpr int kMaxSectionDepth = 64;

// A file name without directory is taken in the "config" folder beside the program's folder,
// an empty one is "main.cgf" there. False when the file is missing (the loaded script stays)
// or cannot be read.
bool Initialize(BaseApp* application, ScriptExtension* extension, const CStdString& fileName);

// Parses the section and queues the action lines its conditions choose; false when the section
// is missing or cannot be parsed.
bool parseSection(const CStdString& name);
bool runEventSection(const CStdString& window, const CStdString& control, const CStdString& event);
bool runInitSection(const CStdString& window);
bool runEnableControlsSection(const CStdString& window);

// Runs the queued lines on behalf of the window; false only when a "Break" stopped it.
bool RunScript(wxWindow* window);

// Puts the named window (made from the element of that name in the template "ROOT" when no
// window has the name) in the place of the target window: "ChangeWindow", "GoBack".
void ChangeWindow(wxWindow* window, const CStdString& name, const CStdString& target, bool capture);

// The extension's resolution; false (out text unchanged) without an extension.
bool resolveString(const CStdString& text, CStdString& resolved);
// The resolved text, empty when it does not resolve.
CStdString resolved(const CStdString& text);
// An action's keyword argument, without regard to case.
bool isKeyword(const CStdString& argument, const char* keyword);
// The extension's block for the section, else a plain block.
std::unique_ptr<ScriptBlock> createBlock(ScriptSection* section);
// Appends the queued lines to the vector and empties the queue.
void takeQueuedActions(std::vector<CStdString>& actions);

}  // namespace ScriptControl
