// The process runner on POSIX systems: fork and execve, the output read
// through pipes, and the limits only these systems give.
#include "pos_process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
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

const std::string& texts::pauseShown()
{
    static const std::string shown = "\nPress any key to continue . . . \n";
    return shown;
}

bool runsOnWine() { return false; }

bool PosProcessTest::canMakeFoldersReadOnly() { return true; }

bool PosProcessTest::canLimitFileSize() { return true; }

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

std::string PosProcessTest::barcodeImage(const std::string& barcode) const
{
    return home_ + "/ORVA PROJECT/barcodes/" + barcode + ".png";
}

void PosProcessTest::writeTool(const std::string& name, const std::string& script)
{
    std::string path = bin_ + "/" + name;
    writeFile(path, script);
    chmod(path.c_str(), 0755);
}

void PosProcessTest::installRecordingTools(const std::vector<std::string>& names)
{
    for (const std::string& tool : names) {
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
    env.insert(env.end(), extraEnvironment_.begin(), extraEnvironment_.end());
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
    argv.insert(argv.end(), options.args.begin(), options.args.end());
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
    const bool limitSize = options.fileSizeLimit.has_value();
    const rlim_t sizeLimitValue = limitSize ? static_cast<rlim_t>(*options.fileSizeLimit) : RLIM_INFINITY;
    const rlimit sizeLimit{sizeLimitValue, sizeLimitValue};

    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(workDir.c_str()) != 0)
            _exit(126);
        dup2(inFd, STDIN_FILENO);
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        if (limitSize) {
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
