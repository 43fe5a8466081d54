// Starting the dialog helper program and talking to it over one socket pair
// (its standard input and output). A socket, not a pipe: a helper that dies
// early must not kill the caller with SIGPIPE (send with MSG_NOSIGNAL).
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/dialog_helper.h"

extern char** environ;

namespace dialogs {

namespace {

// The build tree's helper first (the one built with this library), then the
// installed one beside the library.
std::string helper_path() {
  for (const char* candidate : {BGI_DIALOG_HELPER_BUILD_PATH, BGI_DIALOG_HELPER_INSTALL_PATH})
    if (access(candidate, X_OK) == 0) return candidate;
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

std::string receive_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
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
  const std::string reply = complete ? receive_all(sockets[0]) : std::string();
  close(sockets[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return complete && parse_fields(reply, answer) && !answer.empty();
}

}  // namespace dialogs
