#include "ControlTemplate.h"

#include <vector>

#include <wx/gauge.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/window.h>

#include "BrowseButtons.h"
#include "CheckControls.h"
#include "ControlFonts.h"
#include "ControlData.h"
#include "ElementAttributes.h"
#include "FocusHandler.h"
#include "ListControls.h"
#include "StyleTranslation.h"
#include "TextControls.h"
#include "Tree.h"
#include "WindowRegistry.h"
#include "WindowStyle.h"
#include "Windows.h"
#include "common/LanguageCodes.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"

namespace {

constexpr int kGaugeRange = 100;

// The default stored style of each kind the factory makes.
constexpr int kGaugeStyle = 0x2000020;
constexpr int kStaticBoxStyle = 0;
constexpr int kButtonStyle = 0x200000;
// The dialogs' stored styles: open a file and change to its folder; a new-folder button.
constexpr int kFileBrowseStyle = 0x41;
constexpr int kDirBrowseStyle = 0x80;
constexpr int kCheckStyle = 0x200000;
constexpr int kEditBoxStyle = 0;
constexpr int kRadioButtonStyle = 0;
constexpr int kWindowStyle = static_cast<int>(0xc0080000);
constexpr int kTabTraversal = 0x80000;
constexpr int kTextWindowStyle = 2;
constexpr int kStandardTextStyle = 0x200032;
// The thickest box that is drawn as a line.
constexpr int kLineThickness = 2;
// Buttons and lines at the root.
constexpr int kTreeStyle = 0x9;

bool HasControlClass(int kind) {
  switch (kind) {
    case kKindGauge:
    case kKindStaticBox:
    case kKindButton:
    case kKindComputerBrowse:
    case kKindDirBrowse:
    case kKindFileBrowse:
    case kKindPrinterBrowse:
    case kKindCheckBox:
    case kKindEditBox:
    case kKindRadioButton:
    case kKindWindow:
    case kKindStaticText:
    case kKindTree:
    case kKindComboBox:
    case kKindListBox:
    case kKindMenu:
    case kKindGrid:
    case kKindSplitter:
    case kKindImageListBox:
    case kKindAviWindow:
      return true;
    default:
      return false;
  }
}

// The plain text control stands in for the HTML view where the language needs it.
bool UsesStandardText(const ControlData* data) {
  const auto* text = dynamic_cast<const TextData*>(data);
  return text && !text->forceHtml && IsDbcsOrRtlLanguage(NlsFile::GetLanguage());
}

// The windows of a control that take the template's extended style: a push button's inner
// label; a check or radio control's label and the control itself; any other control itself.
std::vector<wxWindow*> StyledWindows(int kind, wxWindow* window) {
  if (kind == kKindButton) return {static_cast<ExtButton*>(window)->GetLabelWindow()};
  if (kind == kKindCheckBox || kind == kKindRadioButton)
    return {static_cast<CheckControl*>(window)->GetLabelWindow(), window};
  return {window};
}

// Whether the kind takes the right-to-left style: the pictures, grids, browse buttons,
// splitters and window panels keep their layout, only their place is mirrored.
bool TakesRtlStyle(int kind) {
  switch (kind) {
    case kKindButton:
    case kKindCheckBox:
    case kKindRadioButton:
    case kKindComboBox:
    case kKindEditBox:
    case kKindGauge:
    case kKindListBox:
    case kKindMenu:
    case kKindStaticBox:
    case kKindStaticText:
    case kKindTree:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ApplyExtendedStyle(wxWindow* window, int style) {
  if (!window || style == 0) return;
  if (style & kExStyleLayoutRtl) window->SetLayoutDirection(wxLayout_RightToLeft);
  window->Refresh();
}

void ApplyRtlLayout(wxWindow* window) {
  ApplyExtendedStyle(window, RtlExtendedStyle(OSInfo().GetType()));
}

void KeepOwnLayout(wxWindow* window) {
  const wxWindow* parent = window ? window->GetParent() : nullptr;
  if (parent && parent->GetLayoutDirection() == wxLayout_RightToLeft)
    window->SetLayoutDirection(wxLayout_LeftToRight);
}

wxColour ToWxColour(const TemplateColour& colour) {
  if (colour.system) return wxSystemSettings::GetColour(static_cast<wxSystemColour>(colour.index));
  return wxColour(colour.red, colour.green, colour.blue);
}

ControlTemplate::ControlTemplate() {
  ControlFonts::Note();
}

void ControlTemplate::SetGeometry(int positionX, int positionY, int sizeWidth, int sizeHeight) {
  const double factor = GetDpiFactor();
  const auto scale = [factor](int value) { return static_cast<int>(value * factor); };
  x = positionX;
  y = positionY;
  if (!(positionX == -1 && positionY == -1)) {
    x = scale(positionX);
    y = scale(positionY);
  }
  width = sizeWidth;
  height = sizeHeight;
  if (!(sizeWidth == -1 && sizeHeight == -1)) {
    width = scale(sizeWidth);
    height = scale(sizeHeight);
  }
}

wxWindow* ControlTemplate::CreateWindow(wxWindow* parent, BaseApp* application) const {
  if (kind == kKindNone || name.empty() || !HasControlClass(kind)) return nullptr;
  const bool rtl = IsRtlLanguage(NlsFile::GetLanguage());
  const int id = WindowRegistry::Register(name);
  const wxString initialText = data ? ShownText(data->GetText()) : wxString();
  const wxPoint position(x, y);
  const wxSize size(width, height);
  const auto styleOr = [this](int fallback) {
    return TranslateStyle(StyleTarget::kControl, style == -1 ? fallback : style);
  };

  wxWindow* window = nullptr;
  switch (kind) {
    case kKindGauge:
      window = new wxGauge(parent, id, kGaugeRange, position, size, styleOr(kGaugeStyle));
      break;
    case kKindStaticBox:
      // A box a line thin is drawn by Windows as its etched edge alone: a separator line. The
      // toolkit's box of that size would draw nothing.
      if (size.x > 0 && size.y > 0 && (size.y <= kLineThickness || size.x <= kLineThickness))
        window = new wxStaticLine(parent, id, position, size,
                                  size.y <= kLineThickness ? wxLI_HORIZONTAL : wxLI_VERTICAL);
      else
        window = new wxStaticBox(parent, id, initialText, position, size, styleOr(kStaticBoxStyle));
      break;
    case kKindButton:
      window = new ExtButton(parent, id, dynamic_cast<ButtonData*>(data), position, size,
                             styleOr(kButtonStyle));
      break;
    case kKindFileBrowse:
      // The template's style is the dialog's; the button makes its own.
      window = new FileBrowse(parent, id, dynamic_cast<BrowseButtonData*>(data), position, size,
                              GetNlsString("FileBrowse"), style == -1 ? kFileBrowseStyle : style);
      break;
    case kKindDirBrowse:
      window = new DirBrowse(parent, id, dynamic_cast<BrowseButtonData*>(data), position, size,
                             GetNlsString("DirBrowse"), style == -1 ? kDirBrowseStyle : style);
      break;
    case kKindPrinterBrowse:
    case kKindComputerBrowse:
      // The shell's chooser has no style to take.
      window = new SHBrowse(
          parent, id, dynamic_cast<BrowseButtonData*>(data), position, size,
          GetNlsString(kind == kKindPrinterBrowse ? "PrinterBrowse" : "ComputerBrowse"),
          kind == kKindPrinterBrowse ? SHBrowse::kPrinterMode : SHBrowse::kComputerMode);
      break;
    case kKindCheckBox:
      // The box starts cleared: its registry value is "false" before it reads it.
      WindowRegistry::SetValue(id, "false");
      window = new CheckBox(parent, id, ResolveText(data ? data->GetText() : CStdString()),
                            position, size, TranslateStyle(StyleTarget::kControl, kCheckStyle));
      break;
    case kKindRadioButton:
      window = new RadioButton(parent, id, ResolveText(data ? data->GetText() : CStdString()),
                               position, size, style == -1 ? kRadioButtonStyle : style);
      break;
    case kKindEditBox: {
      const CStdString value = data ? data->GetText() : CStdString();
      window = new EditBox(parent, id, value, position, size, style == -1 ? kEditBoxStyle : style,
                           text, data ? data->GetData() : 0);
      WindowRegistry::SetValue(id, value);
      break;
    }
    case kKindWindow: {
      const long windowStyle = TranslateStyle(StyleTarget::kControl,
                                              (style == -1 ? kWindowStyle : style) | kTabTraversal);
      auto* child = new ChildWindow(parent, data, application, position, size, windowStyle);
      child->SetId(id);
      window = child;
      break;
    }
    case kKindStaticText:
      if (UsesStandardText(data)) {
        window = new StandardText(parent, id, ResolveText(data->GetText()), position, size,
                                  kStandardTextStyle);
        window->SetBackgroundColour(parent->GetBackgroundColour());
      } else {
        auto* page = new TextWindow(parent, id, position, size,
                                    styleOr(kTextWindowStyle) | wxHW_SCROLLBAR_NEVER);
        page->SetFonts(ControlFonts::DefaultFace().ToWxString(),
                       ControlFonts::FixedFace().ToWxString());
        page->SetText(ResolveText(data ? data->GetText() : CStdString()), "");
        window = page;
      }
      break;
    case kKindTree:
      window = new Tree(parent, id, position, size, styleOr(kTreeStyle),
                        dynamic_cast<const TreeControlData*>(data));
      break;
    default:
      window = CreateListControl(kind, parent, id, data, position, size, style);
      break;
  }
  // A splitter without its data makes nothing; its name stays registered.
  if (!window) return nullptr;

  KeepOwnLayout(window);
  for (wxWindow* styled : StyledWindows(kind, window)) {
    ApplyExtendedStyle(styled, extendedStyle);
    if (rtl && extendedStyle == 0 && TakesRtlStyle(kind)) ApplyRtlLayout(styled);
  }
  if (kind == kKindButton) {
    // A plain button shows its caption in the HTML faces; the control keeps the toolkit's font.
    static_cast<ExtButton*>(window)->SetLabelFonts(ControlFonts::DefaultFace(),
                                                   ControlFonts::FixedFace());
  } else {
    const bool masked = kind == kKindEditBox && !text.IsEmpty();
    ControlFonts::Apply(window, masked ? ControlFonts::FixedFont() : ControlFonts::DefaultFont());
  }
  if (rtl && parent && kind != kKindWindow) {
    // Mirrored in the parent: the distance from the right edge becomes the distance from the
    // left.
    const wxRect rect = window->GetRect();
    window->Move(parent->GetClientSize().GetWidth() - rect.x - rect.width, rect.y);
  }
  AttachFocusHandler(window);
  WindowRegistry::SetWindow(id, window);
  return window;
}

const ControlTemplate* FindControlTemplate(const ControlTemplateList& list,
                                           const CStdString& name) {
  for (const ControlTemplate& control : list)
    if (control.name.EqualsNoCase(name.c_str())) return &control;
  return nullptr;
}

void CreateTemplateWindows(const ControlTemplateList& list, wxWindow* parent, BaseApp* application,
                           std::vector<wxWindow*>& windows) {
  windows.assign(list.size(), nullptr);
  for (size_t i = 0; i < list.size(); ++i) windows[i] = list[i].CreateWindow(parent, application);
}
