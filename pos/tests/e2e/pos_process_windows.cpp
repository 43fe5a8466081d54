// The process runner on Windows: pos.exe started with CreateProcess in the
// test's working folder, standard input from a file, its output into files,
// an environment block of the test's own, and the stand-ins recording into
// the test's records folder (windows_stand_in.cpp reads ORVA_STAND_IN_RECORDS).
#include "pos_process.h"

#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The generator is started from this fixed folder (see the Windows barcode
// command), which tests share: ctest runs those that use it one at a time
// (the lock "zint_folder").
const char* const BARCODE_PROGRAM = "C:\\ORVA PROJECT\\zint-2.15.0\\zint.exe";

fs::path ownFolder()
{
    char self[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    return fs::path(std::string(self, n)).parent_path();
}

fs::path standIn() { return ownFolder() / STAND_IN_FROM_TESTS; }

std::string lastErrorText()
{
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    return text;
}

// The programs running in this Wine prefix (or Windows session), by name
// and process id, for the report of a folder that cannot be removed.
std::string runningPrograms()
{
    std::string list;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return list;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        list += std::string(" ") + entry.szExeFile + "(" + std::to_string(entry.th32ProcessID) + ", parent " +
                std::to_string(entry.th32ParentProcessID) + ")";
    CloseHandle(snapshot);
    return list;
}

// Where files still held open go, so that their folder can be removed: a
// file deleted while open keeps its name (and its folder) until the last
// handle closes, but it can be renamed away first (the tests open every file
// they hand over with FILE_SHARE_DELETE). Under Wine, when several runs
// start side by side, one run's standard error stays open for a long while
// after every program has ended, with no program left that could hold it.
fs::path trashFolder()
{
    static const fs::path folder = [] {
        fs::path trash = fs::temp_directory_path() / "pos-e2e-trash";
        std::error_code error;
        fs::create_directories(trash, error);
        // What earlier runs left there is closed by now, as a rule.
        for (fs::directory_iterator it(trash, error), end; !error && it != end; it.increment(error))
            DeleteFileW(it->path().c_str());
        return trash;
    }();
    return folder;
}

void removeFile(const fs::path& file)
{
    static std::atomic<unsigned> moved{0};
    const fs::path aside = trashFolder() / (std::to_string(GetCurrentProcessId()) + "-" + std::to_string(moved++));
    if (MoveFileExW(file.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(aside.c_str());
    else
        DeleteFileW(file.c_str());
}

// Removes `path` and what it holds, as far as it can; true when it is gone.
// Written out, not std::filesystem::remove_all: under Wine that never
// returned for a folder holding a file still in use.
bool removeTree(const fs::path& path)
{
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end && entries.size() < 10000;
         it.increment(error))
        entries.push_back(it->path());
    for (const fs::path& entry : entries) {
        if (fs::is_directory(fs::symlink_status(entry, error)))
            removeTree(entry);
        else
            removeFile(entry);
    }
    return RemoveDirectoryW(path.c_str()) || !fs::exists(path, error);
}

// Programs started without waiting (the generator) may still run there for
// a while: thirty of them, one per product a test adds, take seconds under Wine.
bool removeWithRetries(const fs::path& path)
{
    for (int i = 0; i < 600; ++i) {
        if (fs::is_directory(path) ? removeTree(path) : (DeleteFileW(path.c_str()) || !fs::exists(path)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string environmentValue(const char* name)
{
    const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0)
        return {};
    std::string value(size, '\0');
    value.resize(GetEnvironmentVariableA(name, value.data(), size));
    return value;
}

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Every handle a started program inherits is made, handed over and closed
// under this lock, so that programs started side by side (threads of one
// test) get their own files only.
std::mutex inheritance;

// A handle the started program inherits.
HANDLE inheritable(const std::string& path, DWORD access, DWORD creation)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The logo window of the process `pid`, once it is shown.
HWND logoWindowOf(DWORD pid)
{
    struct Search {
        DWORD pid;
        HWND found;
    } search{pid, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            // Only the run's own windows are asked for their title: asking
            // may wait on the window's thread, and another program's may be busy.
            if (owner != s->pid || !IsWindowVisible(window))
                return TRUE;
            char title[64] = "";
            GetWindowTextA(window, title, sizeof title);
            if (std::string(title) != "Orva Pharmacy Intro")
                return TRUE;
            s->found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

const char* posBinary()
{
    static const std::string path = (ownFolder() / POS_FROM_TESTS).lexically_normal().string();
    return path.c_str();
}

bool runsOnWine()
{
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

const std::string& texts::pauseShown()
{
    // The command processor's pause at the end of its input, as pos runs it.
    static const std::string prompt = [] {
        std::lock_guard<std::mutex> lock(inheritance);
        char folder[MAX_PATH];
        GetTempPathA(sizeof folder, folder);
        const std::string output = std::string(folder) + "pos-e2e-pause-" + std::to_string(GetCurrentProcessId());
        HANDLE out = inheritable(output, GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE in = inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = out;
        PROCESS_INFORMATION process{};
        std::string command = environmentValue("ComSpec") + " /c pause";
        if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                           &startup, &process)) {
            WaitForSingleObject(process.hProcess, 20000);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        CloseHandle(in);
        CloseHandle(out);
        std::string shown = PosProcessTest::withLineFeeds(PosProcessTest::readFile(output));
        DeleteFileA(output.c_str());
        return "\n" + shown; // pos's line end, then the command processor's words
    }();
    return prompt;
}

// Choice: folders closed to the program would need an account without the
// tester's rights, and Windows has no per-process file size limit.
bool PosProcessTest::canMakeFoldersReadOnly() { return false; }

bool PosProcessTest::canLimitFileSize() { return false; }

void PosProcessTest::SetUp()
{
    ASSERT_TRUE(fs::exists(posBinary())) << posBinary();
    std::random_device random;
    fs::path folder;
    do
        folder = fs::temp_directory_path() / ("pos-e2e-" + std::to_string(random()));
    while (!fs::create_directory(folder));
    // In Windows' own spelling: that is how the programs see their folders.
    base_ = folder.make_preferred().string();
    work_ = base_ + "\\work";
    home_ = base_ + "\\home";
    bin_ = base_ + "\\bin";
    records_ = base_ + "\\records";
    output_ = base_ + "\\output";
    for (const std::string& dir : {work_, home_, bin_, records_, output_})
        ASSERT_TRUE(fs::create_directory(dir)) << dir;
}

void PosProcessTest::TearDown()
{
    if (barcodeStandIn_) {
        // Other tests expect no generator there.
        EXPECT_TRUE(removeWithRetries(BARCODE_PROGRAM)) << "cannot remove " << BARCODE_PROGRAM;
    }
    if (!removeWithRetries(base_)) {
        std::string left;
        std::error_code error;
        int shown = 0;
        for (fs::recursive_directory_iterator it(base_, error), end; !error && it != end && ++shown <= 50;
             it.increment(error))
            left += "\n  " + it->path().string();
        ADD_FAILURE() << "cannot remove " << base_ << "; still there:" << left
                      << "\nprograms running now (this test is " << GetCurrentProcessId() << "):" << runningPrograms();
    }
}

std::string PosProcessTest::barcodeImage(const std::string& barcode) const
{
    return "C:\\ORVA PROJECT\\barcodes\\" + barcode + ".png";
}

void PosProcessTest::installRecordingTools(const std::vector<std::string>& names)
{
    ASSERT_TRUE(fs::exists(standIn())) << standIn();
    for (const std::string& tool : names) {
        fs::path program = fs::path(bin_) / (tool + ".exe");
        if (tool == tools::barcode) {
            if (!runsOnWine())
                GTEST_SKIP() << "the barcode generator's stand-in would go into " << BARCODE_PROGRAM
                             << ": only in a test prefix of Wine's";
            program = BARCODE_PROGRAM;
            fs::create_directories(program.parent_path());
            barcodeStandIn_ = true;
        }
        std::error_code error;
        fs::copy_file(standIn(), program, fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << program << ": " << error.message();
    }
}

std::vector<std::string> PosProcessTest::programEnvironment() const
{
    // What the command processor and the C library need, and nothing of the tester's.
    std::vector<std::string> env;
    for (const char* name : {"ComSpec", "PATHEXT", "SystemDrive", "SystemRoot", "windir", "TEMP", "TMP",
                             "NUMBER_OF_PROCESSORS", "OS", "PROCESSOR_ARCHITECTURE", "ProgramData", "ProgramFiles"}) {
        const std::string value = environmentValue(name);
        if (!value.empty())
            env.push_back(std::string(name) + "=" + value);
    }
    std::string path = bin_;
    if (systemTools_) {
        char system[MAX_PATH];
        const UINT n = GetSystemDirectoryA(system, sizeof system);
        path += ";" + std::string(system, n) + ";" + environmentValue("SystemRoot");
    }
    env.push_back("PATH=" + path);
    env.push_back("HOME=" + home_);
    env.push_back("USERPROFILE=" + home_);
    env.push_back("ORVA_STAND_IN_RECORDS=" + records_);
    env.push_back("ORVA_STAND_IN_INPUT=" + tools::mail);
    env.insert(env.end(), extraEnvironment_.begin(), extraEnvironment_.end());
    // The block is sorted by name, without regard to case.
    std::sort(env.begin(), env.end(), [](const std::string& a, const std::string& b) {
        return upper(a.substr(0, a.find('='))) < upper(b.substr(0, b.find('=')));
    });
    return env;
}

PosResult PosProcessTest::runPos(const std::string& input, const RunOptions& options)
{
    PosResult result;
    // Neither can be had here; a test that needs one skips first.
    EXPECT_FALSE(options.readOnlyFolders) << "no read-only folders on Windows";
    EXPECT_FALSE(options.fileSizeLimit.has_value()) << "no file size limit on Windows";

    // Unique per run: tests may run several programs at once.
    static std::atomic<int> runNumber{0};
    const std::string run = std::to_string(runNumber++);
    const std::string inPath = output_ + "\\stdin" + run;
    const std::string outPath = output_ + "\\stdout" + run;
    const std::string errPath = output_ + "\\stderr" + run;
    writeFile(inPath, input);

    // The C library splits the line back into these arguments (none of the
    // tests' holds a blank or a quote).
    std::string commandLine = "\"" + std::string(posBinary()) + "\"";
    for (const std::string& arg : options.args)
        commandLine += " " + arg;
    std::string environment;
    for (const std::string& entry : programEnvironment())
        environment += entry + '\0';
    environment += '\0';

    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    std::string startError;
    {
        std::lock_guard<std::mutex> lock(inheritance);
        // Output goes into files: a program started without waiting (the
        // generator) inherits it and may hold it after pos has ended.
        HANDLE in = inheritable(inPath, GENERIC_READ, OPEN_EXISTING);
        HANDLE out = inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
        HANDLE err = inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
        if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
            startError = "cannot open its input or output files: " + lastErrorText();
        } else {
            STARTUPINFOA startup{};
            startup.cb = sizeof startup;
            startup.dwFlags = STARTF_USESTDHANDLES;
            startup.hStdInput = in;
            startup.hStdOutput = out;
            startup.hStdError = err;
            started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                     environment.data(), work_.c_str(), &startup, &process);
            if (!started)
                startError = lastErrorText();
        }
        for (HANDLE h : {in, out, err}) {
            if (h != INVALID_HANDLE_VALUE)
                CloseHandle(h);
        }
    }
    EXPECT_TRUE(started) << "cannot start " << posBinary() << ": " << startError;
    if (!started)
        return result;

    // On Windows there is always a desktop, so pos shows its logo and waits
    // for a key in that window: the run presses one there, as a user would,
    // and again while the window stays (a key that came before the window
    // was ready for it is not taken).
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    bool ended = false, logoSeen = false, logoGone = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const DWORD wait = logoGone ? static_cast<DWORD>(std::max<long long>(left.count(), 0)) : logoSeen ? 200 : 20;
        ended = WaitForSingleObject(process.hProcess, wait) == WAIT_OBJECT_0;
        if (ended || logoGone)
            continue;
        if (HWND logo = logoWindowOf(process.dwProcessId)) {
            logoSeen = true;
            PostMessageA(logo, WM_CHAR, ' ', 1);
        } else {
            logoGone = logoSeen;
        }
    }
    if (!ended) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
        result.timedOut = true;
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    result.status = result.timedOut ? -1 : static_cast<int>(status);
    result.out = withLineFeeds(readFile(outPath));
    result.err = withLineFeeds(readFile(errPath));
    EXPECT_FALSE(result.timedOut) << "pos did not end within " << options.timeout.count() << " ms; its output:\n"
                                  << result.out;
    return result;
}
