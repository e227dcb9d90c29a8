#include "MessageDialog.h"

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <windows.h>
#include <winsim/MessageBoxes.h>

#include "common/LanguageCodes.h"
#include "common/NlsFile.h"
#include "common/MainThreadQueue.h"
#include "TextControls.h"

namespace {

// The button's word in the program's language ("Yes", "No", "OK" or "Cancel" of its language
// texts); the toolkit's own label, in the host's language, only when the texts lack it.
wxMessageDialog::ButtonLabel LanguageLabel(const char* key, wxWindowID stock) {
  const CStdString word = GetNlsString(key);
  if (word.IsEmpty() || !NlsFile::IsResolved(word)) return wxMessageDialog::ButtonLabel(stock);
  return wxMessageDialog::ButtonLabel(ShownText(word));
}

}  // namespace

void LabelMessageButtons(wxMessageDialog& dialog, long style) {
  const auto yes = LanguageLabel("Yes", wxID_YES);
  const auto no = LanguageLabel("No", wxID_NO);
  const auto ok = LanguageLabel("OK", wxID_OK);
  const auto cancel = LanguageLabel("Cancel", wxID_CANCEL);
  if ((style & wxYES_NO) && (style & wxCANCEL))
    dialog.SetYesNoCancelLabels(yes, no, cancel);
  else if (style & wxYES_NO)
    dialog.SetYesNoLabels(yes, no);
  else if (style & wxCANCEL)
    dialog.SetOKCancelLabels(ok, cancel);
  else
    dialog.SetOKLabel(ok);
}

namespace {

// wxWidgets 2.x style bits, as the templates and the code store them.
constexpr long kOk = 0x4;
constexpr long kYesNo = 0xA;
constexpr long kCancel = 0x10;
constexpr long kNoDefault = 0x80;
constexpr long kIconExclamation = 0x100;
constexpr long kIconHand = 0x200;
constexpr long kIconQuestion = 0x400;
constexpr long kIconInformation = 0x800;
constexpr long kStayOnTop = 0x8000;

// A box of a language written right to left stands mirrored: its icon and buttons on the
// right, its text from the right. The toolkit's box builds its widgets when it is shown, in the
// direction new widgets take then; the toolkit's drawing library is loaded with it.
class MirroredBoxes {
 public:
  explicit MirroredBoxes(bool mirrored) {
    if (!mirrored || !setDefault() || !getDefault()) return;
    previous_ = getDefault()();
    setDefault()(kRightToLeft);
    active_ = true;
  }
  ~MirroredBoxes() {
    if (active_) setDefault()(previous_);
  }
  MirroredBoxes(const MirroredBoxes&) = delete;
  MirroredBoxes& operator=(const MirroredBoxes&) = delete;

 private:
  using SetDirection = void (*)(int);
  using GetDirection = int (*)();
  static constexpr int kRightToLeft = 2;  // GTK_TEXT_DIR_RTL
  static SetDirection setDefault() {
    static const auto function =
        reinterpret_cast<SetDirection>(dlsym(RTLD_DEFAULT, "gtk_widget_set_default_direction"));
    return function;
  }
  static GetDirection getDefault() {
    static const auto function =
        reinterpret_cast<GetDirection>(dlsym(RTLD_DEFAULT, "gtk_widget_get_default_direction"));
    return function;
  }
  int previous_ = 0;
  bool active_ = false;
};

// Windows puts Yes before No (and both before Cancel), and Tab goes along them in that order;
// the toolkit's box puts the affirmative button last. Its buttons are made when the box is
// shown: they are put in Windows' order by a high-priority idle call, which runs in the box's
// loop before anything is drawn and before any input is handled, Tab going by position.
class YesBeforeNo {
 public:
  explicit YesBeforeNo(wxMessageDialog& dialog) : dialog_(dialog) {
    if (!idleAdd() || !sourceRemove() || !buttonFor() || !parentOf() || !reorder()) return;
    source_ = idleAdd()(kHighPriority, &YesBeforeNo::Apply, this, nullptr);
  }
  ~YesBeforeNo() {
    if (source_ && !ran_) sourceRemove()(source_);
  }
  YesBeforeNo(const YesBeforeNo&) = delete;
  YesBeforeNo& operator=(const YesBeforeNo&) = delete;

 private:
  using SourceFunction = int (*)(void*);
  using IdleAdd = unsigned (*)(int, SourceFunction, void*, void (*)(void*));
  using SourceRemove = int (*)(unsigned);
  using ButtonFor = void* (*)(void*, int);
  using ParentOf = void* (*)(void*);
  using Reorder = void (*)(void*, void*, int);
  static constexpr int kHighPriority = -100;  // G_PRIORITY_HIGH
  static constexpr int kYes = -8;             // GTK_RESPONSE_YES
  static constexpr int kNo = -9;              // GTK_RESPONSE_NO

  static int Apply(void* data) {
    auto* self = static_cast<YesBeforeNo*>(data);
    self->ran_ = true;
    void* box = self->dialog_.GetHandle();
    void* yes = box ? buttonFor()(box, kYes) : nullptr;
    void* no = box ? buttonFor()(box, kNo) : nullptr;
    void* row = yes ? parentOf()(yes) : nullptr;
    if (row && no && parentOf()(no) == row) {
      reorder()(row, yes, 0);
      reorder()(row, no, 1);
    }
    return 0;  // G_SOURCE_REMOVE
  }
  template <class Function>
  static Function Find(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
  }
  static IdleAdd idleAdd() {
    static const auto function = Find<IdleAdd>("g_idle_add_full");
    return function;
  }
  static SourceRemove sourceRemove() {
    static const auto function = Find<SourceRemove>("g_source_remove");
    return function;
  }
  static ButtonFor buttonFor() {
    static const auto function = Find<ButtonFor>("gtk_dialog_get_widget_for_response");
    return function;
  }
  static ParentOf parentOf() {
    static const auto function = Find<ParentOf>("gtk_widget_get_parent");
    return function;
  }
  static Reorder reorder() {
    static const auto function = Find<Reorder>("gtk_box_reorder_child");
    return function;
  }

  wxMessageDialog& dialog_;
  unsigned source_ = 0;
  bool ran_ = false;
};

int PresentWithToolkit(const std::string& text, const std::string& caption, unsigned type) {
  // Only the main thread may show a window: another thread waits for its answer, or takes the
  // default answer once the main thread has stopped taking work.
  if (!wxThread::IsMain())
    return GetMainThreadQueue().Ask([=] { return PresentWithToolkit(text, caption, type); },
                                    (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK);
  long style = 0;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      style = wxOK | wxCANCEL;
      break;
    case MB_YESNO:
      style = wxYES_NO;
      break;
    case MB_YESNOCANCEL:
      style = wxYES_NO | wxCANCEL;
      break;
    default:
      style = wxOK;
      break;
  }
  if (type & MB_DEFBUTTON2) style |= wxNO_DEFAULT;
  switch (type & 0xF0) {
    case MB_ICONEXCLAMATION:
      style |= wxICON_EXCLAMATION;
      break;
    case MB_ICONHAND:
      style |= wxICON_ERROR;
      break;
    case MB_ICONINFORMATION:
      style |= wxICON_INFORMATION;
      break;
    case MB_ICONQUESTION:
      style |= wxICON_QUESTION;
      break;
    default:
      break;
  }
  wxMessageDialog dialog(nullptr, ShownText(text), ShownText(caption), style);
  LabelMessageButtons(dialog, style);
  const MirroredBoxes mirrored((type & MB_RTLREADING) != 0);
  const YesBeforeNo order(dialog);
  // As on Windows, the control that had the focus has it again once the box is answered: the
  // toolkit would leave the window without one, and the first button shown next would take it.
  const wxWeakRef<wxWindow> focused(wxWindow::FindFocus());
  const int pressed = dialog.ShowModal();
  if (focused && focused->IsShownOnScreen() && focused->IsEnabled()) focused->SetFocus();
  // A box without Cancel cannot be escaped: Escape and the close box give its "no" answer.
  switch (type & MB_TYPEMASK) {
    case MB_YESNO:
      return pressed == wxID_YES ? IDYES : IDNO;
    case MB_OK:
      return IDOK;
    default:
      break;
  }
  switch (pressed) {
    case wxID_OK:
      return IDOK;
    case wxID_YES:
      return IDYES;
    case wxID_NO:
      return IDNO;
    default:
      return IDCANCEL;
  }
}

}  // namespace

MessageDialog::MessageDialog(wxWindow* parent, const CStdString& message, const CStdString& caption,
                             long style, const wxPoint& position)
    : wxMessageDialog(parent, message.ToWxString(), caption.ToWxString(), wxOK, position),
      message_(message),
      caption_(caption),
      style_(style) {}

unsigned MessageDialog::BoxType(long style, bool hasOwner, bool rightToLeft) {
  unsigned type = MB_OK;
  if (style & kOk) {
    type = (style & kCancel) ? MB_OKCANCEL : MB_OK;
  } else if (style & kYesNo) {
    type = (style & kCancel) ? MB_YESNOCANCEL : MB_YESNO;
    if (style & kNoDefault) type |= MB_DEFBUTTON2;
  }
  if (style & kIconExclamation) {
    type |= MB_ICONEXCLAMATION;
  } else if (style & kIconHand) {
    type |= MB_ICONHAND;
  } else if (style & kIconInformation) {
    type |= MB_ICONINFORMATION;
  } else if (style & kIconQuestion) {
    type |= MB_ICONQUESTION;
  }
  if (style & kStayOnTop) type |= MB_TOPMOST;
  if (!hasOwner) type |= MB_TASKMODAL;
  if (rightToLeft) type |= MB_RTLREADING | MB_RIGHT;
  return type;
}

wxWindow* MessageDialog::FindOwner() {
  if (wxWindow* parent = GetParent()) return parent;
  // Windows are only looked at on the main thread; a box of another thread has no owner.
  if (!wxThread::IsMain() || !wxTheApp) return nullptr;
  wxWindow* candidate = wxGetActiveWindow();
  if (!candidate) candidate = wxTheApp->GetTopWindow();
  if (!candidate || candidate == this || !candidate->IsShown()) return nullptr;
  return candidate;
}

int MessageDialog::ShowModal() {
  // Before the first window exists, events already posted (a window's start-up work) go first.
  if (wxThread::IsMain() && wxTheApp && !wxTheApp->GetTopWindow()) {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
  }
  return Show(message_, caption_, style_, FindOwner() != nullptr);
}

int MessageDialog::Show(const CStdString& message, const CStdString& caption, long style,
                        bool hasOwner) {
  const unsigned type = BoxType(style, hasOwner, IsRtlLanguage(NlsFile::GetLanguage()));
  const int answer = MessageBoxA(nullptr, message.c_str(), caption.c_str(), type);
  switch (answer) {
    case IDOK:
      return wxID_OK;
    case IDYES:
      return wxID_YES;
    case IDNO:
      return wxID_NO;
    default:
      return wxID_CANCEL;
  }
}

void InstallMessageBoxPresenter() {
  winsim::SetMessageBoxPresenter(PresentWithToolkit);
}
