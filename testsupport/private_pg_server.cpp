/*
 * Runs a PostgreSQL server of a test's own. It finds the server programs, makes a cluster in a new
 * folder under /tmp, starts the server listening only on a Unix socket in that folder, and runs
 * SQL as the superuser through libpq. start() looks for the programs and makes the cluster only
 * when bin_ and folder_ are still empty, so a later start reuses both. Every server program runs
 * through runServerProgram, which forks, switches to the postgres account when running as root,
 * appends the output to a log in the folder, and on failure puts the log's tail into error_.
 */
#include "private_pg_server.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool isExecutable(const fs::path& path) { return access(path.c_str(), X_OK) == 0; }

// A folder's programs are taken when they hold initdb, pg_ctl and postgres.
bool holdsServer(const fs::path& folder)
{
    // A folder counts only when all three programs are executable by this process.
    return isExecutable(folder / "initdb") && isExecutable(folder / "pg_ctl") && isExecutable(folder / "postgres");
}

// Doubles any double quote inside the name: a"b becomes "a""b", so the name cannot end the
// identifier early.
std::string quoted(const std::string& identifier)
{
    std::string out = "\"";
    for (char c : identifier)
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// Doubles any single quote: it's becomes 'it''s'.
std::string literal(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

} // namespace

PrivatePgServer::~PrivatePgServer()
{
    // Immediate mode: nothing in the cluster needs a clean shutdown, since the folder is deleted
    // next.
    if (running_)
        stop("immediate");
    if (!folder_.empty()) {
        std::error_code ignored;
        // Errors are ignored here, because a destructor has no way to report them.
        fs::remove_all(folder_, ignored);
    }
}

bool PrivatePgServer::findPrograms()
{
    // PG_BIN_DIR is used only when it holds all three programs; otherwise the search goes on.
    if (const char* dir = std::getenv("PG_BIN_DIR"); dir && holdsServer(dir)) {
        bin_ = dir;
        return true;
    }
    // Debian keeps each major version apart; the highest is taken.
    std::vector<std::pair<int, fs::path>> versions;
    std::error_code error;
    for (fs::directory_iterator it("/usr/lib/postgresql", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Only all-digit folder names count. With 15 and 16 present, max_element compares the
        // pairs by number first and picks 16.
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit) && holdsServer(it->path() / "bin"))
            versions.push_back({std::atoi(name.c_str()), it->path() / "bin"});
    }
    if (!versions.empty()) {
        bin_ = std::max_element(versions.begin(), versions.end())->second.string();
        return true;
    }
    if (const char* path = std::getenv("PATH")) {
        std::string rest = path;
        // The <= lets an empty last entry after a trailing colon be visited and skipped. "/a::/b"
        // yields "/a", "" and "/b".
        for (size_t start = 0; start <= rest.size();) {
            size_t colon = rest.find(':', start);
            if (colon == std::string::npos)
                colon = rest.size();
            const fs::path folder = rest.substr(start, colon - start);
            if (!folder.empty() && holdsServer(folder)) {
                bin_ = folder.string();
                return true;
            }
            start = colon + 1;
        }
    }
    error_ = "the PostgreSQL server programs (initdb, pg_ctl, postgres) are not installed: not in PG_BIN_DIR, "
             "/usr/lib/postgresql/<version>/bin or on PATH (scripts/install-deps.sh installs them)";
    return false;
}

bool PrivatePgServer::runServerProgram(const std::string& program, const std::vector<std::string>& args)
{
    const std::string log = folder_ + "/" + program + ".log";
    const std::string path = bin_ + "/" + program;
    // The server refuses to run as root, so a root test has the child run as the postgres account.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (geteuid() == 0) {
        const passwd* account = getpwnam("postgres");
        if (!account) {
            error_ = "the server refuses to run as root, and there is no postgres account to run it as";
            return false;
        }
        uid = account->pw_uid;
        gid = account->pw_gid;
    }
    const pid_t child = fork();
    if (child < 0) {
        error_ = std::string("fork: ") + std::strerror(errno);
        return false;
    }
    if (child == 0) {
        // Groups, then gid, then uid: after setuid the child could no longer change its groups or
        // gid. Exit 126 marks a failed switch.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
            _exit(126);
        // Append mode: pg_ctl's start and stop runs add to the same log.
        std::FILE* out = std::fopen(log.c_str(), "a");
        if (out) {
            dup2(fileno(out), STDOUT_FILENO);
            dup2(fileno(out), STDERR_FILENO);
        }
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails.
        _exit(127);
    }
    int status = 0;
    // A wait cut short by a signal is retried.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::ifstream in(log);
    std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps only the last 2000 characters. The status shows -1 when the child was ended by a
    // signal rather than exiting.
    error_ = program + " failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "): " +
             output.substr(output.size() > 2000 ? output.size() - 2000 : 0);
    return false;
}

bool PrivatePgServer::makeCluster()
{
    // mkdtemp rewrites the XXXXXX in place, so the name must be a writable array.
    char name[] = "/tmp/orva-pg-XXXXXX";
    if (!mkdtemp(name)) {
        error_ = std::string("cannot make a temporary folder: ") + std::strerror(errno);
        return false;
    }
    folder_ = name;
    chmod(name, 0755); // the test, root or not, reaches the socket inside
    if (geteuid() == 0) {
        const passwd* account = getpwnam("postgres");
        // As root, initdb and the server run as postgres and must be able to create files in this
        // folder.
        if (!account || chown(name, account->pw_uid, account->pw_gid) != 0) {
            error_ = "cannot give the server's folder to the postgres account";
            return false;
        }
    }
    // initdb gets trust authentication and the C locale; --no-sync skips syncing the new files to
    // disk.
    if (!runServerProgram("initdb", {"-D", folder_ + "/data", "-U", superuser_, "--auth=trust", "--no-sync",
                                     "--encoding=UTF8", "--locale=C"}))
        return false;
    // The superuser needs no password; every other role signs in with its own.
    std::ofstream hba(folder_ + "/data/pg_hba.conf", std::ios::trunc);
    // The lines are matched in order, and this replaces initdb's file. The superuser matches the
    // first line and needs no password; every other role falls to the second and must give its
    // password.
    hba << "local all " << superuser_ << " trust\nlocal all all scram-sha-256\n";
    return hba.good();
}

bool PrivatePgServer::start()
{
    error_.clear();
    // The programs and the cluster are kept from earlier calls, so a start after stop() reuses the
    // same data.
    if (bin_.empty() && !findPrograms())
        return false;
    if (folder_.empty() && !makeCluster())
        return false;
    // An empty listen_addresses turns TCP off, and -k puts the socket in the folder; the whole
    // string reaches the server as one -o argument.
    std::string options = "-c listen_addresses='' -k " + folder_;
    if (!durable_)
        options += " -c fsync=off -c synchronous_commit=off -c full_page_writes=off";
    // -w: pg_ctl returns once the server accepts connections (or has failed).
    if (!runServerProgram("pg_ctl", {"-D", folder_ + "/data", "-l", folder_ + "/server.log", "-o", options, "-w",
                                     "-t", "120", "start"}))
        return false;
    // running_ is set before the ping, so the destructor stops the server even when the ping
    // fails.
    running_ = true;
    if (PQping(conninfo("postgres").c_str()) != PQPING_OK) {
        error_ = "the server started but does not answer on " + folder_;
        return false;
    }
    return true;
}

bool PrivatePgServer::stop(const std::string& mode)
{
    if (!running_)
        return true;
    // running_ stays true when pg_ctl stop fails, so the destructor tries again.
    running_ = !runServerProgram("pg_ctl", {"-D", folder_ + "/data", "-m", mode, "-w", "-t", "120", "stop"});
    return !running_;
}

std::string PrivatePgServer::conninfo(const std::string& database) const
{
    // A host that starts with a slash is a socket folder to libpq; the port selects the socket
    // file's name inside that folder.
    return "host=" + folder_ + " port=5432 user=" + superuser_ + " dbname=" + database;
}

bool PrivatePgServer::execute(const std::string& database, const std::string& sql)
{
    // Each statement opens its own connection; PQconnectdb returns a connection even on failure,
    // so PQfinish runs on both paths.
    PGconn* connection = PQconnectdb(conninfo(database).c_str());
    bool ok = PQstatus(connection) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(connection, sql.c_str());
        // Both statements without rows and queries count as success; any rows returned are
        // dropped.
        ok = PQresultStatus(result) == PGRES_COMMAND_OK || PQresultStatus(result) == PGRES_TUPLES_OK;
        if (!ok)
            error_ = sql + ": " + PQresultErrorMessage(result);
        PQclear(result);
    } else {
        error_ = PQerrorMessage(connection);
    }
    PQfinish(connection);
    return ok;
}

bool PrivatePgServer::createDatabase(const std::string& name)
{
    return execute("postgres", "CREATE DATABASE " + quoted(name));
}

bool PrivatePgServer::createRole(const std::string& name, const std::string& password)
{
    // The password goes in as a quoted string literal, the role name as a quoted identifier.
    return execute("postgres", "CREATE ROLE " + quoted(name) + " LOGIN PASSWORD " + literal(password));
}
