/*
 * Wraps libpq for the database store. A PgConnection holds one PGconn, and every call goes through
 * it: exec runs one parameterised statement, send and receive split one statement into two steps,
 * sendAll and receiveAll run a batch in pipeline mode, and copyOut streams a COPY's rows. Each
 * answer becomes a PgResult, which decides success and an error line once, when built. Its
 * accessors answer zero, empty or null for a failed result or an out-of-range cell. connect must
 * succeed before anything else; otherwise each call fails with "not connected".
 */
#include "store/postgres/pg_connection.h"

#include <cstdlib>
#include <cstring>

// Keeps the first line, drops a leading ERROR or FATAL tag, and strips trailing spaces and
// carriage returns; "ERROR:  deadlock detected\nDETAIL: ..." becomes "deadlock detected". A null
// message gives an empty string.
std::string firstLineOf(const char* message)
{
    std::string line = message ? message : "";
    line = line.substr(0, line.find('\n'));
    for (const char* prefix : {"ERROR:  ", "FATAL:  "}) {
        if (line.rfind(prefix, 0) == 0)
            line.erase(0, std::strlen(prefix));
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// Only COMMAND_OK and TUPLES_OK count as success, so a COPY or pipeline status is a failure here.
// A null result is a failure with no SQLSTATE. The connection's message, or a fixed text when that
// is empty, stands in when the result gives no message of its own.
PgResult::PgResult(PGresult* result, const std::string& connectionError) : result_(result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    ok_ = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok_)
        return;
    if (result) {
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        sqlstate_ = state ? state : "";
        error_ = firstLineOf(PQresultErrorMessage(result));
    }
    if (error_.empty())
        error_ = connectionError.empty() ? "no answer from the database server" : connectionError;
}

int PgResult::rows() const { return ok_ && result_ ? PQntuples(result_.get()) : 0; }

long long PgResult::affected() const
{
    // PQcmdTuples gives the count as text, and that text is empty for commands without a count;
    // strtoll reads an empty text as 0.
    return ok_ && result_ ? std::strtoll(PQcmdTuples(result_.get()), nullptr, 10) : 0;
}

std::string PgResult::text(int row, int column) const { return std::string(view(row, column)); }

std::string_view PgResult::view(int row, int column) const
{
    // rows() is 0 for a failed or null result, so the test returns before PQnfields is called on
    // no result. The view points into the result and is valid only as long as the result is.
    if (row >= rows() || column >= PQnfields(result_.get()))
        return {};
    return std::string_view(PQgetvalue(result_.get(), row, column),
                            static_cast<size_t>(PQgetlength(result_.get(), row, column)));
}

bool PgResult::isNull(int row, int column) const
{
    // Cells out of range, and cells of a failed result, count as null, and number() then answers
    // 0.
    return row >= rows() || column >= PQnfields(result_.get()) || PQgetisnull(result_.get(), row, column);
}

long long PgResult::number(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    return std::strtoll(PQgetvalue(result_.get(), row, column), nullptr, 10);
}

bool PgConnection::connect(std::string& why)
{
    // Defaults for a counter: a server that does not answer (a machine
    // switched off, a network that drops packets) is given up after seconds,
    // not after the system's minutes. The connection string's own values
    // come after these and win.
    const char* const keywords[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                                    "dbname", nullptr};
    const char* const values[] = {"5", "10", "5", "3", conninfo_.c_str(), nullptr};
    // The final 1 makes libpq read the dbname entry as a whole connection string.
    connection_.reset(PQconnectdbParams(keywords, values, 1));
    if (!connection_) {
        why = "out of memory";
        return false;
    }
    if (PQstatus(connection_.get()) != CONNECTION_OK) {
        why = firstLineOf(PQerrorMessage(connection_.get()));
        // A failed connection is dropped, so connected() answers false and the other calls report
        // no connection.
        connection_.reset();
        return false;
    }
    // The store's statements make no notices worth showing a cashier.
    PQsetNoticeProcessor(connection_.get(), [](void*, const char*) {}, nullptr);
    // A counter that vanished in the middle of a transaction (a machine
    // switched off, a cable pulled) would hold its locks until the server
    // noticed, and every other counter would wait: the server ends such a
    // session after 30 s. The store never waits for anyone inside a
    // transaction, so none of its own lasts that long. An engine that does
    // not know the setting keeps its own rule.
    PGresult* set = PQexec(connection_.get(), "SET idle_in_transaction_session_timeout = '30s'");
    PQclear(set);
    return true;
}

bool PgConnection::connected() const { return connection_ && PQstatus(connection_.get()) == CONNECTION_OK; }

void PgConnection::disconnect() { connection_.reset(); }

PgResult PgConnection::exec(const std::string& sql, const std::vector<std::string>& values)
{
    if (!connection_)
        return PgResult(nullptr, "not connected to the database server");
    // The pointers borrow from `values`, which outlives the call. Every parameter is sent as text,
    // and the server infers its type.
    std::vector<const char*> pointers;
    pointers.reserve(values.size());
    for (const std::string& value : values)
        pointers.push_back(value.c_str());
    PGresult* result = PQexecParams(connection_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    pointers.data(), nullptr, nullptr, 0);
    // The connection's message is only a fallback, used when the result is null or carries no
    // message.
    return PgResult(result, firstLineOf(PQerrorMessage(connection_.get())));
}

bool PgConnection::send(const std::string& sql, std::string& why)
{
    // The statement is sent with no parameters, and its answer is collected by receive(). libpq
    // accepts no other query on the connection until that answer has been read.
    if (connection_ && PQsendQueryParams(connection_.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        return true;
    why = connection_ ? firstLineOf(PQerrorMessage(connection_.get())) : "not connected to the database server";
    return false;
}

PgResult PgConnection::receive()
{
    if (!connection_)
        return PgResult(nullptr, "not connected to the database server");
    PgResult answer(PQgetResult(connection_.get()), firstLineOf(PQerrorMessage(connection_.get())));
    // The end of the answer (one statement sent: one result, then none).
    while (PGresult* more = PQgetResult(connection_.get()))
        PQclear(more);
    return answer;
}

// When the batch cannot be sent, each statement still gets a failed result with the same reason,
// so callers index results just as they index statements.
std::vector<PgResult> PgConnection::execAll(const std::vector<Statement>& statements)
{
    std::string why;
    if (sendAll(statements, why))
        return receiveAll(statements.size());
    std::vector<PgResult> failed;
    while (failed.size() < statements.size())
        failed.emplace_back(nullptr, why);
    return failed;
}

bool PgConnection::sendAll(const std::vector<Statement>& statements, std::string& why)
{
    PGconn* connection = connection_.get();
    if (!connection) {
        why = "not connected to the database server";
        return false;
    }
    // Fails, sending nothing, when libpq will not enter pipeline mode, for example while the
    // connection is busy.
    if (!PQenterPipelineMode(connection)) {
        why = firstLineOf(PQerrorMessage(connection));
        return false;
    }
    bool sent = true;
    for (const Statement& statement : statements) {
        std::vector<const char*> pointers;
        for (const std::string& value : statement.values)
            pointers.push_back(value.c_str());
        // After the first failed send, short-circuiting skips the remaining sends, though the loop
        // still builds their pointers.
        sent = sent && PQsendQueryParams(connection, statement.sql.c_str(), static_cast<int>(pointers.size()),
                                         nullptr, pointers.data(), nullptr, nullptr, 0);
    }
    // The sync also flushes what was sent: the server starts at once.
    sent = sent && PQpipelineSync(connection);
    if (!sent) {
        why = firstLineOf(PQerrorMessage(connection));
        // Pipeline mode is left again so that the connection can take ordinary statements.
        PQexitPipelineMode(connection);
        return false;
    }
    return true;
}

std::vector<PgResult> PgConnection::receiveAll(size_t count)
{
    std::vector<PgResult> results;
    PGconn* connection = connection_.get();
    // Pads the results with failures up to `count`, so there is one result per statement even when
    // reading stops early.
    auto failAll = [&](const std::string& why) {
        while (results.size() < count)
            results.emplace_back(nullptr, why);
        return std::move(results);
    };
    if (!connection)
        return failAll("not connected to the database server");
    // Each statement's result is followed by a null; the sync's own result ends the batch.
    std::string firstFailure;
    for (size_t i = 0; i < count; ++i) {
        PGresult* result = PQgetResult(connection);
        if (!result)
            return failAll(firstLineOf(PQerrorMessage(connection)));
        // Once a statement fails, the server skips the rest of the batch up to the sync. Each
        // skipped statement gets the first failure's text: if statement 2 deadlocks, statements 3
        // and 4 report that deadlock too.
        if (PQresultStatus(result) == PGRES_PIPELINE_ABORTED) {
            PQclear(result);
            results.emplace_back(nullptr, firstFailure.empty() ? "not run" : firstFailure);
        } else {
            results.emplace_back(result, firstLineOf(PQerrorMessage(connection)));
            if (!results.back().ok() && firstFailure.empty())
                firstFailure = results.back().error();
        }
        while (PGresult* extra = PQgetResult(connection))
            PQclear(extra);
    }
    // Reads on to the sync's result so that the connection is idle before pipeline mode is left.
    for (PGresult* rest; (rest = PQgetResult(connection)) != nullptr;) {
        const bool synced = PQresultStatus(rest) == PGRES_PIPELINE_SYNC;
        PQclear(rest);
        if (synced)
            break;
    }
    PQexitPipelineMode(connection);
    return results;
}

// Reads whatever input has already arrived, without waiting. It answers false when there is no
// connection or the read fails, for example on a lost connection.
bool PgConnection::takeInWaiting() { return connection_ && PQconsumeInput(connection_.get()) == 1; }

PgResult PgConnection::copyOut(const std::string& sql, const std::function<bool(std::string_view piece)>& take)
{
    PGconn* connection = connection_.get();
    if (!connection)
        return PgResult(nullptr, "not connected to the database server");
    PGresult* start = PQexec(connection, sql.c_str());
    // Anything other than the start of a copy, such as a syntax error or an ordinary result, is
    // returned as it is.
    if (PQresultStatus(start) != PGRES_COPY_OUT)
        return PgResult(start, firstLineOf(PQerrorMessage(connection)));
    PQclear(start);
    bool wanted = true;
    char* piece = nullptr;
    int size = 0;
    while ((size = PQgetCopyData(connection, &piece, 0)) > 0) {
        // When `take` answers false, the server is asked to cancel, and the remaining pieces are
        // read and freed without being handed on. The copy's end still has to be reached before
        // the connection can run anything else.
        if (wanted && !take(std::string_view(piece, static_cast<size_t>(size)))) {
            wanted = false;
            if (PGcancel* cancel = PQgetCancel(connection)) {
                // Holds the cancel's error text, which is discarded.
                char ignored[256];
                PQcancel(cancel, ignored, sizeof ignored);
                PQfreeCancel(cancel);
            }
        }
        PQfreemem(piece);
    }
    // The copy's end (-1), or its connection lost (-2): its result follows.
    PgResult end(PQgetResult(connection), firstLineOf(PQerrorMessage(connection)));
    while (PGresult* more = PQgetResult(connection))
        PQclear(more);
    return end;
}

bool isRetryable(const PgResult& result)
{
    const std::string& state = result.sqlstate();
    // Standard PostgreSQL codes: an empty state (no answer from the server), 40001 serialization
    // failure, 40P01 deadlock, class 08 connection errors, and 57P01 to 57P03 server shutdown or
    // not yet accepting connections. Each may succeed when run again.
    return state.empty() || state == "40001" || state == "40P01" || state.rfind("08", 0) == 0 ||
           state == "57P01" || state == "57P02" || state == "57P03";
}

// Parses the string without connecting. True means it parsed, and `hasPassword` then says whether
// it sets a non-empty password.
bool conninfoHasPassword(const std::string& conninfo, bool& hasPassword, std::string& why)
{
    hasPassword = false;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (!options) {
        why = error ? firstLineOf(error) : "out of memory";
        PQfreemem(error);
        return false;
    }
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::strcmp(option->keyword, "password") == 0 && option->val && option->val[0] != '\0')
            hasPassword = true;
    }
    PQconninfoFree(options);
    return true;
}
