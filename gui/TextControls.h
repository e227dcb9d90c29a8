// The text controls of the templates (the HTML view, the plain text and the masked edit box) and
// the fonts that follow the language.
#pragma once

#include <wx/font.h>
#include <wx/html/htmlwin.h>
#include <wx/textctrl.h>

#include "common/StdString.h"

// The font encoding and the HTML character set of a language code.
wxFontEncoding GetFontEncoding(const CStdString& language);
CStdString GetHtmlCharset(const CStdString& language);
// A text of the language files as the windows show it: its bytes are in the code page of the
// language it was written for (Hebrew in 1255), which need not be the computer's.
wxString ShownText(const CStdString& text);
// The text for a plain text control: the language files' HTML line breaks ("<br>") as lines.
CStdString PlainLines(const CStdString& text);
// The blanks between the words of an HTML text (not those inside its tags) as no-break spaces
// (0xA0 in the Windows code pages): each line is drawn in one piece, in the reading order of
// its language.
CStdString WordsTogether(const CStdString& text);
// A font of that size whose face exists for the language's encoding (the given face, "Arial"
// for none, else the first face found); null when the system has no face for the encoding.
wxFont* CreateLanguageFont(const CStdString& language, const CStdString& face, int pointSize);
// "#rrggbb" between double quotes.
CStdString ColourToHtml(const wxColour& colour);
// The page SetText shows.
CStdString MakeTextPage(const CStdString& charset, const wxColour& text, const wxColour& background,
                        const CStdString& imagePath, const CStdString& body);

class TextWindow : public wxHtmlWindow {
 public:
  TextWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
             long style);
  // Shows the text as a page in the language's character set, in the parent's colours.
  void SetText(const CStdString& text, const CStdString& imagePath);
  const CStdString& GetText() const { return text_; }
  // A text to read, as a static control: Tab passes it by.
  bool AcceptsFocusFromKeyboard() const override { return false; }

 protected:
  void OnCellMouseHover(wxHtmlCell* cell, wxCoord x, wxCoord y) override;
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;

 private:
  CStdString text_;
  bool hover_ = false;
};

class StandardText : public wxTextCtrl {
 public:
  StandardText(wxWindow* parent, wxWindowID id, const CStdString& text, const wxPoint& position,
               const wxSize& size, long style);

  bool AcceptsFocus() const override { return false; }
  bool AcceptsFocusFromKeyboard() const override { return false; }
};

// The typing rules of a masked box, apart from the window: "#" places take digits, the other
// placeholders ("7", "C", "N", "X", "a") only make blank places, anything else is a literal.
class EditMask {
 public:
  explicit EditMask(const CStdString& mask);

  const CStdString& GetMask() const { return mask_; }
  const CStdString& GetBlank() const { return blank_; }
  bool IsIpMode() const { return ipMode_; }

  // Writes the digit at p of the text and answers the new insertion point; false (text
  // unchanged) when p is no digit place of both the mask and the text.
  bool TypeDigit(CStdString& text, int p, char digit, int& caret) const;
  // Blanks the place at p when the blank template has a blank there.
  void Blank(CStdString& text, int p) const;
  // Keeps the IP address group of position p right-aligned and at most 255.
  static void FixIpGroup(CStdString& text, int p);

 private:
  CStdString mask_;
  CStdString blank_;
  bool ipMode_ = false;
};

class EditBox : public wxTextCtrl {
 public:
  EditBox(wxWindow* parent, wxWindowID id, const CStdString& text, const wxPoint& position,
          const wxSize& size, long style, const CStdString& mask, int maxLength);

  virtual void SetMaskedValue(const CStdString& value);
  virtual CStdString GetMaskedValue() const;
  bool Enable(bool enable = true) override;
  bool IsIpMode() const { return mask_.IsIpMode(); }
  bool IsBoxEnabled() const { return enabled_; }

 private:
  void OnChar(wxKeyEvent& event);
  void fixGroup(int p);

  EditMask mask_;
  bool enabled_ = true;
  long style_;
  bool numericOnly_;
};
