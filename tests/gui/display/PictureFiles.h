// Picture files as tests put them on the machine.
#pragma once

#include <string>

#include <wx/colour.h>
#include <wx/image.h>
#include <wx/mstream.h>

namespace winsim::testing {

// The bytes of a picture file of one colour, in the given format.
inline std::string PictureFile(int width, int height, const wxColour& colour,
                               wxBitmapType type = wxBITMAP_TYPE_BMP) {
  wxImage image(width, height);
  image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
  wxMemoryOutputStream stream;
  image.SaveFile(stream, type);
  std::string bytes(stream.GetSize(), '\0');
  stream.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace winsim::testing
