// PrintDlgA, printer DCs and print jobs against a private CUPS scheduler.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "print/pdf_writer.h"
#include "print_test_support.h"

using printtest::FakeDialog;
using printtest::PrivateCups;

namespace {

std::string device_name(HGLOBAL devnames) {
  auto* base = static_cast<const char*>(GlobalLock(devnames));
  std::string name = base + reinterpret_cast<const DEVNAMES*>(base)->wDeviceOffset;
  GlobalUnlock(devnames);
  return name;
}

DEVMODEA device_mode(HGLOBAL devmode) {
  DEVMODEA dm;
  memcpy(&dm, GlobalLock(devmode), sizeof dm);
  GlobalUnlock(devmode);
  return dm;
}

PRINTDLGA empty_record(DWORD flags) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.Flags = flags;
  return pd;
}

void free_record(PRINTDLGA& pd) {
  if (pd.hDC) DeleteDC(pd.hDC);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  pd = PRINTDLGA{};
}

// A locale that writes decimals with a comma, for the time of a test: the
// system's de_DE.UTF-8, or one made with localedef in a private folder
// (LOCPATH) where the system has none. ok() is false when neither works.
class CommaLocale {
 public:
  CommaLocale() {
    const char* was = setlocale(LC_ALL, nullptr);
    previous_ = was ? was : "C";
    if (!setlocale(LC_ALL, "de_DE.UTF-8")) {
      char folder[] = "/tmp/orva-locale-XXXXXX";
      if (mkdtemp(folder)) {
        folder_ = folder;
        const std::string make = "localedef -i de_DE -f UTF-8 '" + folder_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (system(make.c_str()) == 0) {
          setenv("LOCPATH", folder_.c_str(), 1);
          setlocale(LC_ALL, "de_DE.UTF-8");
        }
      }
    }
  }
  ~CommaLocale() {
    setlocale(LC_ALL, previous_.c_str());
    if (!folder_.empty()) {
      unsetenv("LOCPATH");
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  bool ok() const { return strcmp(localeconv()->decimal_point, ",") == 0; }

 private:
  std::string previous_, folder_;
};

// Each side of an ink box within one dot of where it should be (a reader may
// blend an image's far edges into the next dot).
bool within_one(const std::vector<int>& box, const std::vector<int>& expected) {
  if (box.size() != expected.size()) return false;
  for (size_t i = 0; i < box.size(); ++i)
    if (std::abs(box[i] - expected[i]) > 1) return false;
  return true;
}

#define START_CUPS(name, ...)                 \
  PrivateCups name(__VA_ARGS__);              \
  ASSERT_EQ(name.error(), "") << "no private scheduler"

}  // namespace

TEST(PrintDlg, ReturnDefaultGivesTheSchedulersDefaultPrinter) {
  START_CUPS(cups, {{"back"}, {"office", true}});
  PRINTDLGA pd = empty_record(PD_RETURNDEFAULT);
  ASSERT_TRUE(PrintDlgA(&pd));
  ASSERT_NE(pd.hDevNames, nullptr);
  ASSERT_NE(pd.hDevMode, nullptr);
  EXPECT_EQ(pd.hDC, nullptr) << "no DC was asked for";
  EXPECT_EQ(device_name(pd.hDevNames), "office");
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd.hDevNames));
  EXPECT_EQ(dn->wDefault & DN_DEFAULTPRN, DN_DEFAULTPRN);
  GlobalUnlock(pd.hDevNames);
  DEVMODEA dm = device_mode(pd.hDevMode);
  // A raw queue names no resolution or paper: 300 dpi on Letter.
  EXPECT_EQ(dm.dmPrintQuality, 300);
  EXPECT_EQ(dm.dmYResolution, 300);
  EXPECT_EQ(dm.dmPaperSize, DMPAPER_LETTER);
  EXPECT_EQ(dm.dmPaperWidth, 2159);
  EXPECT_EQ(dm.dmPaperLength, 2794);
  EXPECT_STREQ(reinterpret_cast<const char*>(dm.dmDeviceName), "office");

  // Handles already there would be lost: the call refuses them.
  pd.Flags = PD_RETURNDEFAULT;
  HGLOBAL kept = pd.hDevMode;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
  EXPECT_EQ(pd.hDevMode, kept);
  free_record(pd);
}

TEST(PrintDlg, ReturnDefaultFailsWithoutADefaultOrAScheduler) {
  {
    START_CUPS(cups, {{"back"}});
    PRINTDLGA pd = empty_record(PD_RETURNDEFAULT);
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_NODEFAULTPRN));
    EXPECT_EQ(pd.hDevMode, nullptr);
    EXPECT_EQ(pd.hDevNames, nullptr);
  }
  // The scheduler is gone; its socket is still the one named.
  PRINTDLGA pd = empty_record(PD_RETURNDEFAULT | PD_RETURNDC);
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(pd.hDC, nullptr);
  PRINTDLGA wrong_size = empty_record(PD_RETURNDEFAULT);
  wrong_size.lStructSize = 100;
  EXPECT_FALSE(PrintDlgA(&wrong_size));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST(PrintDlg, TheDialogListsPrintersOpensOnTheLastChoiceAndCancelKeepsIt) {
  START_CUPS(cups, {{"back"}, {"office", true}});
  PRINTDLGA pd = empty_record(PD_RETURNDC);
  FakeDialog dialog;
  dialog.pick = "back";
  dialog.dpi_x = 600;
  dialog.dpi_y = 300;
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(dialog.listed, (std::vector<std::string>{"back", "office"}));
  EXPECT_EQ(dialog.opened_on, "office") << "with nothing remembered the dialog opens on the default";
  ASSERT_NE(pd.hDC, nullptr);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSY), 300);
  DeleteDC(pd.hDC);
  pd.hDC = nullptr;

  dialog.pick.clear();
  dialog.dpi_x = dialog.dpi_y = 0;
  ASSERT_TRUE(PrintDlgA(&pd));
  EXPECT_EQ(dialog.opened_on, "back");
  EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 600) << "the remembered resolution carries over";
  DeleteDC(pd.hDC);
  pd.hDC = nullptr;

  dialog.result = print::DialogResult::Cancelled;
  HGLOBAL devmode = pd.hDevMode, devnames = pd.hDevNames;
  EXPECT_FALSE(PrintDlgA(&pd));
  EXPECT_EQ(CommDlgExtendedError(), 0u) << "a cancelled dialog is no error";
  EXPECT_EQ(pd.hDC, nullptr);
  EXPECT_EQ(pd.hDevMode, devmode);
  EXPECT_EQ(pd.hDevNames, devnames);
  EXPECT_EQ(device_name(pd.hDevNames), "back");
  free_record(pd);
}

TEST(PrinterDc, DeviceCapsDescribeThePaperAtTheChosenResolution) {
  START_CUPS(cups, {{"office", true}});
  FakeDialog dialog;
  dialog.dpi_x = 600;
  dialog.dpi_y = 300;
  // A4 with margins of 1/6 inch left and top, 1/4 inch right and bottom.
  dialog.paper = print::Paper{"iso_a4_210x297mm", 21000, 29700, 423, 423, 635, 635};
  PRINTDLGA pd = empty_record(PD_RETURNDC);
  ASSERT_TRUE(PrintDlgA(&pd));
  struct Cap {
    int index;
    int value;
  };
  const Cap caps[] = {
      // Whole dots: 21000 x 29700 hundredths of a millimetre are 4960.6 x 3507.8.
      {LOGPIXELSX, 600},       {LOGPIXELSY, 300},       {PHYSICALWIDTH, 4960},  {PHYSICALHEIGHT, 3507},
      {PHYSICALOFFSETX, 99},   {PHYSICALOFFSETY, 49},   {HORZRES, 4710},        {VERTRES, 3382},
      {TECHNOLOGY, DT_RASPRINTER}, {BITSPIXEL, 32},
  };
  for (const Cap& cap : caps) EXPECT_EQ(GetDeviceCaps(pd.hDC, cap.index), cap.value) << "index " << cap.index;
  int raster = GetDeviceCaps(pd.hDC, RASTERCAPS);
  EXPECT_EQ(raster & (RC_BITBLT | RC_STRETCHBLT), RC_BITBLT | RC_STRETCHBLT);
  // A screen DC is not a printer.
  HDC screen = CreateCompatibleDC(nullptr);
  EXPECT_EQ(StartDocA(screen, nullptr), SP_ERROR);
  DeleteDC(screen);
  free_record(pd);
}

TEST(PrintJob, PagesArriveAsOnePdfJobTitledByTheDocument) {
  START_CUPS(cups, {{"office", true}});
  FakeDialog dialog;
  dialog.dpi_x = 600;
  dialog.dpi_y = 300;
  PRINTDLGA pd = empty_record(PD_RETURNDC);
  ASSERT_TRUE(PrintDlgA(&pd));
  HDC dc = pd.hDC;

  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Stock (week 3)";
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT two_by_one_and_a_half = {600, 300, 600 + 1200, 300 + 450};  // 2" x 1.5" from (1", 1")
  FillRect(dc, &two_by_one_and_a_half, blue);
  DeleteObject(blue);
  TextOutA(dc, 60, 60, "Caption", 7);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(StartPage(dc), 0);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT corner = {0, 0, 60, 30};
  FillRect(dc, &corner, red);
  DeleteObject(red);
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);

  auto job = cups.wait_for_job(1);
  ASSERT_TRUE(job) << "no job reached the backend";
  EXPECT_EQ(job->title, "Stock (week 3)");
  EXPECT_EQ(job->content_type, "application/pdf");
  ASSERT_EQ(job->data.compare(0, 5, "%PDF-"), 0);
  EXPECT_NE(job->data.find("/MediaBox [0 0 612.0000 792.0000]"), std::string::npos) << "Letter, in points";
  EXPECT_NE(job->data.find("/Count 2"), std::string::npos) << "two pages";

  // The page's own dots, decoded from the file (zlib checks its sum)...
  auto image = printtest::pdf_page_image(job->data, 1);
  ASSERT_TRUE(image) << "the page image does not decode";
  EXPECT_EQ(image->width, 5100);
  EXPECT_EQ(image->height, 3300);
  EXPECT_EQ(image->ink_box(400, 200, 1999, 999), (std::vector<int>{600, 300, 1799, 749}));
  // ...and as a PDF reader renders them.
  auto page1 = printtest::render_pdf_page(job->data, 1, 600, 300, 0, 0, 2000, 1000);
  ASSERT_TRUE(page1) << "pdftoppm could not read the job";
  EXPECT_EQ(page1->ink_box(400, 200, 1999, 999), (std::vector<int>{600, 300, 1799, 749}));
  EXPECT_EQ(page1->at(1000, 500), 0x0000FFu);
  auto caption = page1->ink_box(0, 0, 599, 299);
  EXPECT_GE(caption[0], 60) << "the caption is drawn from its point on";
  EXPECT_GE(caption[1], 60);
  // The default font is the screen's at the same size on paper: 16/96 inch.
  EXPECT_GT(caption[3] - caption[1], 20);
  EXPECT_LT(caption[3] - caption[1], 60);
  auto page2 = printtest::render_pdf_page(job->data, 2, 600, 300, 0, 0, 100, 100);
  ASSERT_TRUE(page2);
  EXPECT_EQ(page2->at(58, 28), 0xFF0000u);
  EXPECT_EQ(page2->ink_box(0, 0, 99, 99), (std::vector<int>{0, 0, 59, 29}));
  free_record(pd);
}

TEST(PrintJob, ARefusedOrUnreachablePrinterFailsCleanly) {
  START_CUPS(cups, {{"office", true}, {"closed", false, false}});
  FakeDialog dialog;
  PRINTDLGA office = empty_record(PD_RETURNDC);
  ASSERT_TRUE(PrintDlgA(&office));
  dialog.pick = "closed";
  PRINTDLGA closed = empty_record(PD_RETURNDC);
  ASSERT_TRUE(PrintDlgA(&closed));
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Windows BGI";

  EXPECT_EQ(StartDocA(closed.hDC, &doc), SP_ERROR) << "a printer that takes no jobs";
  DOCINFOA to_file = doc;
  to_file.lpszOutput = "/tmp/out.pdf";
  EXPECT_EQ(StartDocA(office.hDC, &to_file), SP_ERROR) << "printing to a file is not offered";
  EXPECT_EQ(StartPage(closed.hDC), SP_ERROR) << "no document was started";

  // An abandoned document sends nothing.
  ASSERT_GT(StartDocA(office.hDC, &doc), 0);
  ASSERT_GT(StartPage(office.hDC), 0);
  EXPECT_GT(AbortDoc(office.hDC), 0);
  EXPECT_EQ(EndDoc(office.hDC), SP_ERROR) << "the document is gone";

  // The scheduler goes away while the page is drawn.
  ASSERT_GT(StartDocA(office.hDC, &doc), 0);
  ASSERT_GT(StartPage(office.hDC), 0);
  cups.stop();
  EXPECT_EQ(EndDoc(office.hDC), SP_ERROR);
  EXPECT_EQ(StartDocA(office.hDC, &doc), SP_ERROR);
  EXPECT_EQ(cups.jobs_written(), 0);
  free_record(office);
  free_record(closed);
}

// Under a locale that writes "612,0000" the numbers of the page still use a
// point: a reader would otherwise see no page size and no picture.
TEST(PdfWriter, NumbersAreWrittenTheSameInAnyLocale) {
  CommaLocale comma;
  ASSERT_TRUE(comma.ok()) << "no comma-decimal locale could be set or made";
  char check[16];
  snprintf(check, sizeof check, "%.1f", 1.5);
  ASSERT_STREQ(check, "1,5") << "the locale is not in force";

  const int width = 4, height = 2;
  std::vector<uint8_t> black(static_cast<size_t>(width) * height * 4, 0);
  print::PdfWriter pdf;
  // Half an inch in from the corner, 0.05 inch wide: fractions of a point.
  ASSERT_TRUE(pdf.add_page({black.data(), width, height, width * 4}, 612, 792, 36.25, 36.5, 3.6, 1.8));
  const std::string file = pdf.finish("Locale");
  EXPECT_NE(file.find("/MediaBox [0 0 612.0000 792.0000]"), std::string::npos);
  EXPECT_NE(file.find("q 3.6000 0 0 1.8000 36.2500 753.7000 cm"), std::string::npos);
  auto page = printtest::render_pdf_page(file, 1, 72, 72, 0, 0, 100, 100);
  ASSERT_TRUE(page) << "pdftoppm could not read the file";
  EXPECT_TRUE(page->inked(37, 37)) << "the picture is missing from the page";
}

// A copied bitmap goes into the job as a picture of its own size, placed on
// the paper; text makes only its own part of the page a raster. Whatever was
// drawn later lies on top: text over a picture shows, a picture over text
// hides it.
TEST(PrintJob, PicturesKeepTheirSizeAndLaterDrawingLiesOnTop) {
  START_CUPS(cups, {{"office", true}});
  FakeDialog dialog;
  dialog.dpi_x = dialog.dpi_y = 600;
  PRINTDLGA pd = empty_record(PD_RETURNDC);
  ASSERT_TRUE(PrintDlgA(&pd));
  HDC dc = pd.hDC;
  auto two_by_two = [](COLORREF colour) {
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) SetPixelV(mem, x, y, colour);
    return std::tuple{mem, bitmap, old};
  };
  auto [red_dc, red, red_old] = two_by_two(RGB(255, 0, 0));
  auto [green_dc, green, green_old] = two_by_two(RGB(0, 255, 0));

  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "Pictures";
  ASSERT_GT(StartDocA(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(StretchBlt(dc, 600, 600, 600, 300, red_dc, 0, 0, 2, 2, SRCCOPY));
  TextOutA(dc, 650, 650, "Over", 4);  // over the red picture
  TextOutA(dc, 2000, 650, "Under", 5);
  ASSERT_TRUE(StretchBlt(dc, 1950, 600, 600, 300, green_dc, 0, 0, 2, 2, SRCCOPY));  // hides "Under"
  ASSERT_TRUE(SetPixelV(dc, 600, 1100, RGB(0, 0, 255)));  // a single dot is kept too
  EXPECT_EQ(GetPixel(dc, 2500, 880), RGB(0, 255, 0)) << "the page reads back as drawn";
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  for (auto [mem, bitmap, old] : {std::tuple{red_dc, red, red_old}, std::tuple{green_dc, green, green_old}}) {
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
  }

  auto job = cups.wait_for_job(1);
  ASSERT_TRUE(job) << "no job reached the backend";
  EXPECT_EQ(job->data.find("/Width 5100"), std::string::npos) << "no raster of the whole page";
  EXPECT_NE(job->data.find("/Width 2 /Height 2"), std::string::npos) << "the pictures at their own size";
  auto page = printtest::render_pdf_page(job->data, 1, 600, 600, 0, 0, 3000, 1200);
  ASSERT_TRUE(page) << "pdftoppm could not read the job";
  EXPECT_EQ(page->at(620, 880), 0xFF0000u);
  EXPECT_EQ(page->at(2500, 880), 0x00FF00u);
  const uint32_t dot = page->at(600, 1100);
  EXPECT_TRUE((dot & 0xFF) > 0xC0 && (dot >> 16) < 0xC0) << std::hex << dot << ": the blue dot is missing";
  auto dark = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += (page->at(x, y) & 0xC0C0C0) == 0;
    return n;
  };
  EXPECT_GT(dark(640, 640, 1190, 890), 100) << "the text drawn over the red picture";
  EXPECT_EQ(dark(1950, 600, 2549, 899), 0) << "the text the green picture covers";
  EXPECT_TRUE(within_one(page->ink_box(1900, 550, 2999, 1199), {1950, 600, 2549, 899}));
  free_record(pd);
}
