#include "SplitterPanes.h"

#include <wx/splitter.h>

#include "common/LanguageCodes.h"
#include "common/NlsFile.h"

bool IsSplitterMirrored(const wxSplitterWindow* splitter) {
  return IsRtlLanguage(NlsFile::GetLanguage()) && splitter->GetSplitMode() == wxSPLIT_VERTICAL;
}

wxWindow* GetSplitterFirstPane(const wxSplitterWindow* splitter, bool fallback) {
  if (!IsSplitterMirrored(splitter)) return splitter->GetWindow1();
  if (wxWindow* second = splitter->GetWindow2()) return second;
  return fallback ? splitter->GetWindow1() : nullptr;
}

wxWindow* GetSplitterSecondPane(const wxSplitterWindow* splitter) {
  return IsSplitterMirrored(splitter) ? splitter->GetWindow1() : splitter->GetWindow2();
}

SplitterPane SplitterPaneNamed(const CStdString& name) {
  if (name.CompareNoCase("left") == 0 || name.CompareNoCase("top") == 0)
    return SplitterPane::kFirst;
  if (name.CompareNoCase("right") == 0 || name.CompareNoCase("bottom") == 0)
    return SplitterPane::kSecond;
  return SplitterPane::kNone;
}

wxWindow* GetSplitterShownPane(const wxSplitterWindow* splitter, SplitterPane pane) {
  switch (pane) {
    case SplitterPane::kFirst:
      return GetSplitterFirstPane(splitter, true);
    case SplitterPane::kSecond:
      return splitter->IsSplit() ? GetSplitterSecondPane(splitter) : nullptr;
    case SplitterPane::kNone:
      break;
  }
  return nullptr;
}
