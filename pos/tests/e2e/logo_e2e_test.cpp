// The splash logo end to end: the built pos on the test X server shows the
// logo as the reviewed picture shows it, waits for a key pressed in the logo
// window (not on the console), ends at once when the window is closed from
// its frame, and starts straight with the menus where there is no display.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bgi_test_support.h"
#include "x11_access.h"

// The test's own environment, copied into the child's with or without its DISPLAY entries.
extern char** environ;

namespace {

// The logo window's title; every window lookup below matches on it together with pos's process id.
const char kTitle[] = "Orva Pharmacy Intro";
// Printed by the menus, so its absence shows pos has not got past the logo.
const char kMenuHeading[] = "=== ORVA PHARMACY SYSTEM ===";

// pos as a child process with its console on pipes, in a folder of its own.
class PosChild {
 public:
  // Builds the child's environment before fork, so the child only redirects and execs. With
  // with_display false every DISPLAY= entry is dropped, and pos starts with no display named.
  // mkdtemp fills in dir in place and the child chdirs there, so any file pos writes lands in
  // folder_.
  explicit PosChild(bool with_display) {
    char dir[] = "/tmp/pos-logo-XXXXXX";
    folder_ = mkdtemp(dir);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (with_display || std::strncmp(*e, "DISPLAY=", 8) != 0) env.push_back(*e);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    int in[2], out[2], err[2];
    // O_CLOEXEC keeps every pipe end out of the launched binary except the three that dup2
    // installs, which lose the flag. Without it the child would hold its own copies open, and the
    // readers would never see end of file.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) std::abort();
    const char* binary = POS_BINARY;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(folder_.c_str()) != 0) _exit(127);
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      char* argv[] = {const_cast<char*>(binary), nullptr};
      execve(binary, argv, envp.data());
      _exit(127);
    }
    // The parent closes the child's ends, so a read on out[0] or err[0] returns 0 once pos exits,
    // which ends the reader threads.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    stdin_ = in[1];
    // Each stream gets its own thread, so pos never blocks on a full pipe while the test waits on
    // the other stream.
    readers_.emplace_back([this, fd = out[0]] { drain(fd, out_); });
    readers_.emplace_back([this, fd = err[0]] { drain(fd, err_); });
  }
  pid_t pid() const { return pid_; }
  // A child not yet reaped is killed first, because the reader threads wait for its output to
  // close; stdin is closed before the joins for the same reason. The folder is removed last, and a
  // failure there is reported as a test failure.
  ~PosChild() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdin_ >= 0) close(stdin_);
    for (auto& t : readers_) t.join();
    std::string cmd = "rm -rf '" + folder_ + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "could not remove " << folder_;
  }

  void type(const std::string& text) { ASSERT_EQ(write(stdin_, text.data(), text.size()), ssize_t(text.size())); }
  void close_console() {
    close(stdin_);
    stdin_ = -1;
  }
  // Exit status, or -1 when pos is still running after the time-out.
  int wait_exit(std::chrono::milliseconds timeout) {
    // Polls every 20 ms with WNOHANG. A death by signal is reported as 128 plus the signal number,
    // so SIGKILL gives 137. A zero time-out makes no waitpid call and returns the status already
    // seen.
    auto end = std::chrono::steady_clock::now() + timeout;
    while (status_ < 0 && std::chrono::steady_clock::now() < end) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      else std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }
  // Copies under the same lock the reader threads append with, so each call sees whatever output
  // has arrived so far.
  std::string out() {
    std::lock_guard<std::mutex> g(lock_);
    return out_;
  }
  std::string err() {
    std::lock_guard<std::mutex> g(lock_);
    return err_;
  }
  // Lists the names in the child's folder other than the dot entries; an empty list means pos
  // wrote no file there.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder_.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

 private:
  // Reads until end of file or an error, then closes its end of the pipe.
  void drain(int fd, std::string& sink) {
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) {
      std::lock_guard<std::mutex> g(lock_);
      sink.append(buf, static_cast<size_t>(n));
    }
    close(fd);
  }

  std::string folder_;
  pid_t pid_ = -1;
  int status_ = -1;
  int stdin_ = -1;
  std::mutex lock_;
  std::string out_, err_;
  std::vector<std::thread> readers_;
};

// Waits until the logo window shows the reviewed picture; glyph edges may
// differ a little from one font rasteriser version to another.
::testing::AssertionResult ShowsTheReviewedLogo(Display* display, pid_t pos) {
  testpng::Picture expected;
  if (!testpng::read_png(LOGO_REFERENCE, expected)) return ::testing::AssertionFailure() << "cannot read " << LOGO_REFERENCE;
  ::Window w = x11test::wait_for_window(display, kTitle, std::chrono::seconds(15), pos);
  if (!w) return ::testing::AssertionFailure() << "no logo window appeared";
  // For example, a 640 by 480 reference allows 1536 differing pixels.
  const long allowed = static_cast<long>(expected.width) * expected.height / 200;  // 0.5 %
  testpng::Picture shown;
  long differences = 0;
  // Grabs up to 50 times, 100 ms apart, since the window may still be drawing when it first
  // appears. The last grab is kept for the failure report.
  for (int attempt = 0; attempt < 50; ++attempt) {
    shown = x11test::grab(display, w);
    differences = testpng::count_differences(shown, expected, 48);
    if (differences <= allowed) return ::testing::AssertionSuccess();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::string out = std::string(LOGO_OUTPUT_DIR) + "/logo-shown.png";
  // mkdir's result is ignored, so an output folder that already exists is fine.
  mkdir(LOGO_OUTPUT_DIR, 0755);
  testpng::write_png(shown, out);
  return ::testing::AssertionFailure() << differences << " pixels differ (allowed " << allowed << "); the window is in "
                                       << out;
}

TEST(LogoEndToEnd, ShowsTheLogoAndOnlyAKeyInItsWindowStartsTheMenus) {
  Display* display = x11test::open_display();
  ASSERT_NE(display, nullptr);
  PosChild pos(true);
  bgitest::XServer server(pos.pid());
  EXPECT_TRUE(ShowsTheReviewedLogo(display, pos.pid()));

  pos.type("3\n");  // typed on the console: the logo keeps waiting
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(pos.wait_exit(std::chrono::milliseconds(0)), -1);
  EXPECT_EQ(pos.out().find(kMenuHeading), std::string::npos);
  // XSync makes the server handle every request sent so far before the window is looked up.
  XSync(display, False);
  EXPECT_NE(x11test::find_window(display, kTitle, pos.pid()), 0u);

  // The key goes to the logo window, found by its title, and pos must then finish with status 0.
  server.press_key(kTitle, "space");
  EXPECT_EQ(pos.wait_exit(std::chrono::seconds(15)), 0) << pos.err();
  // the menus then read the choice typed earlier
  EXPECT_NE(pos.out().find(kMenuHeading), std::string::npos) << pos.out();
  EXPECT_NE(pos.out().find("Exiting program..."), std::string::npos);
  XSync(display, False);
  EXPECT_EQ(x11test::find_window(display, kTitle, pos.pid()), 0u);
  XCloseDisplay(display);
}

TEST(LogoEndToEnd, ClosingTheLogoWindowEndsPosWithStatusZeroBeforeAnyStoreFile) {
  Display* display = x11test::open_display();
  ASSERT_NE(display, nullptr);
  PosChild pos(true);
  bgitest::XServer server(pos.pid());
  ASSERT_NE(x11test::wait_for_window(display, kTitle, std::chrono::seconds(15), pos.pid()), 0u);
  // Closes the logo window as its frame would; pos must then end with status 0 without showing the
  // menus.
  server.send_close(kTitle);
  EXPECT_EQ(pos.wait_exit(std::chrono::seconds(15)), 0) << pos.err();
  EXPECT_EQ(pos.out().find(kMenuHeading), std::string::npos);
  // gtest evaluates the message only when the check fails, so front() is called only on a
  // non-empty list.
  EXPECT_TRUE(pos.files().empty()) << pos.files().front();
  XCloseDisplay(display);
}

TEST(LogoEndToEnd, WithoutADisplayANoticeAndTheMenus) {
  // With no DISPLAY, pos goes straight to the menus; closing the console after "3" gives pos end
  // of file after its one choice.
  PosChild pos(false);
  pos.type("3\n");
  pos.close_console();
  EXPECT_EQ(pos.wait_exit(std::chrono::seconds(15)), 0);
  EXPECT_NE(pos.err().find("No graphics display: the logo is skipped.\n"), std::string::npos) << pos.err();
  EXPECT_NE(pos.out().find(kMenuHeading), std::string::npos);
  EXPECT_NE(pos.out().find("Exiting program..."), std::string::npos);
}

}  // namespace
