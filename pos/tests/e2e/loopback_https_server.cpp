#include "loopback_https_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cstdlib>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Casts through unsigned char because tolower is undefined for negative char values.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Strips spaces and tabs at both ends; a value made only of blanks gives an empty string.
std::string trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t");
    size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// Describes the oldest error in OpenSSL's error queue for this thread.
std::string sslError()
{
    char text[256];
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return text;
}

} // namespace

// A linear scan in arrival order, so repeated headers all come back, first one first.
std::vector<std::string> HttpRequest::header(const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name))
            values.push_back(value);
    }
    return values;
}

bool makeSelfSignedCertificate(const std::string& host, const std::string& certificateFile,
                               const std::string& keyFile)
{
    // The child runs openssl req for an EC P-256 key with no passphrase, valid one day, with host
    // as both common name and DNS subject alternative name. execlp searches PATH, and a failed
    // exec exits 127 so the parent sees a failure.
    pid_t pid = fork();
    if (pid == 0) {
        const std::string subject = "/CN=" + host;
        const std::string names = "subjectAltName=DNS:" + host;
        execlp("openssl", "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
               "-nodes", "-days", "1", "-subj", subject.c_str(), "-addext", names.c_str(), "-keyout",
               keyFile.c_str(), "-out", certificateFile.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // True only when fork worked and openssl exited with status 0.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// stopping_ is set under the lock, and serve() sees it at its next check, so the join returns. The
// listener and context are freed only after the thread that uses them has ended.
LoopbackHttpsServer::~LoopbackHttpsServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
    if (context_)
        SSL_CTX_free(static_cast<SSL_CTX*>(context_));
}

bool LoopbackHttpsServer::start(const std::string& certificateFile, const std::string& keyFile,
                                const std::string& answer)
{
    // answer_ is set before the thread starts, so serve() can read it without the lock.
    answer_ = answer;
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // Stored before the checks, so the destructor frees the context even when start() fails.
    context_ = ctx;
    if (!ctx || SSL_CTX_use_certificate_file(ctx, certificateFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        error_ = "certificate: " + sslError();
        return false;
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // any free port
    socklen_t length = sizeof address;
    // getsockname reads back the port the kernel picked at bind time.
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error_ = "cannot listen on the loopback interface";
        return false;
    }
    port_ = ntohs(address.sin_port);
    // The thread starts only after every step succeeded, so a false return leaves nothing running.
    thread_ = std::thread([this] { serve(); });
    return true;
}

std::optional<HttpRequest> LoopbackHttpsServer::waitForRequest(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns at once if a request has already arrived. On time-out request_ is still empty and
    // nothing is returned; otherwise the caller gets a copy.
    arrived_.wait_for(lock, limit, [this] { return request_.has_value(); });
    return request_;
}

void LoopbackHttpsServer::serve()
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Once one request is stored the loop ends, so later connections are never accepted.
            if (stopping_ || request_)
                return;
        }
        pollfd fd{listener_, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0)
            continue; // look at the stop flag again
        int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        timeval patience{5, 0}; // a stuck client must not hold the test
        setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
        // A failed handshake or a client that closes early stores nothing, so the loop goes on
        // accepting.
        serveOne(connection);
        close(connection);
    }
}

bool LoopbackHttpsServer::serveOne(int connection)
{
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(context_));
    SSL_set_fd(ssl, connection);
    bool done = false;
    if (SSL_accept(ssl) == 1) {
        std::string data;
        char buffer[4096];
        size_t headerEnd = std::string::npos;
        // Reads until the blank line that ends the headers. End of stream, an error or the 5 s
        // receive time-out leaves headerEnd at npos, and the connection is dropped without an
        // answer.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0)
                break;
            data.append(buffer, static_cast<size_t>(n));
        }
        if (headerEnd != std::string::npos) {
            HttpRequest request;
            std::string head = data.substr(0, headerEnd);
            size_t lineEnd = head.find("\r\n");
            std::string requestLine = head.substr(0, lineEnd);
            // Splits at the first and last spaces: "POST /send HTTP/1.1" gives method POST, target
            // /send and version HTTP/1.1. A line without two separate spaces leaves all three
            // empty.
            size_t s1 = requestLine.find(' ');
            size_t s2 = requestLine.rfind(' ');
            if (s1 != std::string::npos && s2 > s1) {
                request.method = requestLine.substr(0, s1);
                request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
                request.version = requestLine.substr(s2 + 1);
            }
            // Each pass starts just after a CRLF and ends at the next one. A head holding only the
            // request line has lineEnd at npos and yields no headers, and lines without a colon
            // are skipped.
            for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
                size_t start = at + 2;
                size_t next = head.find("\r\n", start);
                std::string line = head.substr(start, next == std::string::npos ? std::string::npos : next - start);
                size_t colon = line.find(':');
                if (colon != std::string::npos)
                    request.headers.emplace_back(line.substr(0, colon), trim(line.substr(colon + 1)));
                at = next;
            }
            std::vector<std::string> lengths = request.header("Content-Length");
            // Only the first Content-Length counts. A missing or unreadable one gives 0, so the
            // body is then only what came in with the headers.
            size_t length = lengths.empty() ? 0 : std::strtoul(lengths[0].c_str(), nullptr, 10);
            std::vector<std::string> expect = request.header("Expect");
            // A client that asked for 100-continue waits for this before sending the body, so it
            // must go out before the body is read.
            if (!expect.empty() && lower(expect[0]) == "100-continue") {
                const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
                SSL_write(ssl, go.data(), static_cast<int>(go.size()));
            }
            // The body starts with the bytes already read past the headers. Reading stops at the
            // declared length or when the stream ends, and any bytes beyond the length are kept.
            request.body = data.substr(headerEnd + 4);
            while (request.body.size() < length) {
                int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.body.append(buffer, static_cast<size_t>(n));
            }
            const std::string response = "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n"
                                         "Content-Length: " + std::to_string(answer_.size()) +
                                         "\r\nConnection: close\r\n\r\n" + answer_;
            SSL_write(ssl, response.data(), static_cast<int>(response.size()));
            SSL_shutdown(ssl);
            {
                // Stored only after the answer has been written, so a test that sees the request
                // knows the reply was already sent to the client.
                std::lock_guard<std::mutex> lock(mutex_);
                request_ = request;
            }
            arrived_.notify_all();
            done = true;
        }
    }
    SSL_free(ssl);
    return done;
}
