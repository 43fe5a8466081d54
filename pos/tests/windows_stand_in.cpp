// A recording stand-in for the programs the Windows build starts (zint,
// powershell, notepad): copied under the program's name, it writes what it
// was given into the current folder, as <name>-command-line.txt (the line
// exactly as the system handed it over), <name>-args.txt (one argument a line,
// split by the C library's rules, the way the real program splits it) and
// <name>-input.txt (its standard input, when that is a pipe or a file). Each
// file appears whole (written aside, then renamed).
//
// With ORVA_STAND_IN_RECORDS naming a folder, it records there instead, in
// the end-to-end tests' format: <name>-<start>.cwd (its working folder),
// .input (only for the program ORVA_STAND_IN_INPUT names) and .args (one
// argument a line), the .args file last; <start> is the start time, fixed
// width, so the names sort in start order.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

void writeWhole(const std::string& name, const std::string& content)
{
    const std::string aside = name + ".part";
    FILE* f = std::fopen(aside.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    MoveFileExA(aside.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string ownName(const char* argv0)
{
    std::string name = argv0;
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The start time in 100 ns steps and the process number: unique, and in
// start order when sorted as text.
std::string startStamp()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%020llu-%010lu", ticks, GetCurrentProcessId());
    return stamp;
}

std::string currentFolder()
{
    char folder[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(sizeof folder, folder);
    return n > 0 && n < sizeof folder ? std::string(folder, n) : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = ownName(argv[0]);
    char records[MAX_PATH];
    const DWORD recordsLength = GetEnvironmentVariableA("ORVA_STAND_IN_RECORDS", records, sizeof records);
    const bool intoRecords = recordsLength > 0 && recordsLength < sizeof records;
    std::string input;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = in ? GetFileType(in) : FILE_TYPE_UNKNOWN;
    // Recording for pos run as a process, only the programs named in
    // ORVA_STAND_IN_INPUT read their input (the mail program: pos writes it a
    // pipe). Others would share pos's own scripted input, or wait on a
    // console's that never ends.
    char readers[256] = "";
    GetEnvironmentVariableA("ORVA_STAND_IN_INPUT", readers, sizeof readers);
    const bool readsInput = intoRecords ? std::string(readers) == name
                                        : type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
    if (readsInput && (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK)) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0)
            input.append(buffer, n);
    }
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(argv[i]) + "\n";
    if (intoRecords) {
        const std::string stem = std::string(records, recordsLength) + "\\" + name + "-" + startStamp();
        writeWhole(stem + ".cwd", currentFolder() + "\n");
        writeWhole(stem + ".input", input);
        writeWhole(stem + ".args", args); // last: its presence says that the others are there
        return 0;
    }
    writeWhole(name + "-input.txt", input);
    writeWhole(name + "-args.txt", args);
    // Last: its presence says that the others are there.
    writeWhole(name + "-command-line.txt", GetCommandLineA());
    return 0;
}
