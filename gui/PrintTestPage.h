// The one-page printout of the script's "PrintTestPage" action: a picture centred on the page,
// as large as it fits with a border of 50 picture pixels, sent to the chosen printer's queue.
#pragma once

#include <wx/print.h>

#include "common/StdString.h"

class PrintTestPage : public wxPrintout {
 public:
  PrintTestPage(const CStdString& title, const CStdString& imageFile);

  bool HasPage(int page) override;
  bool OnPrintPage(int page) override;
  void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;

 private:
  int pageCount_ = 1;
  CStdString imageFile_;
};

// Where a picture of w by h pixels lies on a page of pw by ph pixels: the user scale and the
// device origin.
struct TestPageLayout {
  double scale = 0;
  int originX = 0;
  int originY = 0;
};
TestPageLayout LayOutTestPage(int pageWidth, int pageHeight, int imageWidth, int imageHeight);

// The printer's answer, as the toolkit's printer reports it.
constexpr int kPrintDone = 0;          // wxPRINTER_NO_ERROR
constexpr int kPrintCancelled = 1;     // wxPRINTER_CANCELLED
constexpr int kPrintPrinterError = 2;  // wxPRINTER_ERROR

// Prints the picture on the printer as one job of its queue, on Letter paper for the locales
// that use it and A4 otherwise, at low quality.
int PrintImageTestPage(const CStdString& printer, const CStdString& imageFile);
// The page as the printer gets it, for a page of that size in pixels.
wxImage RenderTestPage(PrintTestPage& printout, int pageWidth, int pageHeight);
