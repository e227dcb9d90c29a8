/*
 * Keeps one table of controls keyed by window id, a list of buttons and the id that last took the
 * focus, all in a single shared state. Each public operation fetches that state and holds its
 * mutex until it returns. The helpers that pick an id or search by name take no lock themselves
 * and count on the caller's. A control is registered first and given its window afterwards; until
 * then lookups of it yield null.
 */
#include "WindowRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <wx/defs.h>
#include <wx/window.h>

namespace {

struct Entry {
  CStdString name;
  CStdString value;
  wxWindow* window = nullptr;
};

struct Registry {
  std::mutex lock;
  std::map<int, Entry> entries;
  int next = WindowRegistry::kFirstId;
  std::vector<wxWindow*> buttons;
  int lastFocused = -1;
};

// Built on the first call, which C++ makes safe even when two threads arrive together.
Registry& State() {
  static Registry registry;
  return registry;
}

// The next id, past the toolkit's own ids.
int TakeId(Registry& registry) {
  // With the toolkit's range at 4999 to 5999, the id after 4998 is 6000, and next is left at 6001.
  if (registry.next >= wxID_LOWEST && registry.next <= wxID_HIGHEST)
    registry.next = wxID_HIGHEST + 1;
  return registry.next++;
}

// The caller must hold the lock: the mutex is not recursive, so taking it here again would hang.
int FindId(Registry& registry, const CStdString& name) {
  for (const auto& [id, entry] : registry.entries)
    if (entry.name.EqualsNoCase(name.c_str())) return id;
  return -1;
}

}  // namespace

int WindowRegistry::Register(const CStdString& name) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  const int id = TakeId(registry);
  registry.entries[id].name = name;
  return id;
}

void WindowRegistry::Unregister(int id) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.entries.erase(id);
}

bool WindowRegistry::IsRegistered(int id) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.entries.count(id) > 0;
}

int WindowRegistry::GetId(const CStdString& name) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  return FindId(registry, name);
}

wxWindow* WindowRegistry::GetWindow(int id) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.entries.find(id);
  return found == registry.entries.end() ? nullptr : found->second.window;
}

wxWindow* WindowRegistry::GetWindowByName(const CStdString& name) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  auto found = registry.entries.find(FindId(registry, name));
  return found == registry.entries.end() ? nullptr : found->second.window;
}

CStdString WindowRegistry::GetName(int id) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  // The subscript inserts a missing id, and IsRegistered then answers true for it; ask
  // IsRegistered first where that matters.
  return registry.entries[id].name;
}

CStdString WindowRegistry::GetValue(int id) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  return registry.entries[id].value;
}

void WindowRegistry::SetValue(int id, const CStdString& value) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.entries[id].value = value;
}

void WindowRegistry::SetWindow(int id, wxWindow* window) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.entries[id].window = window;
}

void WindowRegistry::AddButton(wxWindow* button) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.buttons.push_back(button);
}

void WindowRegistry::RemoveButton(wxWindow* button) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Compares pointers only, so a button already being destroyed can be passed; an unknown one is
  // ignored.
  auto found = std::find(registry.buttons.begin(), registry.buttons.end(), button);
  if (found != registry.buttons.end()) registry.buttons.erase(found);
}

wxWindow* WindowRegistry::GetDefaultButton() {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  // IsShown looks at the button's own flag, so one inside a hidden panel still counts.
  for (wxWindow* button : registry.buttons)
    if (button->IsShown() && button->IsEnabled()) return button;
  return nullptr;
}

bool WindowRegistry::TakeFocus(int id) {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  // Focus going 101, 101, 102, 101 gives true, false, true, true.
  if (id == registry.lastFocused) return false;
  registry.lastFocused = id;
  return true;
}

void WindowRegistry::Reset() {
  Registry& registry = State();
  std::lock_guard<std::mutex> guard(registry.lock);
  registry.entries.clear();
  registry.buttons.clear();
  registry.next = kFirstId;
  // Ids restart, so a remembered 100 would swallow the first focus of the new control 100.
  registry.lastFocused = -1;
}
