#include <wx/string.h>

#include <windows.h>

#include "StdString.h"

// Through the ANSI code page of the simulated computer, never the process locale.
template <typename CT>
wxString CStdStr<CT>::ToWxString() const {
  std::wstring wide(this->size(), L'\0');
  if (!this->empty())
    MultiByteToWideChar(CP_ACP, 0, this->data(), static_cast<int>(this->size()), &wide[0],
                        static_cast<int>(wide.size()));
  return wxString(wide.c_str(), wide.size());
}

template wxString CStdStr<char>::ToWxString() const;
