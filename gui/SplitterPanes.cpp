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
