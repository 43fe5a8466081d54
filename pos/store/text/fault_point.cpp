#include "store/text/fault_point.h"

#ifdef ORVA_FAULT_POINTS

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

void faultPoint(const char* step, const char* file)
{
    const std::string name = file ? std::string(step) + ":" + file : std::string(step);
    if (const char* log = std::getenv("POS_STEP_LOG")) {
        if (FILE* f = std::fopen(log, "ab")) { // one line feed per step on every system
            std::fprintf(f, "%s\n", name.c_str());
            std::fclose(f);
        }
    }
    const char* stopAt = std::getenv("POS_STOP_AT");
    if (!stopAt)
        return;
    // STEP#N: the N-th time the program reaches STEP (a step of its second sale, say).
    static std::map<std::string, int> reached;
    const int times = ++reached[name];
    if (name != stopAt && name + "#" + std::to_string(times) != stopAt)
        return;
    // As abrupt as a power cut for the program: no buffer flushed, no handler run.
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 137);
#else
    std::raise(SIGKILL);
#endif
}

#endif
