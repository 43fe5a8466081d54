// A thin RAII layer over libpq: one connection to the store's database, the
// result of one statement, and statements run with their values passed apart
// from the SQL text (never spliced in), all values as text.
#pragma once

#include <libpq-fe.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The result of one statement. A failed statement keeps its SQLSTATE and the
// server's (or the client library's) message.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(PGresult* result, const std::string& connectionError = "");

    bool ok() const { return ok_; }
    // Five characters ("40001"); "" when the statement never reached the server.
    const std::string& sqlstate() const { return sqlstate_; }
    // The first line of the error message; "" when ok.
    const std::string& error() const { return error_; }

    int rows() const;
    // The rows an INSERT, UPDATE or DELETE touched.
    long long affected() const;
    std::string text(int row, int column) const;
    // The same, as long as the result lives.
    std::string_view view(int row, int column) const;
    bool isNull(int row, int column) const;
    // The value as a whole number; 0 for NULL or anything that is not one.
    long long number(int row, int column) const;

private:
    struct Clear {
        void operator()(PGresult* result) const { PQclear(result); }
    };
    std::unique_ptr<PGresult, Clear> result_;
    bool ok_ = false;
    std::string sqlstate_;
    std::string error_;
};

class PgConnection {
public:
    explicit PgConnection(std::string conninfo) : conninfo_(std::move(conninfo)) {}
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Connects, or reconnects after the connection was lost. False with the
    // first line of the client library's message in `why`.
    bool connect(std::string& why);
    bool connected() const;
    void disconnect();

    // One statement; `values` are $1, $2, ... as text.
    PgResult exec(const std::string& sql, const std::vector<std::string>& values = {});

    // One statement sent without waiting for its answer, which receive()
    // then takes (the client works meanwhile while the server does). One at
    // a time: nothing else may be sent before its answer was received.
    // False with the client library's reason in `why` when it cannot be sent.
    bool send(const std::string& sql, std::string& why);
    PgResult receive();

    // Several statements sent at once and answered together (one round trip
    // to the server): the answers in order. After a failed statement the
    // rest are not run and answer with its failure.
    struct Statement {
        std::string sql;
        std::vector<std::string> values;
    };
    std::vector<PgResult> execAll(const std::vector<Statement>& statements);
    // The same in two halves: sendAll sends them (false with the client
    // library's reason in `why`), receiveAll waits for their `count` answers.
    // Nothing else may be sent in between.
    bool sendAll(const std::vector<Statement>& statements, std::string& why);
    std::vector<PgResult> receiveAll(size_t count);
    // Takes in what the server has sent so far, without waiting, so that a
    // long answer sent meanwhile does not hold the server up until it is
    // received. False when the connection is lost.
    bool takeInWaiting();

    // A `COPY (...) TO STDOUT` statement: each piece of its output is handed
    // to `take` as it arrives (valid for the call). When `take` answers
    // false the rest is not wanted: the server is asked to stop, and what it
    // sent meanwhile is passed over. The statement's result; after such a
    // stop, a failure (it was cancelled) or not (it had finished before).
    PgResult copyOut(const std::string& sql, const std::function<bool(std::string_view piece)>& take);

    const std::string& conninfo() const { return conninfo_; }

private:
    struct Finish {
        void operator()(PGconn* connection) const { PQfinish(connection); }
    };
    std::string conninfo_;
    std::unique_ptr<PGconn, Finish> connection_;
};

// The first line of a libpq message, without "ERROR:  "/"FATAL:  ".
std::string firstLineOf(const char* message);

// A failure worth trying again in a new transaction: a serialization failure
// or deadlock (40001, 40P01), or the connection lost or refused (class 08,
// the server shutting down or starting: 57P01..57P03, or no SQLSTATE at all
// because nothing reached the server).
bool isRetryable(const PgResult& result);

// Whether `conninfo` (a connection string or URI) names a password. False
// with the client library's reason in `why` when it cannot be read at all.
bool conninfoHasPassword(const std::string& conninfo, bool& hasPassword, std::string& why);
