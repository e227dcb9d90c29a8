/*
 * Keeps one lazily filled state for the whole process, in two stages. The language and face names
 * are noted first, without creating a font; the wxFont objects follow when one is first requested.
 * Both stages then hold until Reset.
 */
#include "ControlFonts.h"

#include <memory>

#include <wx/font.h>
#include <wx/window.h>

#include "TextControls.h"
#include "common/NlsFile.h"

namespace {

constexpr int kPointSize = 10;
constexpr const char* kFixedFace = "Courier New";

struct FontState {
  bool noted = false;
  CStdString language;
  CStdString defaultFace;
  CStdString fixedFace;
  bool made = false;
  std::unique_ptr<wxFont> defaultFont;
  std::unique_ptr<wxFont> fixedFont;
};

FontState& State() {
  static FontState state;
  return state;
}

CStdString ResolvedText(const char* key) {
  const CStdString text = GetNlsString(key);
  return NlsFile::IsResolved(text) ? text : CStdString();
}

// A null result is kept as well, since made is set either way; creation is not tried again until
// Reset. The fixed font uses kFixedFace, not the noted fixedFace.
FontState& Made() {
  FontState& state = State();
  if (!state.made) {
    ControlFonts::Note();
    state.defaultFont.reset(CreateLanguageFont(state.language, state.defaultFace, kPointSize));
    state.fixedFont.reset(CreateLanguageFont(state.language, kFixedFace, kPointSize));
    state.made = true;
  }
  return state;
}

}  // namespace

void ControlFonts::Note() {
  FontState& state = State();
  if (state.noted) return;
  state.language = NlsFile::GetLanguage();
  state.defaultFace = ResolvedText("DefaultFont");
  state.fixedFace = ResolvedText("FixedFont");
  state.noted = true;
}

const CStdString& ControlFonts::DefaultFace() {
  Note();
  return State().defaultFace;
}

const CStdString& ControlFonts::FixedFace() {
  Note();
  return State().fixedFace;
}

const wxFont* ControlFonts::DefaultFont() {
  return Made().defaultFont.get();
}

const wxFont* ControlFonts::FixedFont() {
  return Made().fixedFont.get();
}

void ControlFonts::Apply(wxWindow* window, const wxFont* font) {
  if (window && font) window->SetOwnFont(*font);
}

// Destroys both fonts, so pointers obtained earlier from DefaultFont or FixedFont must not be used
// afterwards.
void ControlFonts::Reset() {
  FontState& state = State();
  state = FontState();
}
