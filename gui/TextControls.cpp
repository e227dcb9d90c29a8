#include "TextControls.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include <windows.h>
#include <wx/fontenum.h>
#include <wx/strconv.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "StyleTranslation.h"
#include "WindowEvents.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"

namespace {

struct LanguageFont {
  const char* code;
  bool whole;  // the whole code, else its first two characters
  wxFontEncoding encoding;
  const char* charset;
};

// The first match wins.
const LanguageFont kLanguageFonts[] = {
    {"ja", false, wxFONTENCODING_CP932, "Shift-JIS"},
    {"zh_TW", true, wxFONTENCODING_CP950, "Windows-950"},
    {"zh_HK", true, wxFONTENCODING_CP950, "Windows-950"},
    {"zh", false, wxFONTENCODING_CP936, "Windows-936"},
    {"ko", false, wxFONTENCODING_CP949, "Windows-949"},
    {"th", false, wxFONTENCODING_CP874, "Windows-874"},
    {"ru", false, wxFONTENCODING_CP1251, "Windows-1251"},
    {"bg", false, wxFONTENCODING_CP1251, "Windows-1251"},
    {"pl", false, wxFONTENCODING_CP1250, "Windows-1250"},
    {"cs", false, wxFONTENCODING_CP1250, "Windows-1250"},
    {"hu", false, wxFONTENCODING_CP1250, "Windows-1250"},
    {"ro", false, wxFONTENCODING_CP1250, "Windows-1250"},
    {"sl", false, wxFONTENCODING_CP1250, "Windows-1250"},
    {"el", false, wxFONTENCODING_CP1253, "Windows-1253"},
    {"he", false, wxFONTENCODING_CP1255, "Windows-1255"},
    {"ar", false, wxFONTENCODING_CP1256, "windows-1256"},
    {"tr", false, wxFONTENCODING_CP1254, "windows-1254"},
};

const LanguageFont* findLanguageFont(const CStdString& language) {
  for (const LanguageFont& entry : kLanguageFonts) {
    const CStdString part = entry.whole ? language : language.Left(2);
    if (part.CompareNoCase(entry.code) == 0) return &entry;
  }
  return nullptr;
}

class FrontEndFontEnumerator : public wxFontEnumerator {
 public:
  bool OnFacename(const wxString& face) override {
    faces_.push_back(face);
    return true;
  }
  bool HasFace(const wxString& face) const {
    for (const wxString& known : faces_)
      if (known.CmpNoCase(face) == 0) return true;
    return false;
  }
  const std::vector<wxString>& Faces() const { return faces_; }

 private:
  std::vector<wxString> faces_;
};

bool isPlaceholder(char c) {
  return c == '#' || c == '7' || c == 'C' || c == 'N' || c == 'X' || c == 'a';
}

const char kIpMask[] = "###.###.###.###";
const char kBlankIp[] = "   .   .   .   ";

// Stored style bits of the edit box.
constexpr long kNumberOnly = 0x1;
constexpr long kReadOnly = 0x10;
constexpr int kDefaultMaxLength = 255;

}  // namespace

wxFontEncoding GetFontEncoding(const CStdString& language) {
  const LanguageFont* entry = findLanguageFont(language);
  return entry ? entry->encoding : wxFONTENCODING_DEFAULT;
}

wxString ShownText(const CStdString& text) {
  const wxFontEncoding encoding = GetFontEncoding(NlsFile::GetLanguage());
  if (encoding == wxFONTENCODING_DEFAULT || text.empty()) return text.ToWxString();
  const wxCSConv codePage(encoding);
  // Read to its NUL: the toolkit's conversion of a text of a given length through such a code
  // page drops its last character.
  const wxString shown(text.c_str(), codePage);
  // A byte the code page lacks would drop the whole text.
  return shown.empty() ? text.ToWxString() : shown;
}

CStdString PlainLines(const CStdString& text) {
  CStdString lines = text;
  for (const char* tag : {"<br>", "<BR>", "<br/>", "<BR/>", "<br />", "<BR />"})
    lines.Replace(tag, "\n");
  return lines;
}

CStdString GetHtmlCharset(const CStdString& language) {
  const LanguageFont* entry = findLanguageFont(language);
  return entry ? entry->charset : "Windows-1252";
}

wxFont* CreateLanguageFont(const CStdString& language, const CStdString& face, int pointSize) {
  const wxFontEncoding encoding = GetFontEncoding(language);
  const wxString wanted = face.IsEmpty() ? wxString("Arial") : face.ToWxString();
  // The toolkit's faces are all Unicode faces that serve every encoding, and it lists none
  // under a single code page: every face is one for the language.
  FrontEndFontEnumerator faces;
  faces.EnumerateFacenames(wxFONTENCODING_SYSTEM, false);
  if (faces.Faces().empty()) return nullptr;
  const wxString chosen = faces.HasFace(wanted) ? wanted : faces.Faces().front();
  return new wxFont(pointSize, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                    chosen, encoding);
}

CStdString ColourToHtml(const wxColour& colour) {
  CStdString text;
  text.Format("\"#%02x%02x%02x\"", colour.Red(), colour.Green(), colour.Blue());
  return text;
}

CStdString MakeTextPage(const CStdString& charset, const wxColour& text, const wxColour& background,
                        const CStdString& imagePath, const CStdString& body) {
  CStdString image;
  if (!imagePath.IsEmpty()) image.Format("<img src=\"%s\">", imagePath.c_str());
  CStdString page;
  page.Format(
      "<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=%s\"><body text=%s "
      "bgcolor=%s>%s%s</body></html>",
      charset.c_str(), ColourToHtml(text).c_str(), ColourToHtml(background).c_str(), image.c_str(),
      body.c_str());
  return page;
}

TextWindow::TextWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                       long style)
    : wxHtmlWindow(parent, id, position, size, style, "htmlWindow") {
  // Passed by in the toolkit's own focus chain too: a Tab typed before the last focus move has
  // reached the window is moved on by that chain, which would otherwise stop here.
  SetCanFocus(false);
}

void TextWindow::SetText(const CStdString& text, const CStdString& imagePath) {
  text_ = text;
  wxColour foreground;
  wxColour background;
  if (!IsEnabled()) foreground = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
  if (wxWindow* parent = GetParent()) {
    if (!foreground.IsOk()) foreground = parent->GetForegroundColour();
    background = parent->GetBackgroundColour();
  }
  if (!foreground.IsOk()) foreground = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
  if (!background.IsOk()) background = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  const CStdString language = NlsFile::GetLanguage();
  SetPage(ShownText(MakeTextPage(GetHtmlCharset(language), foreground, background, imagePath,
                                 IsRtlLanguage(language) ? WordsTogether(text) : text)));
}

CStdString WordsTogether(const CStdString& text) {
  // The HTML view sets the words of a line from the left, one after the other, whatever the
  // language; a line whose words are joined by no-break spaces is one piece that the toolkit's
  // text drawing orders right to left. Blanks inside tags stay.
  CStdString joined = text;
  bool inTag = false;
  for (char& c : joined) {
    if (c == '<')
      inTag = true;
    else if (c == '>')
      inTag = false;
    else if (c == ' ' && !inTag)
      c = '\xA0';
  }
  return joined;
}

void TextWindow::OnCellMouseHover(wxHtmlCell* cell, wxCoord, wxCoord) {
  if (cell && cell->GetLink()) {
    SetCursor(wxCursor(wxCURSOR_HAND));
    hover_ = true;
  } else if (hover_) {
    SetCursor(wxNullCursor);
    hover_ = false;
  }
}

void TextWindow::OnLinkClicked(const wxHtmlLinkInfo& link) {
  const CStdString target(link.GetHref().ToStdString());
  if (!target.IsEmpty())
    ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (wxWindow* parent = GetParent())
    wxQueueEvent(parent, new wxCommandEvent(EVT_LINK_CLICKED, GetId()));
}

StandardText::StandardText(wxWindow* parent, wxWindowID id, const CStdString& text,
                           const wxPoint& position, const wxSize& size, long style)
    : wxTextCtrl(parent, id, ShownText(PlainLines(text)), position, size,
                 TranslateStyle(StyleTarget::kText, static_cast<int>(style)), wxDefaultValidator,
                 "text") {
  // It stands in for a static text, which never takes the focus: neither the Tab walk (the
  // program's and the toolkit's own chain) nor a click stops in it, so no insertion caret stands
  // at the end of its text. The toolkit's text view takes clicks by itself, hence its own flag.
  using SetCanFocusFunction = void (*)(GtkWidget*, int);
  static const auto setCanFocus =
      reinterpret_cast<SetCanFocusFunction>(dlsym(RTLD_DEFAULT, "gtk_widget_set_can_focus"));
  SetCanFocus(false);
  if (setCanFocus && GetConnectWidget()) setCanFocus(GetConnectWidget(), 0);
}

EditMask::EditMask(const CStdString& mask) : mask_(mask) {
  if (mask_.CompareNoCase("IPADDRESS") == 0) mask_ = kIpMask;
  ipMode_ = mask_.CompareNoCase(kIpMask) == 0;
  blank_ = mask_;
  for (size_t i = 0; i < blank_.size(); ++i)
    if (isPlaceholder(blank_[i])) blank_[i] = ' ';
}

bool EditMask::TypeDigit(CStdString& text, int p, char digit, int& caret) const {
  // The text may be shorter than the mask (a value set from outside): a place past its end is
  // no place to write.
  const int textLength = static_cast<int>(text.size());
  if (p < 0 || p >= static_cast<int>(mask_.size()) || p >= textLength || mask_[p] != '#')
    return false;
  text[p] = digit;
  int q = p;
  while (q + 1 < textLength && q + 1 < static_cast<int>(blank_.size()) && blank_[q + 1] != ' ') ++q;
  if (q + 1 < static_cast<int>(mask_.size()) && mask_[q + 1] == ' ') ++q;
  if (ipMode_ && (q > p || q + 1 == textLength)) FixIpGroup(text, p);
  caret = q > p ? q + 1 : p + 1;
  return true;
}

void EditMask::Blank(CStdString& text, int p) const {
  if (p >= 0 && p < static_cast<int>(blank_.size()) && p < static_cast<int>(text.size()) &&
      blank_[p] == ' ')
    text[p] = ' ';
}

void EditMask::FixIpGroup(CStdString& text, int p) {
  const int last = p <= 3 ? 2 : p <= 7 ? 6 : p <= 11 ? 10 : 14;
  if (static_cast<int>(text.size()) <= last) return;
  CStdString group = text.Mid(last - 2, 3);
  if (group.Find(' ') < 0) {
    if (atoi(group.c_str()) >= 256) group = "255";
  } else {
    CStdString blanks;
    CStdString digits;
    for (char c : group) (c == ' ' ? blanks : digits) += c;
    group = blanks + digits;
  }
  for (int i = 0; i < 3; ++i) text[last - 2 + i] = group[i];
}

EditBox::EditBox(wxWindow* parent, wxWindowID id, const CStdString& text, const wxPoint& position,
                 const wxSize& size, long style, const CStdString& mask, int maxLength)
    : wxTextCtrl(parent, id, ShownText(PlainLines(text)), position, size,
                 TranslateStyle(StyleTarget::kText, static_cast<int>(style)), wxDefaultValidator,
                 "text"),
      mask_(mask),
      style_(style),
      numericOnly_((style & kNumberOnly) != 0) {
  if (!mask.IsEmpty()) SetMaskedValue(mask_.GetBlank());
  SetMaxLength(maxLength > 0 ? maxLength : kDefaultMaxLength);
  Bind(wxEVT_CHAR, &EditBox::OnChar, this);
}

void EditBox::SetMaskedValue(const CStdString& value) {
  if (value.CompareNoCase(kBlankIp) == 0 || value.CompareNoCase("Blank_IP") == 0) {
    ChangeValue(kBlankIp);
    return;
  }
  if (mask_.IsIpMode()) {
    int parts[4] = {0, 0, 0, 0};
    std::sscanf(value.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]);
    CStdString shown;
    shown.Format("%03d.%03d.%03d.%03d", parts[0], parts[1], parts[2], parts[3]);
    ChangeValue(shown.ToWxString());
    return;
  }
  ChangeValue(value.ToWxString());
  SetInsertionPointEnd();
}

CStdString EditBox::GetMaskedValue() const {
  const CStdString text(GetValue().ToStdString());
  if (mask_.IsIpMode()) return text;
  int parts[4];
  if (std::sscanf(text.c_str(), "%d.%d.%d.%d", &parts[0], &parts[1], &parts[2], &parts[3]) == 4) {
    CStdString address;
    address.Format("%d.%d.%d.%d", parts[0], parts[1], parts[2], parts[3]);
    return address;
  }
  return text;
}

bool EditBox::Enable(bool enable) {
  if (enable == enabled_) return false;
  SetForegroundColour(enable ? *wxBLACK : wxColour(128, 128, 128));
  SetBackgroundColour(enable ? *wxWHITE : wxColour(212, 208, 200));
  if (!(style_ & kReadOnly)) SetEditable(enable);
  enabled_ = enable;
  Refresh(true);
  return true;
}

void EditBox::fixGroup(int p) {
  CStdString text = GetMaskedValue();
  EditMask::FixIpGroup(text, p);
  ChangeValue(text.ToWxString());
}

void EditBox::OnChar(wxKeyEvent& event) {
  if (!enabled_) return;
  const int key = event.GetKeyCode();
  const CStdString& mask = mask_.GetMask();
  if (mask.IsEmpty()) {
    if (numericOnly_ && key >= 32 && key <= 126 && !(key >= '0' && key <= '9')) {
      wxBell();
      return;
    }
    event.Skip();
    return;
  }
  const int p = static_cast<int>(GetInsertionPoint());
  const int n = static_cast<int>(mask.size());
  const CStdString& blank = mask_.GetBlank();
  if (p >= n) {
    if (key == WXK_LEFT ||
        (key == WXK_BACK && p > 0 && p - 1 < static_cast<int>(blank.size()) && blank[p - 1] == ' '))
      event.Skip();
    return;
  }
  CStdString text(GetValue().ToStdString());
  if (key == WXK_RIGHT) {
    if (mask_.IsIpMode() && (p == 3 || p == 7 || p == 11)) fixGroup(p);
    event.Skip();
  } else if (key == WXK_LEFT) {
    if (mask_.IsIpMode() && (p == 4 || p == 8 || p == 12)) {
      fixGroup(p);
      SetInsertionPoint(p);
    }
    event.Skip();
  } else if (key == WXK_BACK) {
    if (p == 0) return;
    mask_.Blank(text, p - 1);
    ChangeValue(text.ToWxString());
    SetInsertionPoint(p - 1);
  } else if (key == WXK_DELETE) {
    mask_.Blank(text, p);
    ChangeValue(text.ToWxString());
    SetInsertionPoint(p);
  } else if (key >= '0' && key <= '9') {
    int caret = p;
    if (!mask_.TypeDigit(text, p, static_cast<char>(key), caret)) return;
    // A real change of the text: the window hears of it.
    SetValue(text.ToWxString());
    SetInsertionPoint(caret);
  }
}
