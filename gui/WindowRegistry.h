// The process-wide record of every control the templates create: its window id, name, window
// and current value (the GUI script's control variables).
//
// The main thread registers and changes entries; the progress channel's listener and the engine
// thread look windows up while the main thread waits or runs a modal window, so every operation
// takes one lock. Ids are handed out in order and never reused: name lookups and radio groups
// rely on registration order and consecutive ids. The toolkit's own ids (wxID_LOWEST to
// wxID_HIGHEST) are never handed out. Windows route the standard control events of an id when
// it is registered (IsRegistered), whatever its value.
#pragma once

#include "common/StdString.h"

class wxWindow;

class WindowRegistry {
 public:
  // The first id handed out.
  static constexpr int kFirstId = 100;

  // Adds {name, "", no window} under a new id and returns it.
  static int Register(const CStdString& name);
  static void Unregister(int id);
  static bool IsRegistered(int id);

  // The first id in id order whose name equals the name without regard to case; -1 when none.
  static int GetId(const CStdString& name);
  // Null for -1 or an id that is not registered.
  static wxWindow* GetWindow(int id);
  static wxWindow* GetWindowByName(const CStdString& name);

  // Reading or replacing one field; an id that is not registered gets an empty entry first.
  static CStdString GetName(int id);
  static CStdString GetValue(int id);
  static void SetValue(int id, const CStdString& value);
  static void SetWindow(int id, wxWindow* window);

  // The buttons in creation order (each button adds itself when made and removes itself when
  // destroyed); the default button is the first one that is shown and enabled, null when none.
  static void AddButton(wxWindow* button);
  static void RemoveButton(wxWindow* button);
  static wxWindow* GetDefaultButton();

  // Records the id of the control that took the focus; false when it is the one recorded
  // last, so a window hears of each change once.
  static bool TakeFocus(int id);

  // Forgets every entry and button and starts the ids again (tests).
  static void Reset();
};
