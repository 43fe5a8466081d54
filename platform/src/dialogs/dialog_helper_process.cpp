// Starting the dialog helper program and talking to it over one socket pair
// (its standard input and output). A socket, not a pipe: a helper that dies
// early must not kill the caller with SIGPIPE (send with MSG_NOSIGNAL).
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_helper.h"

extern char** environ;

namespace dialogs {

namespace {

constexpr char kHelperName[] = "bgi/bgi-dialog-helper";

// A helper that has said nothing for this long is taken as hung: while a
// dialog is shown it says "alive" every second (dialog_helper.h).
constexpr std::chrono::seconds kHelperSilenceLimit{20};

std::string folder_of(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// The folders whose bgi/ subfolder may hold the helper: the one of the file
// that holds this code (a shared libbgi sits beside its helper's folder),
// then every folder the program's libraries are looked for in. A program
// linked with the installed static libbgi carries the library's folder
// there (bgi.pc and the CMake package add it), and so does every program
// of the build tree.
std::vector<std::string> helper_folders() {
  std::vector<std::string> folders;
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&run_dialog_helper), &self) && self.dli_fname && *self.dli_fname)
    folders.push_back(folder_of(self.dli_fname));
  void* program = dlopen(nullptr, RTLD_LAZY);
  if (!program) return folders;
  Dl_serinfo size{};
  if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo)) {
    std::unique_ptr<char[]> buffer(new char[size.dls_size]);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.get());
    std::memcpy(info, &size, sizeof size);
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, info) == 0 && dlinfo(program, RTLD_DI_SERINFO, info) == 0)
      for (unsigned i = 0; i < info->dls_cnt; ++i)
        if (info->dls_serpath[i].dls_name && *info->dls_serpath[i].dls_name)
          folders.emplace_back(info->dls_serpath[i].dls_name);
  }
  dlclose(program);
  return folders;
}

// BGI_DIALOG_HELPER, when set, names the program outright (tests start a
// stand-in this way); otherwise the first helper found in helper_folders().
std::string helper_path() {
  if (const char* chosen = std::getenv("BGI_DIALOG_HELPER"); chosen && *chosen)
    return access(chosen, X_OK) == 0 ? chosen : std::string();
  for (const std::string& folder : helper_folders()) {
    const std::string candidate = folder + "/" + kHelperName;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// The caller's environment, without the accessibility bus GTK would look for
// (a desktop without one only prints warnings).
// Without a session bus GTK's settings cannot be stored either, so they stay
// in memory instead of warning at every change.
std::vector<std::string> helper_environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "NO_AT_BRIDGE=", 13) != 0) env.emplace_back(*e);
  env.emplace_back("NO_AT_BRIDGE=1");
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS") && !std::getenv("GSETTINGS_BACKEND"))
    env.emplace_back("GSETTINGS_BACKEND=memory");
  return env;
}

bool send_all(int fd, const std::string& text) {
  size_t sent = 0;
  while (sent < text.size()) {
    ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Everything the helper says until it closes its end; false when it stays
// silent past the limit.
bool receive_all(int fd, std::string& text) {
  using clock = std::chrono::steady_clock;
  auto deadline = clock::now() + kHelperSilenceLimit;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
    if (left <= 0) return false;
    pollfd wait = {fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready == 0) continue;  // the deadline is checked above
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    deadline = clock::now() + kHelperSilenceLimit;
  }
}

// The answer without the "alive" lines said while the dialog was shown.
std::string without_heartbeats(const std::string& text) {
  std::string answer;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(start, end - start, "alive\n") != 0) answer.append(text, start, end - start);
    start = end;
  }
  return answer;
}

}  // namespace

bool run_dialog_helper(const Fields& request, Fields& answer) {
  answer.clear();
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return false;
  const std::string path = helper_path();
  if (path.empty()) return false;

  int sockets[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
  // The helper gets nothing else of ours: no file, socket or pipe the
  // program has open without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::vector<std::string> env = helper_environment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = path;
  char* argv[] = {program.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(sockets[1]);
  if (spawned != 0) {
    close(sockets[0]);
    return false;
  }
  bool complete = send_all(sockets[0], format_fields(request));
  shutdown(sockets[0], SHUT_WR);
  std::string reply;
  if (complete && !receive_all(sockets[0], reply)) {
    kill(pid, SIGKILL);  // hung: the dialog fails instead of the caller waiting for ever
    complete = false;
  }
  close(sockets[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return complete && parse_fields(without_heartbeats(reply), answer) && !answer.empty();
}

}  // namespace dialogs
