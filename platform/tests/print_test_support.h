// A private CUPS scheduler for printing tests: its own folders, a Unix
// socket that CUPS_SERVER points at, and raw queues whose backend writes
// each job to a file. Started as this process's child and reaped.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "print/choose_printer.h"

namespace printtest {

struct Queue {
  std::string name;
  bool is_default = false;
  bool accepting = true;
};

struct Job {
  std::string title;
  std::string content_type;
  std::string data;
};

class PrivateCups {
 public:
  explicit PrivateCups(const std::vector<Queue>& queues);
  ~PrivateCups();
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  // Empty when the scheduler runs and answers on its socket.
  const std::string& error() const { return error_; }
  const std::string& socket() const { return socket_; }
  // The job the scheduler numbered `id` (1 for the first), once the backend
  // has written all of it; nothing after the time-out.
  std::optional<Job> wait_for_job(int id, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  // Jobs the backend has written so far.
  int jobs_written() const;
  // With ORVA_KEEP_PRINT_JOBS=<folder>, copies the jobs written so far
  // there, to look at (the destructor does too).
  void keep_jobs() const;
  // Ends the scheduler now (its socket stays pointed at).
  void stop();

 private:
  std::string dir_, socket_, out_, error_;
  pid_t pid_ = -1;
};

// Answers the print dialog in this process, as a user would, while it
// lives: picks `pick` (or keeps the printer it opened on), the resolution
// when given and the paper; records what the dialog was opened on.
struct FakeDialog {
  FakeDialog();
  ~FakeDialog();
  FakeDialog(const FakeDialog&) = delete;
  FakeDialog& operator=(const FakeDialog&) = delete;

  print::DialogResult result = print::DialogResult::Chosen;
  std::string pick;
  int dpi_x = 0, dpi_y = 0;
  print::Paper paper;
  std::chrono::milliseconds delay{0};  // the user takes this long to answer
  // What the last dialog listed and opened on, and how many were shown.
  std::vector<std::string> listed;
  std::string opened_on;
  int opened_dpi_x = 0;
  std::atomic<int> calls{0};
  std::atomic<int> open{0}, most_open{0};  // dialogs open at the same time
  std::mutex lock;  // dialogs may be open on two window threads at once
};

// A page of a PDF rendered by pdftoppm at dpi_x x dpi_y, cut to the
// rectangle (x, y, width, height) in those dots.
struct Raster {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const;  // 0xRRGGBB
  // Inked: some channel darker than half. The renderer blends a fraction
  // of a pixel across an image's edges; this keeps the edge where it is.
  bool inked(int x, int y) const;
  // The smallest rectangle holding every inked pixel: left, top, right,
  // bottom inclusive; all -1 when there is none.
  std::vector<int> ink_box(int x0, int y0, int x1, int y1) const;
};
// The image a page of the PDF carries, decoded from the file itself (Flate,
// PNG predictors): the printer's own dots, with no renderer in between.
std::optional<Raster> pdf_page_image(const std::string& pdf, int page);
std::optional<Raster> render_pdf_page(const std::string& pdf, int page, int dpi_x, int dpi_y, int x, int y,
                                      int width, int height);

}  // namespace printtest
