// Runs the headless test program as a child, as a teacher's script would:
// BGI_HEADLESS=1 (unless the settings give it), no DISPLAY, some more settings, output collected.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace bgitest {

struct HeadlessRun {
  int status = -1;  // the exit status; -1 when it did not exit normally
  std::string out, err;
};

// The test program in one of its modes.
HeadlessRun run_headless(const std::string& mode, const std::map<std::string, std::string>& settings);
// Any program, with one argument or none.
HeadlessRun run_headless_program(const std::string& program, const std::string& argument,
                                 const std::map<std::string, std::string>& settings);

// An empty folder of this name under the test's temporary folder.
std::filesystem::path fresh_folder(const std::string& name);

}  // namespace bgitest
