#include "PrintTestPage.h"

#include <algorithm>
#include <vector>

#include <windows.h>
#include <wx/dcmemory.h>
#include <wx/stream.h>

#include "GuiElement.h"
#include "common/DebugLog.h"
#include "common/LanguageCodes.h"

namespace {

constexpr int kMargin = 50;
// Low print quality: dots per inch of the page sent to the printer.
constexpr int kLowQualityDpi = 150;
constexpr double kMillimetresPerInch = 25.4;

// The locales whose paper is Letter (215 by 279 millimetres).
const char* const kLetterLocales[] = {"en_US", "en_JM", "en_CA", "en_029", "en_TT", "fr_CA",
                                      "es_MX", "es_GT", "es_CR", "es_PA",  "es_DO", "es_VE",
                                      "es_CO", "es_AR", "es_CL", "es_UY",  "es_PY", "es_BO",
                                      "es_SV", "es_HN", "es_NI", "es_PR"};

wxSize PagePixels() {
  const CStdString locale = GetUserLocaleCode();
  const bool letter = std::any_of(std::begin(kLetterLocales), std::end(kLetterLocales),
                                  [&](const char* code) { return locale.EqualsNoCase(code); });
  const double width = letter ? 215 : 210;
  const double height = letter ? 279 : 297;
  return wxSize(static_cast<int>(width * kLowQualityDpi / kMillimetresPerInch),
                static_cast<int>(height * kLowQualityDpi / kMillimetresPerInch));
}

// The bytes of a picture saved into memory. A memory stream of the toolkit grows by each write
// (a row of the page), copying all it holds again where the allocator cannot grow in place; the
// vector's growth copies each byte a few times at most.
class ByteSink : public wxOutputStream {
 public:
  explicit ByteSink(std::vector<char>& bytes) : bytes_(bytes) {}

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    const char* data = static_cast<const char*>(buffer);
    bytes_.insert(bytes_.end(), data, data + size);
    return size;
  }
  wxFileOffset OnSysTell() const override { return static_cast<wxFileOffset>(bytes_.size()); }

 private:
  std::vector<char>& bytes_;
};

}  // namespace

PrintTestPage::PrintTestPage(const CStdString& title, const CStdString& imageFile)
    : wxPrintout(title.ToWxString()), imageFile_(imageFile) {}

bool PrintTestPage::HasPage(int page) {
  return page >= 1 && page <= pageCount_;
}

void PrintTestPage::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
  *minPage = 1;
  *maxPage = pageCount_;
  *pageFrom = 1;
  *pageTo = pageCount_;
}

TestPageLayout LayOutTestPage(int pageWidth, int pageHeight, int imageWidth, int imageHeight) {
  const int graphicWidth = imageWidth + 2 * kMargin;
  const int graphicHeight = imageHeight + 2 * kMargin;
  TestPageLayout layout;
  layout.scale = std::min(static_cast<double>(pageWidth) / graphicWidth,
                          static_cast<double>(pageHeight) / graphicHeight);
  layout.originX =
      static_cast<int>(kMargin * layout.scale + (pageWidth - graphicWidth * layout.scale) / 2);
  layout.originY =
      static_cast<int>(kMargin * layout.scale + (pageHeight - graphicHeight * layout.scale) / 2);
  return layout;
}

bool PrintTestPage::OnPrintPage(int /*page*/) {
  wxDC* context = GetDC();
  if (!context) {
    GetDebugLog() << "PrintOut::OnPrintPage: Invalid Printer" << std::endl;
    return false;
  }
  std::unique_ptr<wxImage> image = LoadPicture(imageFile_);
  const int width = image ? image->GetWidth() : 0;
  const int height = image ? image->GetHeight() : 0;
  int pageWidth = 0;
  int pageHeight = 0;
  context->GetSize(&pageWidth, &pageHeight);
  const TestPageLayout layout = LayOutTestPage(pageWidth, pageHeight, width, height);
  context->SetUserScale(layout.scale, layout.scale);
  context->SetDeviceOrigin(layout.originX, layout.originY);
  if (image) context->DrawBitmap(wxBitmap(*image), 0, 0, false);
  return true;
}

wxImage RenderTestPage(PrintTestPage& printout, int pageWidth, int pageHeight) {
  wxBitmap page(pageWidth, pageHeight, 24);
  {
    wxMemoryDC context(page);
    context.SetBackground(*wxWHITE_BRUSH);
    context.Clear();
    printout.SetDC(&context);
    printout.SetPageSizePixels(pageWidth, pageHeight);
    printout.OnPrintPage(1);
    printout.SetDC(nullptr);
  }
  return page.ConvertToImage();
}

int PrintImageTestPage(const CStdString& printer, const CStdString& imageFile) {
  HANDLE handle = nullptr;
  if (!OpenPrinterA(const_cast<LPSTR>(printer.c_str()), &handle, nullptr))
    return kPrintPrinterError;
  PrintTestPage printout(printer, imageFile);
  const wxSize size = PagePixels();
  const wxImage page = RenderTestPage(printout, size.GetWidth(), size.GetHeight());
  std::vector<char> bytes;
  ByteSink stream(bytes);
  page.SaveFile(stream, wxBITMAP_TYPE_BMP);

  const CStdString title = printer;
  DOC_INFO_1A document{const_cast<LPSTR>(title.c_str()), nullptr, const_cast<LPSTR>("RAW")};
  int result = kPrintPrinterError;
  if (StartDocPrinterA(handle, 1, reinterpret_cast<LPBYTE>(&document))) {
    DWORD written = 0;
    const bool sent =
        StartPagePrinter(handle) &&
        WritePrinter(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written) &&
        EndPagePrinter(handle);
    if (EndDocPrinter(handle) && sent) result = kPrintDone;
  }
  ClosePrinter(handle);
  return result;
}
