// The GUI's two process-wide fonts: the default font of the controls and the fixed font of the
// masked edit boxes, with the face names the HTML views take from the language texts.
#pragma once

#include "common/StdString.h"

class wxFont;
class wxWindow;

class ControlFonts {
 public:
  // Takes the language and the face names ("DefaultFont", "FixedFont"; empty when the language
  // texts do not resolve them) once, when the first template is made; later calls keep them.
  static void Note();
  static const CStdString& DefaultFace();
  static const CStdString& FixedFace();
  // The fonts of the noted language at 10 points: the default face, and "Courier New" for the
  // fixed one. Made at their first use, since they need the display; null when the system has
  // no face for the language, and then the toolkit's font stays.
  static const wxFont* DefaultFont();
  static const wxFont* FixedFont();
  // Gives the window the font as its own (its children do not inherit it); nothing for null.
  static void Apply(wxWindow* window, const wxFont* font);
  // Forgets the fonts and their names, as at the start of the process.
  static void Reset();
};
