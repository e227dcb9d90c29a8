/*
 * Drives the winspool printing calls against a simulated machine that has one text printer, then
 * reads the queue back to see what they did. The fixture opens the printer before each test and
 * closes it afterwards, and both tests work through that one handle. A job takes shape in a fixed
 * order: StartDocPrinterA, then start, write and end for each page, then EndDocPrinter. One test
 * follows that path; the other makes the later calls with no document started.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "MachineFixture.h"
#include "PrintQueues.h"

namespace {

using namespace winsim::testing;

class PrintJobTest : public MachineFixture {
 protected:
  void SetUp() override {
    AddTextPrinter(machine_, "Notes");
    ASSERT_TRUE(OpenPrinterA(const_cast<LPSTR>("Notes"), &printer_, nullptr));
  }
  void TearDown() override { ClosePrinter(printer_); }

  std::vector<JOB_INFO_1A> Jobs() { return PrinterJobs("Notes", &buffer_); }

  HANDLE printer_ = nullptr;
  // JOB_INFO_1A records hold pointers to text, so the bytes behind them have to outlive Jobs().
  // Don't use older records after calling it again.
  std::vector<BYTE> buffer_;
};

TEST_F(PrintJobTest, ADocumentBecomesAQueuedJobWithItsPages) {
  DOC_INFO_1A document{const_cast<LPSTR>("Test page"), nullptr, nullptr};
  const DWORD id = StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&document));
  ASSERT_NE(id, 0u);
  std::vector<JOB_INFO_1A> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].JobId, id);
  EXPECT_EQ(jobs[0].Status, static_cast<DWORD>(JOB_STATUS_SPOOLING));
  EXPECT_STREQ(jobs[0].pDatatype, "RAW");

  // One document per handle at a time.
  EXPECT_EQ(StartDocPrinterA(printer_, 1, reinterpret_cast<LPBYTE>(&document)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));

  char data[] = "page one";
  DWORD written = 0;
  for (int page = 0; page < 2; ++page) {
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(WritePrinter(printer_, data, sizeof data, &written));
    // The count includes the terminating null: 9 bytes for "page one".
    EXPECT_EQ(written, sizeof data);
    ASSERT_TRUE(EndPagePrinter(printer_));
  }
  ASSERT_TRUE(EndDocPrinter(printer_));
  jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_STREQ(jobs[0].pDocument, "Test page");
  EXPECT_STREQ(jobs[0].pUserName, "Anna");
  EXPECT_EQ(jobs[0].TotalPages, 2u);
  EXPECT_EQ(jobs[0].Status, 0u);
}

TEST_F(PrintJobTest, WritingWithoutADocumentFails) {
  char data[] = "x";
  // Starts nonzero so that the check for 0 at the end proves the failed write reset it.
  DWORD written = 5;
  const struct {
    const char* call;
    std::function<BOOL()> run;
  } cases[] = {
      {"WritePrinter", [&] { return WritePrinter(printer_, data, 1, &written); }},
      {"StartPagePrinter", [&] { return StartPagePrinter(printer_); }},
      {"EndPagePrinter", [&] { return EndPagePrinter(printer_); }},
      {"EndDocPrinter", [&] { return EndDocPrinter(printer_); }},
  };
  for (const auto& c : cases) {
    // All rows expect the same error, so one left over from the row before would hide a call that
    // sets none.
    SetLastError(0);
    EXPECT_FALSE(c.run()) << c.call;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC)) << c.call;
  }
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(Jobs().empty());
}

}  // namespace
