// An HTTPS server on a free loopback port that takes one request, answers it
// with a small JSON body and keeps it for the test to check.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // Values of the header `name` (compared without regard to case).
    std::vector<std::string> header(const std::string& name) const;
};

class LoopbackHttpsServer {
public:
    LoopbackHttpsServer() = default;
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    // Listens on 127.0.0.1 with the PEM certificate and key; false with a
    // reason in error() when that cannot be done.
    bool start(const std::string& certificateFile, const std::string& keyFile, const std::string& answer);
    int port() const { return port_; }
    const std::string& error() const { return error_; }

    // The request once it has been read whole, or nothing after `limit`.
    std::optional<HttpRequest> waitForRequest(std::chrono::milliseconds limit);

private:
    void serve();
    bool serveOne(int connection);

    void* context_ = nullptr; // SSL_CTX
    int listener_ = -1;
    int port_ = 0;
    std::string answer_;
    std::string error_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::optional<HttpRequest> request_;
    bool stopping_ = false;
};

// Makes a self-signed certificate for `host` (with the key beside it) with
// the openssl command; false when that fails.
bool makeSelfSignedCertificate(const std::string& host, const std::string& certificateFile,
                               const std::string& keyFile);
