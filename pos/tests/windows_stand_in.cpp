// A recording stand-in for the programs the Windows build starts (zint,
// powershell, notepad): copied under the program's name, it writes what it
// was given into the current folder, as <name>-command-line.txt (the line
// exactly as the system handed it over), <name>-args.txt (one argument a line,
// split by the C library's rules, the way the real program splits it) and
// <name>-input.txt (its standard input, when that is a pipe or a file). Each
// file appears whole (written aside, then renamed).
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

} // namespace

int main(int argc, char** argv)
{
    const std::string name = ownName(argv[0]);
    std::string input;
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const DWORD type = in ? GetFileType(in) : FILE_TYPE_UNKNOWN;
    if (type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0)
            input.append(buffer, n);
    }
    std::string args;
    for (int i = 1; i < argc; ++i)
        args += std::string(argv[i]) + "\n";
    writeWhole(name + "-input.txt", input);
    writeWhole(name + "-args.txt", args);
    // Last: its presence says that the others are there.
    writeWhole(name + "-command-line.txt", GetCommandLineA());
    return 0;
}
