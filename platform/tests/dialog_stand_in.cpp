// Stands in for the dialog helper (named by BGI_DIALOG_HELPER) in the tests
// of how the library runs it. Reads the request, then does what
// DIALOG_STAND_IN says: "descriptors" answers "ok" with the descriptors it
// was started with as the file name ("0 1 2"); "silent" says nothing and
// never ends, as a hung helper.
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

int main() {
  std::string line;
  while (std::getline(std::cin, line) && line != "end") {
  }
  const std::string mode = std::getenv("DIALOG_STAND_IN") ? std::getenv("DIALOG_STAND_IN") : "";
  if (mode == "silent")
    for (;;) pause();
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return 1;
  std::string list;
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::atoi(name.c_str()) == dirfd(folder)) continue;
    list += (list.empty() ? "" : " ") + name;
  }
  closedir(folder);
  std::cout << "ok\nfile " << list << "\nend\n" << std::flush;
  return 0;
}
