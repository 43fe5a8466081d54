/*
 * Starts a child program with a pruned environment and collects its exit status and output through
 * files in a fresh temporary folder. run_headless_program copies the parent's environment without
 * DISPLAY or any BGI_ variable, adds BGI_HEADLESS=1 unless the settings name it, then the settings
 * themselves; the child reads /dev/null and writes its stdout and stderr to files that are read
 * back after it ends. fresh_folder puts the process id in each folder name so concurrent test
 * programs do not share folders, and records every folder in a static list whose destructor
 * removes them at exit.
 */
#include "headless_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

extern char** environ;

namespace bgitest {
namespace {

// Reads the file in binary mode, so the child's bytes come back unchanged.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The folders this test program made, removed when it ends (a failing test's
// frames stay readable until then).
struct MadeFolders {
  std::vector<std::filesystem::path> paths;
  ~MadeFolders() {
    for (auto& path : paths) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
};
// A namespace-scope static, so its destructor runs only when the test program exits normally.
MadeFolders made_folders;

}  // namespace

std::filesystem::path fresh_folder(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("bgi-headless-" + std::to_string(getpid()) + "-" + name);
  // Emptied first so that a folder left by an earlier process with the same id and name starts
  // empty.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  made_folders.paths.push_back(dir);
  return dir;
}

HeadlessRun run_headless(const std::string& mode, const std::map<std::string, std::string>& settings) {
  return run_headless_program(HEADLESS_PROGRAM, mode, settings);
}

HeadlessRun run_headless_program(const std::string& program_path, const std::string& argument,
                                 const std::map<std::string, std::string>& settings) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // rfind with position 0 is a starts-with test; dropping DISPLAY keeps the child away from any
    // X server, and dropping BGI_ keeps the caller's own settings out.
    if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("BGI_", 0) == 0) continue;
    env.push_back(entry);
  }
  // The settings are appended after this, so a BGI_HEADLESS in them is the only one the child
  // sees.
  if (!settings.count("BGI_HEADLESS")) env.push_back("BGI_HEADLESS=1");
  for (auto& [name, value] : settings) env.push_back(name + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of env, which must stay alive and unchanged until posix_spawn
  // returns.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  auto dir = fresh_folder("run");
  auto out_path = dir / "out", err_path = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string program = program_path;
  // Room for one argument and the terminating null; with an empty argument argv[1] stays null and
  // the child gets only its own name.
  std::vector<char*> argv{program.data(), nullptr, nullptr};
  if (!argument.empty()) argv[1] = const_cast<char*>(argument.c_str());
  pid_t pid;
  HeadlessRun run;
  // posix_spawn returns an error number instead of setting errno; on failure status stays -1.
  int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    run.err = std::string("cannot start ") + program + ": " + std::strerror(failed);
    return run;
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child that calls exit(10) gives 10; one killed by a signal gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_all(out_path);
  run.err = read_all(err_path);
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace bgitest
