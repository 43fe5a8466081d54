#include "pos_process.h"

#include <atomic>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr uid_t NOBODY = 65534;

std::string makeTempFolder()
{
    char pattern[] = "/tmp/pos-e2e-XXXXXX";
    if (!mkdtemp(pattern))
        return {};
    chmod(pattern, 0755); // readable by the unprivileged runs too
    return pattern;
}

struct CStrings {
    explicit CStrings(const std::vector<std::string>& items)
    {
        for (const std::string& s : items)
            pointers.push_back(const_cast<char*>(s.c_str()));
        pointers.push_back(nullptr);
    }
    std::vector<char*> pointers;
};

} // namespace

const char* posBinary() { return POS_BINARY; }

size_t countOf(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

std::string typed(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

::testing::AssertionResult inOrder(const std::string& text, const std::vector<std::string>& pieces)
{
    size_t from = 0;
    for (const std::string& piece : pieces) {
        size_t at = text.find(piece, from);
        if (at == std::string::npos) {
            return ::testing::AssertionFailure()
                   << "missing (in this order): \"" << piece << "\"\nafter offset " << from << " of:\n" << text;
        }
        from = at + piece.size();
    }
    return ::testing::AssertionSuccess();
}

std::string logDateToday()
{
    std::time_t now = std::time(nullptr);
    char text[16];
    std::strftime(text, sizeof text, "%d/%m/%Y", std::localtime(&now));
    return text;
}

void PosProcessTest::SetUp()
{
    base_ = makeTempFolder();
    ASSERT_FALSE(base_.empty());
    work_ = base_ + "/work";
    home_ = base_ + "/home";
    bin_ = base_ + "/bin";
    records_ = base_ + "/records";
    output_ = base_ + "/output";
    for (const std::string& dir : {work_, home_, bin_, records_, output_}) {
        fs::create_directory(dir);
        chmod(dir.c_str(), 0755);
    }
    chmod(records_.c_str(), 0777); // the stand-ins may run as "nobody"
}

void PosProcessTest::TearDown()
{
    std::error_code ignored;
    for (const std::string& dir : {work_, home_})
        chmod(dir.c_str(), 0755);
    fs::remove_all(base_, ignored);
}

void PosProcessTest::writeTool(const std::string& name, const std::string& script)
{
    std::string path = bin_ + "/" + name;
    writeFile(path, script);
    chmod(path.c_str(), 0755);
}

void PosProcessTest::installRecordingTools(const std::vector<std::string>& tools)
{
    for (const std::string& tool : tools) {
        // PATH may hold only the stand-ins' folder, so every program they use
        // is named by its full path. The .args file appears last, whole.
        std::string script = "#!/bin/sh\n"
                             "f='" + records_ + "/" + tool + "-'$(/bin/date +%s%N)-$$\n"
                             "pwd > \"$f.cwd\"\n";
        if (tool == "curl")
            script += "/bin/cat > \"$f.input\"\n";
        script += "printf '%s\\n' \"$@\" > \"$f.part\"\n"
                  "/bin/mv \"$f.part\" \"$f.args\"\n";
        writeTool(tool, script);
    }
}

std::vector<std::string> PosProcessTest::programEnvironment() const
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // No DISPLAY: these tests drive the console, so pos skips its logo window.
        if (entry.rfind("PATH=", 0) == 0 || entry.rfind("HOME=", 0) == 0 || entry.rfind("TERM=", 0) == 0 ||
            entry.rfind("DISPLAY=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("PATH=" + bin_ + (systemTools_ ? ":/usr/bin:/bin" : ""));
    env.push_back("HOME=" + home_);
    return env;
}

PosResult PosProcessTest::runPos(const std::string& input, const RunOptions& options)
{
    PosResult result;
    // Unique per run: tests may run several programs at once.
    static std::atomic<int> runNumber{0};
    const std::string inPath = output_ + "/stdin" + std::to_string(runNumber++);
    writeFile(inPath, input);

    // Output goes through pipes, which no file size limit of the program cuts.
    // Everything the child needs is prepared here: between fork and exec it
    // may only make async-signal-safe calls.
    int inFd = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    EXPECT_GE(inFd, 0);
    std::vector<std::string> argv{"pos"};
    std::vector<std::string> env = programEnvironment();
    CStrings cArgv(argv), cEnv(env);
    const bool dropToNobody = options.readOnlyFolders && geteuid() == 0;
    if (options.readOnlyFolders) {
        chmod(work_.c_str(), 0555);
        chmod(home_.c_str(), 0555);
    }
    // The unprivileged run may not reach the build tree (a checkout in a
    // private folder): it runs a copy from the test's own folder instead.
    std::string binary = posBinary();
    if (dropToNobody) {
        binary = base_ + "/pos";
        std::error_code copyError;
        fs::copy_file(posBinary(), binary, fs::copy_options::overwrite_existing, copyError);
        EXPECT_FALSE(copyError) << copyError.message();
        chmod(binary.c_str(), 0755);
    }
    const std::string workDir = work_;
    const rlimit sizeLimit{options.fileSizeLimit, options.fileSizeLimit};

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        dup2(inFd, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (options.fileSizeLimit != RLIM_INFINITY) {
            signal(SIGXFSZ, SIG_IGN); // a too-long write then fails instead of killing
            setrlimit(RLIMIT_FSIZE, &sizeLimit);
        }
        if (dropToNobody && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(125);
        execve(binary.c_str(), cArgv.pointers.data(), cEnv.pointers.data());
        _exit(127);
    }
    close(inFd);
    close(outPipe[1]);
    close(errPipe[1]);
    EXPECT_GT(pid, 0);

    // Read both pipes until they close; a stand-in started without waiting
    // may hold them a moment longer than pos itself.
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int openPipes = 2;
    while (openPipes > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            result.timedOut = true;
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (pollfd& f : fds) {
        if (f.fd >= 0)
            close(f.fd);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (options.readOnlyFolders) {
        chmod(work_.c_str(), 0755);
        chmod(home_.c_str(), 0755);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EXPECT_FALSE(result.timedOut) << "pos did not end; its output:\n" << result.out;
    return result;
}

std::vector<ToolRecord> PosProcessTest::records(const std::string& tool) const
{
    std::vector<std::string> stems;
    for (const auto& entry : fs::directory_iterator(records_)) {
        std::string name = entry.path().filename().string();
        const std::string suffix = ".args";
        if (name.rfind(tool + "-", 0) == 0 && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            stems.push_back(records_ + "/" + name.substr(0, name.size() - suffix.size()));
    }
    std::sort(stems.begin(), stems.end());
    std::vector<ToolRecord> found;
    for (const std::string& stem : stems) {
        ToolRecord r;
        r.args = splitLines(readFile(stem + ".args"));
        r.input = readFile(stem + ".input");
        std::vector<std::string> cwd = splitLines(readFile(stem + ".cwd"));
        r.cwd = cwd.empty() ? "" : cwd[0];
        found.push_back(r);
    }
    return found;
}

std::vector<ToolRecord> PosProcessTest::waitForRecords(const std::string& tool, size_t count,
                                                       std::chrono::milliseconds limit) const
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<ToolRecord> found = records(tool);
    while (found.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        found = records(tool);
    }
    return found;
}

void PosProcessTest::writeWorkFile(const std::string& name, const std::string& content) const
{
    writeFile(workFile(name), content);
}

std::string PosProcessTest::readWorkFile(const std::string& name) const { return readFile(workFile(name)); }

void PosProcessTest::configureMail() const
{
    writeWorkFile("mail.conf", "# e-mail of the store\napi_key = " + texts::apiKey + "\n");
}

bool PosProcessTest::workFileExists(const std::string& name) const { return fs::exists(workFile(name)); }

std::vector<std::pair<std::string, std::string>> PosProcessTest::workSnapshot() const
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::directory_iterator(work_)) {
        if (entry.is_regular_file())
            files.emplace_back(entry.path().filename().string(), readFile(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string PosProcessTest::readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void PosProcessTest::writeFile(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::vector<std::string> PosProcessTest::splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}
