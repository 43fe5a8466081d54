// A PostgreSQL server of a test's own: initdb into a fresh temporary folder,
// listening only on a Unix socket in that folder (no TCP), run as the
// `postgres` account when the test runs as root (the server refuses root).
// The destructor stops it and removes the folder.
//
//   PrivatePgServer server;
//   ASSERT_TRUE(server.start()) << server.error();
//   ASSERT_TRUE(server.createDatabase("shop")) << server.error();
//   connect with server.conninfo("shop")
//
// The server's programs are looked for in PG_BIN_DIR (when set), then in
// /usr/lib/postgresql/<version>/bin (the highest version), then on PATH; with
// none, start() fails and says so: a test never passes without its server.
#pragma once

#include <string>
#include <vector>

class PrivatePgServer {
public:
    // `durable`: the server syncs its writes as a real one does (benchmarks);
    // tests run with fsync off, since they stop programs, not the machine.
    explicit PrivatePgServer(bool durable = false) : durable_(durable) {}
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer&) = delete;
    PrivatePgServer& operator=(const PrivatePgServer&) = delete;

    // Makes the cluster (first time) and starts the server; returns once it
    // accepts connections. False with the reason in error().
    bool start();
    // Stops the server: "fast" (clients cut off, clean shutdown) or
    // "immediate" (as a crash). The cluster stays for start() again.
    bool stop(const std::string& mode = "fast");
    bool running() const { return running_; }

    // A database of that name, owned by the superuser.
    bool createDatabase(const std::string& name);
    // A login role with a password (for password checks: every role but the
    // superuser signs in with its password).
    bool createRole(const std::string& name, const std::string& password);
    // Runs one SQL statement as the superuser in `database`.
    bool execute(const std::string& database, const std::string& sql);

    // Connection string for `database` as the superuser (no password).
    std::string conninfo(const std::string& database) const;
    // The folder holding the socket (the libpq host).
    const std::string& socketFolder() const { return folder_; }
    const std::string& superuser() const { return superuser_; }
    const std::string& error() const { return error_; }

private:
    bool runServerProgram(const std::string& program, const std::vector<std::string>& args);
    bool findPrograms();
    bool makeCluster();

    bool durable_;
    bool running_ = false;
    std::string bin_;
    std::string folder_;
    std::string superuser_ = "orva_test";
    std::string error_;
};
