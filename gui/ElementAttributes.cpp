/*
 * Turns the property children of a template element into typed values that are read back through
 * the getters. The order is Reset, then ParseProperty for each child, then the getters; what Reset
 * leaves alone carries over to the next element. ParseProperty picks a parser by keyword: numbers
 * come from comma lists, while style names, modes and image formats share one keyword map that the
 * constructor fills. Image and text properties also look for their file on disk. Few bad values
 * fail the element; others fall back, are ignored or are only logged.
 */
#include "ElementAttributes.h"

#include <cstdlib>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"
#include "common/SystemPath.h"
#include "common/TextFile.h"
#include "datamodel/ProductIni.h"

namespace {

const char kLogPrefix[] = "Parsing GUI elements: ";

// The dead band's limits are single-precision constants.
constexpr float kDeadBandLow = 0.95f;
constexpr float kDeadBandHigh = 1.05f;

int ToInt(const CStdString& text) {
  // Base 10 is fixed and reading stops at the first character that does not fit: "12px" gives 12,
  // "0x10" gives 0 and "abc" gives 0, with no error reported.
  return static_cast<int>(strtol(text.c_str(), nullptr, 10));
}

std::vector<CStdString> CommaList(const CStdString& value) {
  std::vector<CStdString> tokens;
  StringTokenizer(value, ',', StringTokenizer::kTrimFirst).Tokenize(tokens);
  return tokens;
}

bool IsTrue(const CStdString& value) {
  return value.EqualsNoCase("true");
}

// The fallback colour of each slot for a malformed value.
TemplateColour FallbackColour(int slot) {
  switch (slot) {
    case 0:
      return TemplateColour::Rgb(0, 0, 0);
    case 1:
      return TemplateColour::Rgb(255, 255, 255);
    case 2:
      return TemplateColour::System(kColourButtonFace);
    case 3:
      // Differs from the value Reset gives this slot: a malformed focus colour becomes the
      // highlight colour, while an element without the property keeps the dark shadow.
      return TemplateColour::System(kColourHighlight);
    case 4:
      return TemplateColour::System(kColourButtonShadow);
    default:
      return TemplateColour::System(kColourButtonHighlight);
  }
}

PathObject ConfigSubdirectory(const CStdString& name) {
  PathObject directory = ProductIni::GetConfigDirectory();
  directory.AppendDirectory(name);
  return directory;
}

}  // namespace

double GetDpiFactor() {
  // Stays 96, and so gives a factor of 1, when no desktop window or device context can be had.
  int dpi = 96;
  if (HWND desktop = GetDesktopWindow()) {
    if (HDC dc = GetWindowDC(desktop)) {
      dpi = GetDeviceCaps(dc, LOGPIXELSX);
      // A context from GetWindowDC has to be released with the same window, or it leaks on each
      // call.
      ReleaseDC(desktop, dc);
    }
  }
  // The divisor is a double to keep the fraction: 120 / 96.0 is 1.25, where integer division would
  // give 1.
  return dpi / 96.0;
}

bool ScalesOutsideDeadBand(double factor) {
  // The float limits widen to double as roughly 0.94999999 and 1.04999995, so a factor of exactly
  // 1.05 scales but one of exactly 0.95 does not. At 96 DPI the factor is 1 and nothing scales; at
  // 120 DPI it is 1.25 and scales.
  return factor <= kDeadBandLow || factor >= kDeadBandHigh;
}

bool FindExistingFile(PathObject& path, const std::vector<CStdString>& names) {
  for (const CStdString& name : names) {
    // Works on a copy, so the caller's path is unchanged when none of the names exists.
    PathObject candidate = path;
    candidate.SetFileName(name);
    if (FileOp::Exists(candidate)) {
      path = candidate;
      return true;
    }
  }
  return false;
}

bool ReadTextFileInto(const PathObject& path, CStdString& text) {
  if (!FileOp::Exists(path)) return false;
  TextFile file;
  if (!file.Open(path.GetFullPath(), TextFile::kRead, TextFile::kDetect)) return false;
  // Text already in the string stays in front, so a caller that wants the file alone clears it
  // first, as LoadTextFile does.
  for (CStdString line; file.ReadString(line);) text += line + "\n";
  return true;
}

ElementAttributes::ElementAttributes() : ElementAttributes(OSInfo().GetType()) {}

ElementAttributes::ElementAttributes(int osType) {
  // The other members hold their in-class defaults for now, such as position 0, 0 instead of
  // Reset's -1, -1, so Reset is needed before the first element too.
  initStyleTable(osType);
}

void ElementAttributes::Reset(bool mainWindow) {
  // The image type, image directory, image exceptions and list size are not reset: a value set by
  // one element stays until another property replaces it.
  for (CStdString& image : buttonImages_) image.clear();
  buttonTextX_ = buttonTextY_ = 0;
  for (int& side : focusRect_) side = 0;
  title_.clear();
  colours_[0] = TemplateColour::Rgb(0, 0, 0);
  colours_[1] = TemplateColour::Rgb(255, 255, 255);
  x_ = y_ = -1;
  width_ = height_ = -1;
  // -1 leaves the style to the default of the control's kind; a STYLE property replaces either
  // value completely.
  style_ = mainWindow ? kDefaultFrameStyle : -1;
  exStyle_ = 0;
  image_.clear();
  for (CStdString& caption : captions_) caption.clear();
  sash_ = 0;
  mode_ = -1;
  fileName_.clear();
  function_.clear();
  functionParameters_.clear();
  wildcard_.clear();
  forceHtml_ = false;
  mouseOverFocus_ = false;
  maxSize_ = 0;
  colours_[2] = TemplateColour::System(kColourButtonFace);
  colours_[3] = TemplateColour::System(kColour3dDarkShadow);
  colours_[4] = TemplateColour::System(kColourButtonShadow);
  colours_[5] = TemplateColour::System(kColourButtonHighlight);
  mask_.clear();
  focusDotOnly_ = false;
  skipHighlight_ = false;
}

bool ElementAttributes::ParseProperty(const CStdString& keyword, const CStdString& written) {
  const auto is = [&](const char* name) { return keyword.EqualsNoCase(name); };
  // POSITION returns before its value reaches ResolveText, and its result decides whether the
  // element fails.
  if (is("POSITION")) return ParsePosition(written);

  // Every other value is resolved once; the first group takes it as written.
  const CStdString value = ResolveText(written);
  if (is("BGCOLOR")) {
    ParseColour(0, written);
  } else if (is("FGCOLOR")) {
    ParseColour(1, written);
  } else if (is("SIZE")) {
    ParseSize(written);
  } else if (is("STYLE")) {
    ParseStyle(written);
  } else if (is("EXSTYLE")) {
    ParseExStyle(written);
  } else if (is("MODE")) {
    // The parser's result is dropped on purpose of the dispatcher's contract: an unknown mode
    // keeps the earlier one and does not fail the element.
    ParseMode(written);
  } else if (is("SASH")) {
    ParseSash(written);
  } else if (is("IMAGEDIR")) {
    imageDirectory_ = written;
  } else if (is("IMAGEEXCEPTION")) {
    imageExceptions_ = written;
  } else if (is("LISTSIZE")) {
    // Text that is not a number gives 0, so -1 still means that no LISTSIZE was seen.
    listSize_ = atoi(written.c_str());
  } else if (is("BUTTONTEXTPOSITION")) {
    ParseButtonTextPosition(written);
  } else if (is("BUTTONFOCUSRECT")) {
    ParseFocusRect(written);
  } else if (is("BUTTONCOLORFACE")) {
    ParseColour(2, written);
  } else if (is("BUTTONCOLORFOCUS")) {
    ParseColour(3, written);
  } else if (is("BUTTONCOLORSHADOW")) {
    ParseColour(4, written);
  } else if (is("BUTTONCOLOROUTLINE")) {
    ParseColour(5, written);
  } else if (is("BUTTONCOLORALL")) {
    // Overwrites the face, focus, shadow and outline colours, so a single BUTTONCOLOR property
    // takes effect only if it comes after this one.
    for (int slot = 2; slot <= 5; ++slot) ParseColour(slot, written);
  } else if (is("MOUSEOVERFOCUS")) {
    mouseOverFocus_ = IsTrue(written);
  } else if (is("FORCEHTML")) {
    forceHtml_ = IsTrue(written);
  } else if (is("MAXSIZE")) {
    ParseMaxSize(written);
  } else if (is("MASK")) {
    mask_ = written;
  } else if (is("FOCUSDOTONLY")) {
    focusDotOnly_ = IsTrue(written);
  } else if (is("SKIPHIGHLIGHT")) {
    skipHighlight_ = IsTrue(written);
  } else if (is("IMAGE")) {
    return LoadImage(value);
  } else if (is("BUTTONUPIMAGE")) {
    LoadButtonImage(0, value);
  } else if (is("BUTTONDOWNIMAGE")) {
    LoadButtonImage(1, value);
  } else if (is("BUTTONDISABLEDIMAGE")) {
    LoadButtonImage(2, value);
  } else if (is("BUTTONFOCUSIMAGE")) {
    LoadButtonImage(3, value);
  } else if (is("TEXTFILE")) {
    return LoadTextFile(value);
  } else if (is("TITLE")) {
    // Indexes run one ahead of the caption slots: CAPTIONCLICKED passes 3 and is stored in
    // captions_[2].
    SetCaptionText(0, value);
  } else if (is("CAPTION")) {
    SetCaptionText(1, value);
  } else if (is("CAPTIONCLICKED")) {
    SetCaptionText(3, value);
  } else if (is("CAPTIONSELECTED")) {
    SetCaptionText(2, value);
  } else if (is("CAPTIONSELECTEDCLICKED")) {
    SetCaptionText(4, value);
  } else if (is("CAPTIONDISABLED")) {
    SetCaptionText(5, value);
  } else if (is("FILENAME")) {
    fileName_ = value;
  } else if (is("FUNCTION")) {
    function_ = value;
  } else if (is("FUNCTIONPARMS")) {
    functionParameters_ = value;
  } else if (is("WILDCARD")) {
    // Resolved a second time, so text that came out of the first pass is itself resolved.
    wildcard_ = ResolveText(value);
  }
  // An unknown keyword matches no branch and also ends here, so it is ignored without failing the
  // element.
  return true;
}

bool ElementAttributes::ParsePosition(const CStdString& value) {
  const std::vector<CStdString> tokens = CommaList(value);
  // Checked before either coordinate is written, so a failure keeps the old position. Tokens after
  // the second are ignored.
  if (tokens.size() < 2) {
    GetDebugLog() << kLogPrefix << "Position property is not defined correctly." << std::endl;
    return false;
  }
  x_ = ToInt(tokens[0]);
  y_ = ToInt(tokens[1]);
  return true;
}

void ElementAttributes::ParseSize(const CStdString& value) {
  const std::vector<CStdString> tokens = CommaList(value);
  if (tokens.size() < 2) {
    // A malformed size means the toolkit's default size and, unlike a malformed position, is not
    // an error.
    width_ = height_ = -1;
    return;
  }
  width_ = ToInt(tokens[0]);
  height_ = ToInt(tokens[1]);
}

void ElementAttributes::ParseStyle(const CStdString& value) {
  // A value with no known name gives 0, which replaces the default marker -1.
  // "TE_MULTILINE|TE_READONLY" gives 0x20 | 0x10 = 0x30.
  style_ = keywordSum(value);
}

void ElementAttributes::ParseExStyle(const CStdString& value) {
  // The names are resolved here because the dispatcher passes the value as written; STYLE names
  // are not resolved at all.
  exStyle_ = keywordSum(ResolveText(value));
}

int ElementAttributes::keywordSum(const CStdString& value) const {
  int sum = 0;
  std::vector<CStdString> names;
  StringTokenizer(value, '|', StringTokenizer::kTrimFirst).Tokenize(names);
  for (const CStdString& name : names) {
    int bits = 0;
    // OR instead of addition keeps a name that is written twice from changing other bits.
    if (LookupKeyword(name, bits)) sum |= bits;  // unknown names add nothing
  }
  return sum;
}

bool ElementAttributes::ParseMode(const CStdString& value) {
  int mode = 0;
  // The whole value is one key, with no splitting at "|": "SPLIT_VERTICAL" gives 2.
  if (!LookupKeyword(value, mode)) return false;
  mode_ = mode;
  return true;
}

void ElementAttributes::ParseSash(const CStdString& value) {
  sash_ = ToInt(value);
  const double factor = GetDpiFactor();
  // The sash is stored already scaled, unlike position and size, so it must not be scaled again.
  // At 120 DPI, 101 becomes 126.25 and is cut to 126.
  if (ScalesOutsideDeadBand(factor)) sash_ = static_cast<int>(sash_ * factor);
}

void ElementAttributes::ParseMaxSize(const CStdString& value) {
  maxSize_ = ToInt(value);
}

void ElementAttributes::ParseButtonTextPosition(const CStdString& value) {
  const std::vector<CStdString> tokens = CommaList(value);
  if (tokens.size() < 2) {
    GetDebugLog() << kLogPrefix << "Button Text Position property is not defined correctly."
                  << std::endl;
    // Too few numbers leave the earlier position in place; the element goes on.
    return;
  }
  buttonTextX_ = ToInt(tokens[0]);
  buttonTextY_ = ToInt(tokens[1]);
}

void ElementAttributes::ParseFocusRect(const CStdString& value) {
  const std::vector<CStdString> tokens = CommaList(value);
  // All four numbers must be there before one is stored, so the rectangle is never half replaced.
  if (tokens.size() < 4) {
    GetDebugLog() << kLogPrefix << "Button Focus Rect property is not defined correctly."
                  << std::endl;
    return;
  }
  for (int side = 0; side < 4; ++side) focusRect_[side] = ToInt(tokens[static_cast<size_t>(side)]);
}

void ElementAttributes::ParseColour(int slot, const CStdString& value) {
  if (slot < 0 || slot > 5) return;
  const std::vector<CStdString> tokens = CommaList(value);
  if (tokens.size() < 3) {
    colours_[slot] = FallbackColour(slot);
    return;
  }
  const auto low8 = [](const CStdString& token) {
    // Only the low byte counts, so values wrap instead of being clamped: 256 becomes 0, 300
    // becomes 44 and -1 becomes 255.
    return static_cast<unsigned char>(ToInt(token) & 0xFF);
  };
  colours_[slot] = TemplateColour::Rgb(low8(tokens[0]), low8(tokens[1]), low8(tokens[2]));
}

bool ElementAttributes::imagePath(const CStdString& value, PathObject& path) {
  const int dot = value.ReverseFind('.');
  // A name without a dot is checked as BMP, but the file name itself gets no extension: "logo" is
  // looked for as "logo".
  CStdString extension = dot < 0 ? CStdString("BMP") : value.Mid(dot + 1);
  extension.MakeUpper();
  int type = 0;
  // The map decides which formats pass: "photo.jpg" finds JPG and type 17, while "photo.jpeg" is
  // refused because JPEG is no key.
  if (!LookupKeyword(extension, type)) {
    GetDebugLog() << kLogPrefix << "Image format not supported: " << extension
                  << "(Filename: " << value << ")" << std::endl;
    return false;
  }
  // Button images come through here as well, so the last accepted image of either sort sets the
  // type.
  imageType_ = type;
  path = ConfigSubdirectory("Image");
  path.SetFileName(value);
  return true;
}

bool ElementAttributes::LoadImage(const CStdString& value) {
  PathObject path;
  if (!imagePath(value, path)) return false;
  image_ = path.GetFullPath();
  if (FileOp::Exists(path)) return true;
  GetDebugLog() << kLogPrefix << "Image file not found: " << path.GetFullPath() << std::endl;
  // A missing file leaves no image behind, while an unsupported format returned earlier without
  // touching the previous one.
  image_.clear();
  return false;
}

void ElementAttributes::LoadButtonImage(int state, const CStdString& value) {
  if (state < 0 || state > 3) return;
  PathObject path;
  // An unsupported format is logged and the file is still looked for.
  if (!imagePath(value, path)) {
    // imagePath sets the path only on success, so it has to be built here after a refusal.
    path = ConfigSubdirectory("Image");
    path.SetFileName(value);
  }
  // A missing file is only logged, and the slot keeps what it held before.
  if (FileOp::Exists(path))
    buttonImages_[state] = path.GetFullPath();
  else
    GetDebugLog() << kLogPrefix << "Image file not found: " << path.GetFullPath() << std::endl;
}

bool ElementAttributes::LoadTextFile(const CStdString& value) {
  PathObject path(value);
  // A value with a directory is taken as it stands and skips the search; whether it exists is
  // checked when it is read.
  bool found = path.HasDirectory();
  if (!found) {
    const std::vector<CStdString> names{value};
    path = ProductIni::GetConfigDirectory();
    found = FindExistingFile(path, names);
    if (!found) {
      // The second place to look is the folder named after the current language, next to the
      // program directory.
      path = SystemPath(SystemPath::kProgramDirectory).GetParent();
      path.AppendDirectory(NlsFile::GetLanguage());
      found = FindExistingFile(path, names);
    }
  }
  if (found) {
    // ReadTextFileInto appends, so the caption is emptied first; if reading then fails, it stays
    // empty. CAPTION fills the same slot, so the later of the two properties wins.
    captions_[0].clear();
    if (ReadTextFileInto(path, captions_[0])) return true;
  }
  GetDebugLog() << kLogPrefix << "Text file not found"
                << ":" << value << std::endl;
  return false;
}

void ElementAttributes::SetCaptionText(int index, const CStdString& value) {
  if (index < 0 || index > 5) return;
  CStdString text = value;
  // Trimmed before resolving, so leading blanks that the resolved text brings along are kept.
  text.TrimLeft();
  text = ResolveText(text);
  if (index == 0)
    title_ = text;
  else
    captions_[index - 1] = text;
}

bool ElementAttributes::LookupKeyword(const CStdString& keyword, int& value) const {
  CStdString key = keyword;
  // Stored keys must be upper case, since a key added in lower case could not be found. A failed
  // lookup leaves the caller's value untouched.
  key.MakeUpper();
  auto found = keywords_.find(key);
  if (found == keywords_.end()) return false;
  value = found->second;
  return true;
}

void ElementAttributes::addKeyword(const CStdString& key, int value) {
  keywords_.emplace(key, value);  // the first value of a key stays
}

void ElementAttributes::initStyleTable(int osType) {
  const char* prefix = nullptr;
  if (osType >= OSInfo::kWindows95 && osType <= OSInfo::kWindowsME)
    prefix = "9X_";
  else if (osType == OSInfo::kWindows2000 || osType == OSInfo::kWindows2003 ||
           osType == OSInfo::kWindowsXP || osType == OSInfo::kWindowsVista)
    prefix = "XP2K_";
  else if (osType == OSInfo::kWindowsNT4)
    prefix = "NT_";
  // Only the running system's prefix is entered, so one value can name styles for several systems:
  // on Windows XP "9X_WS_EX_RIGHT|XP2K_WS_EX_RTLREADING" gives 0x2000, as the 9X_ name is unknown.
  // For another system type no prefixed name is known.
  if (prefix) {
    const CStdString group(prefix);
    addKeyword(group + "WS_EX_LEFTSCROLLBAR", 0x4000);
    addKeyword(group + "WS_EX_RTLREADING", 0x2000);
    addKeyword(group + "WS_EX_RIGHT", 0x1000);
    addKeyword(group + "WS_EX_LAYOUTRTL", 0x400000);
    addKeyword(group + "WS_EX_NOINHERITLAYOUT", 0x100000);
  }

  // The stored values are the older toolkit's; controls translate them where they are made.
  static const struct {
    const char* key;
    int value;
  } kNames[] = {
      {"DEFAULT_FRAME_STYLE", 0x20400E40},
      {"ICONIZE", 0x4000},
      {"TE_MULTILINE", 0x20},
      {"TE_READONLY", 0x10},
      {"TE_PASSWORD", 0x800},
      {"SIMPLE_BORDER", 0x2000000},
      {"GA_PROGRESSBAR", 0x10},
      {"GA_SMOOTH", 0x20},
      {"TE_NUMBER", 1},
      {"LC_LIST", 0x10},
      {"LC_REPORT", 0x20},
      {"LC_ICON", 0x4},
      {"LC_SMALL_ICON", 0x8},
      {"LC_ALIGN_LEFT", 0x80},
      {"LC_ALIGN_TOP", 0x40},
      {"LC_AUTOARRANGE", 0x100},
      {"LC_EDIT_LABELS", 0x400},
      {"LC_NO_HEADER", 0x800},
      {"LC_SINGLE_SEL", 0x2000},
      {"LC_SORT_ASCENDING", 0x4000},
      {"LC_SORT_DESCENDING", 0x8000},
      {"LC_HRULES", 0x2},
      {"LC_VRULES", 0x1},
      {"DOUBLE_BORDER", 0x10000000},
      {"SUNKEN_BORDER", 0x8000000},
      {"RAISED_BORDER", 0x4000000},
      {"STATIC_BORDER", 0x1000000},
      {"NO_BORDER", 0x200000},
      {"NO_3D", 0x800000},
      {"STAY_ONTOP", 0x8000},
      {"CAPTION", 0x20000000},
      {"SYSTEM_MENU", 0x800},
      {"MINIMIZE_BOX", 0x400},
      {"MAXIMIZE_BOX", 0x200},
      {"SPLIT_VERTICAL", 2},
      {"SPLIT_HORIZONTAL", 1},
      {"SP_3D", 0x300},
      {"SP_3DSASH", 0x100},
      {"SP_3DBORDER", 0x200},
      {"SP_FULLSASH", 0x400},
      {"SP_BORDER", 0x20},
      {"SP_NOBORDER", 0},
      {"SP_NOSASH", 0x10},
      {"SP_PERMIT_UNSPLIT", 0x40},
      {"SP_LIVE_UPDATE", 0x80},
      {"BMP", 1},
      {"JPG", 17},
      {"RB_GROUP", 0x4},
      {"CB_READONLY", 0x10},
      {"CB_SORT", 0x8},
      {"CB_DROPDOWN", 0x20},
      {"CB_SIMPLE", 0x4},
      {"TR_NO_BUTTONS", 0},
      {"TR_HAS_BUTTONS", 0x1},
      {"TR_NO_LINES", 0x4},
      {"TR_HIDE_ROOT", 0x800},
      {"TR_LINES_AT_ROOT", 0x8},
      {"TR_ROW_LINES", 0x400},
      {"TR_SINGLE", 0},
      {"TR_MULTIPLE", 0x20},
      {"HW_SCROLLBAR_AUTO", 0x4},
      {"HW_SCROLLBAR_NEVER", 0x2},
  };
  // Different names may share a number, as TE_READONLY, LC_LIST and CB_READONLY share 0x10, so a
  // sum has meaning only with its control's kind. DEFAULT_FRAME_STYLE must stay equal to
  // kDefaultFrameStyle, which Reset uses.
  for (const auto& entry : kNames) addKeyword(entry.key, entry.value);
}
