// The private scheduler and PDF rendering for printing tests.
#include "print_test_support.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace printtest {

namespace {

constexpr const char kCupsd[] = "/usr/sbin/cupsd";

// Writes each job as job-<id>.data (renamed into place once complete), with
// its title and format in job-<id>.info.
constexpr const char kBackend[] = R"(#!/bin/sh
if [ $# -eq 0 ]; then echo 'direct jobfile "Unknown" "Test job files"'; exit 0; fi
dir=${DEVICE_URI#jobfile:}
cat "${6:-/dev/stdin}" > "$dir/job-$1.tmp" || exit 1
printf '%s\n%s\n' "$3" "$CONTENT_TYPE" > "$dir/job-$1.info"
mv "$dir/job-$1.tmp" "$dir/job-$1.data"
)";

// Writes through a temporary stream that is flushed and closed at the end of the statement, so
// chmod acts on the finished file. Neither step reports failure. Callers pass 0600 for
// printers.conf and 0700 for the backend script.
void write_file(const fs::path& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path) << text;
  chmod(path.c_str(), mode);
}

// Reads the whole file as raw bytes. A missing file gives an empty string rather than an error, so
// the start-up message still reads cleanly when one of the two logs was never written.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Opens and closes a single stream connection to the Unix socket path, and returns true only if
// connect succeeds. A path longer than sun_path is cut short by snprintf.
bool socket_answers(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Builds a self-contained CUPS tree under a fresh temporary folder, writes the three config files,
// forks cupsd and waits for its socket to answer. Every failure stores a message in error_ and
// returns early. If cupsd started but never answered, pid_ stays set, so stop() in the destructor
// still ends it.
PrivateCups::PrivateCups(const std::vector<Queue>& queues) {
  char templ[] = "/tmp/orva-cups-XXXXXX";
  if (!mkdtemp(templ)) {
    error_ = "cannot make a folder for the scheduler";
    return;
  }
  dir_ = templ;
  chmod(dir_.c_str(), 0755);
  const fs::path d(dir_);
  for (const char* sub : {"conf", "bin/backend", "spool", "tmp", "cache", "state", "log", "out"})
    fs::create_directories(d / sub);
  // ServerBin becomes this folder, so the system's daemon and notifier helpers are linked in
  // beside the test's own backend directory.
  for (const char* sub : {"daemon", "notifier"}) fs::create_symlink(fs::path("/usr/lib/cups") / sub, d / "bin" / sub);
  // Owner-only: as root the scheduler then runs the backend as root, so it
  // can write into this folder.
  write_file(d / "bin/backend/jobfile", kBackend, 0700);
  // A Listen line naming a path makes cupsd serve a Unix domain socket. The same string later
  // becomes CUPS_SERVER.
  socket_ = dir_ + "/cupsd.sock";
  out_ = dir_ + "/out";

  // Browsing and the web interface are off. The root location allows all, and the default policy
  // denies nothing, so test clients submit jobs without authentication.
  write_file(d / "conf/cupsd.conf", "Listen " + socket_ +
                                        "\nBrowsing No\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
                                        "MaxJobs 0\nPreserveJobHistory No\n"
                                        "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                                        "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n");
  // Points every root, spool, temp, cache, state and log path at subfolders of dir_ created above.
  std::string files = "ServerRoot " + dir_ + "/conf\nServerBin " + dir_ + "/bin\nRequestRoot " + dir_ +
                      "/spool\nTempDir " + dir_ + "/tmp\nCacheDir " + dir_ + "/cache\nStateDir " + dir_ +
                      "/state\nAccessLog " + dir_ + "/log/access_log\nErrorLog " + dir_ +
                      "/log/error_log\nPageLog " + dir_ + "/log/page_log\n";
  write_file(d / "conf/cups-files.conf", files);
  std::string printers;
  // Each queue becomes one printers.conf entry whose device URI is jobfile:<out_>; the backend
  // strips the scheme to find its folder. For example, Queue{"lab", true, false} gives a
  // <DefaultPrinter lab> block with Accepting No, so submissions to it are refused.
  for (const Queue& q : queues) {
    const char* tag = q.is_default ? "DefaultPrinter" : "Printer";
    printers += std::string("<") + tag + " " + q.name + ">\nInfo " + q.name + "\nDeviceURI jobfile:" + out_ +
                "\nState Idle\nAccepting " + (q.accepting ? "Yes" : "No") + "\nShared No\n</" + tag + ">\n";
  }
  write_file(d / "conf/printers.conf", printers, 0600);

  if (access(kCupsd, X_OK) != 0) {
    error_ = std::string(kCupsd) + " is missing (package cups-daemon)";
    return;
  }
  pid_ = fork();
  if (pid_ == 0) {
    // The scheduler ends with this process, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // cupsd's own stdout and stderr go to log/cupsd.out, which the early-exit error message
    // quotes.
    int log = open((dir_ + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(log, 1);
    dup2(log, 2);
    std::string conf = dir_ + "/conf/cupsd.conf", files_conf = dir_ + "/conf/cups-files.conf";
    // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and waitpid and kill reach
    // it. If exec fails, status 127 shows up in the parent as an early exit.
    execl(kCupsd, "cupsd", "-f", "-c", conf.c_str(), "-s", files_conf.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) {
    error_ = "cannot start cupsd";
    return;
  }
  // Until the socket answers, or the scheduler gives up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Polls every 10 ms. A WNOHANG waitpid that returns pid_ has reaped an exited child, so pid_ is
  // cleared to keep stop() from signalling a reused pid.
  while (!socket_answers(socket_)) {
    int status;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      error_ = "cupsd ended at start: " + read_file(d / "log/cupsd.out") + read_file(d / "log/error_log");
      return;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      error_ = "cupsd did not answer on its socket within 15 s";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Every CUPS call of this process, on any thread, goes to this scheduler.
  setenv("CUPS_SERVER", socket_.c_str(), 1);
  // Clearing LPDEST and PRINTER lets the default destination come from this scheduler's
  // DefaultPrinter rather than from the caller's environment.
  unsetenv("LPDEST");
  unsetenv("PRINTER");
  cupsSetServer(socket_.c_str());
}

// pid_ <= 0 covers a never-started scheduler, a failed fork, a reaped child and an earlier stop,
// so a second call does nothing. Otherwise it sends SIGTERM and polls every 5 ms. After 5 s it
// sends SIGKILL and waits blocking so the child is reaped.
void PrivateCups::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  pid_ = -1;
}

void PrivateCups::keep_jobs() const {
  // The contents of out_ (job-<id>.data and .info) land directly in the named folder, replacing
  // files of the same name. Errors are ignored so keeping jobs never fails a test. An empty dir_
  // means mkdtemp failed and out_ was never set.
  if (const char* keep = getenv("ORVA_KEEP_PRINT_JOBS"); keep && !dir_.empty()) {
    std::error_code ignored;
    fs::create_directories(keep, ignored);
    fs::copy(out_, keep, fs::copy_options::overwrite_existing | fs::copy_options::recursive, ignored);
  }
}

PrivateCups::~PrivateCups() {
  // stop() runs first, so the scheduler is gone before the jobs are copied and the tree is
  // removed.
  stop();
  keep_jobs();
  if (!dir_.empty()) {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
}

// The backend creates the .data file only by renaming its finished .tmp, so its existence means
// the content is complete. The .info file is written before that rename, so it is present by then.
// Its first line is the job title (backend argument 3), its second the CONTENT_TYPE.
std::optional<Job> PrivateCups::wait_for_job(int id, std::chrono::milliseconds timeout) {
  const fs::path data = fs::path(out_) / ("job-" + std::to_string(id) + ".data");
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!fs::exists(data)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Job job;
  std::istringstream info(read_file(fs::path(out_) / ("job-" + std::to_string(id) + ".info")));
  std::getline(info, job.title);
  std::getline(info, job.content_type);
  job.data = read_file(data);
  return job;
}

// Counts only .data files, so a job still being copied as .tmp is not yet included. A missing
// folder gives 0 through the ignored error code.
int PrivateCups::jobs_written() const {
  int n = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(out_, ignored))
    if (entry.path().extension() == ".data") ++n;
  return n;
}

FakeDialog::FakeDialog() {
  // Dialogs may run on a window's thread while the test waits on its own.
  print::set_print_dialog_answer([this](const std::vector<std::string>& printers, print::PrinterSettings& s) {
    int now_open = ++open;
    // Raises most_open to now_open when it is larger. A failed compare_exchange_weak reloads most
    // and retries. With two overlapping dialogs, the first sets 1 and the second sets 2.
    for (int most = most_open; now_open > most && !most_open.compare_exchange_weak(most, now_open);) {
    }
    // The delay is spent while this dialog is still counted in open, so overlapping dialogs show
    // up in most_open.
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    --open;
    std::lock_guard<std::mutex> hold(lock);
    ++calls;
    listed = printers;
    opened_on = s.printer;
    opened_dpi_x = s.dpi_x;
    // Only a Chosen answer changes the settings. An empty pick keeps the opened printer, a zero
    // dpi keeps that axis, and paper is copied unconditionally.
    if (result == print::DialogResult::Chosen) {
      if (!pick.empty()) s.printer = pick;
      if (dpi_x) s.dpi_x = dpi_x;
      if (dpi_y) s.dpi_y = dpi_y;
      s.paper = paper;
    }
    return result;
  });
}

FakeDialog::~FakeDialog() { print::set_print_dialog_answer(nullptr); }

uint32_t Raster::at(int x, int y) const {
  // Pixels are three bytes each, row-major, with no row padding and no bounds check. For width 10,
  // pixel (2,1) starts at byte (1*10+2)*3 = 36.
  const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

bool Raster::inked(int x, int y) const {
  const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
  return p[0] < 128 || p[1] < 128 || p[2] < 128;
}

// Scans the inclusive rectangle top to bottom. The first inked pixel fixes top, and each later one
// moves bottom. Left and right take the minimum and maximum x. Inked pixels at (5,2) and (3,4)
// give {3,2,5,4}. The rectangle must lie inside the raster.
std::vector<int> Raster::ink_box(int x0, int y0, int x1, int y1) const {
  std::vector<int> box = {-1, -1, -1, -1};
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (inked(x, y)) {
        if (box[0] < 0 || x < box[0]) box[0] = x;
        if (box[1] < 0) box[1] = y;
        if (x > box[2]) box[2] = x;
        box[3] = y;
      }
  return box;
}

namespace {
// Parses the integer after the first occurrence of key followed by a space, so "/Width 640" gives
// 640. Returns -1 when the key is absent.
int dictionary_number(const std::string& dict, const std::string& key) {
  size_t at = dict.find(key + " ");
  return at == std::string::npos ? -1 : atoi(dict.c_str() + at + key.size() + 1);
}
}  // namespace

std::optional<Raster> pdf_page_image(const std::string& pdf, int page) {
  // The n-th image object of the file belongs to the n-th page.
  size_t at = 0;
  for (int n = 0; n < page; ++n) {
    at = pdf.find("/Subtype /Image", at + 1);
    if (at == std::string::npos) return std::nullopt;
  }
  const size_t dict_start = pdf.rfind("<<", at), stream = pdf.find("stream\n", at);
  if (dict_start == std::string::npos || stream == std::string::npos) return std::nullopt;
  const std::string dict = pdf.substr(dict_start, stream - dict_start);
  const int width = dictionary_number(dict, "/Width"), height = dictionary_number(dict, "/Height"),
            length = dictionary_number(dict, "/Length");
  // Only DeviceRGB data filtered with PNG predictors and a positive /Length are decoded; anything
  // else gives nullopt.
  if (width <= 0 || height <= 0 || length <= 0 || dict.find("/Predictor 15") == std::string::npos ||
      dict.find("/DeviceRGB") == std::string::npos)
    return std::nullopt;
  // Each filtered row is one filter-type byte followed by width*3 samples, so width 100 gives 301
  // bytes. The inflated size must equal row*height exactly.
  const size_t row = static_cast<size_t>(width) * 3 + 1;
  std::vector<uint8_t> filtered(row * height);
  uLongf size = filtered.size();
  // The compressed data begins right after the 7 bytes of "stream\n".
  if (uncompress(filtered.data(), &size, reinterpret_cast<const Bytef*>(pdf.data() + stream + 7), length) != Z_OK ||
      size != filtered.size())
    return std::nullopt;
  Raster r{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    const uint8_t* in = filtered.data() + y * row;
    uint8_t* out = r.rgb.data() + static_cast<size_t>(y) * width * 3;
    // The PNG filters predict from decoded bytes, so the row above is read from the
    // already-decoded output.
    const uint8_t* up = y > 0 ? out - static_cast<size_t>(width) * 3 : nullptr;
    for (size_t i = 0; i < row - 1; ++i) {
      // a is the same channel one pixel left, b the pixel above, c above-left, each 0 outside the
      // image. Filter 4 (Paeth) with a=10, b=20, c=15 gives p=15 and distances 5, 5, 0, so c wins.
      const int a = i >= 3 ? out[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
      int predicted;
      switch (in[0]) {
        case 0: predicted = 0; break;
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = abs(p - a), pb = abs(p - b), pc = abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: return std::nullopt;
      }
      // The uint8_t cast wraps the sum modulo 256, as the filters require.
      out[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
  }
  return r;
}

// Renders one page through pdftoppm at the given resolutions, cropped to (x, y, width, height) in
// output pixels. -singlefile names the output page.ppm without a page suffix. The temporary folder
// is removed on every path after mkdtemp. A failed command, or a file that is not 8-bit binary PPM
// with enough pixel bytes, gives nullopt.
std::optional<Raster> render_pdf_page(const std::string& pdf, int page, int dpi_x, int dpi_y, int x, int y,
                                      int width, int height) {
  char templ[] = "/tmp/orva-pdf-XXXXXX";
  if (!mkdtemp(templ)) return std::nullopt;
  const fs::path d(templ);
  write_file(d / "job.pdf", pdf);
  std::string cmd = "pdftoppm -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " -rx " +
                    std::to_string(dpi_x) + " -ry " + std::to_string(dpi_y) + " -x " + std::to_string(x) + " -y " +
                    std::to_string(y) + " -W " + std::to_string(width) + " -H " + std::to_string(height) +
                    " -singlefile '" + (d / "job.pdf").string() + "' '" + (d / "page").string() + "'";
  std::optional<Raster> raster;
  if (system(cmd.c_str()) == 0) {
    std::string ppm = read_file(d / "page.ppm");
    std::istringstream in(ppm);
    std::string magic;
    int w = 0, h = 0, maxval = 0;
    in >> magic >> w >> h >> maxval;
    // Skips the single whitespace byte after maxval, so tellg is where the pixels begin.
    in.get();
    size_t at = static_cast<size_t>(in.tellg());
    if (magic == "P6" && maxval == 255 && ppm.size() >= at + static_cast<size_t>(w) * h * 3) {
      raster = Raster{w, h, std::vector<uint8_t>(ppm.begin() + at, ppm.begin() + at + static_cast<size_t>(w) * h * 3)};
    }
  }
  std::error_code ignored;
  fs::remove_all(d, ignored);
  return raster;
}

}  // namespace printtest
