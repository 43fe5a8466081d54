// Running one change of the store as one transaction, again when the
// database asks for it or the connection is lost, a bounded number of times.
//
// The rule: a failure that isRetryable() (serialization failure 40001,
// deadlock 40P01, a lost or refused connection) rolls back, reconnects when
// needed, waits a little longer each time and runs the whole body again, at
// most PG_ATTEMPTS times; any other failure ends at once. When the
// connection was lost around COMMIT, nobody knows whether the change was
// kept: before running it again, `wasCommitted` looks for the change's own
// id in the database, so a change is never made twice.
#pragma once

#include "store/postgres/pg_connection.h"

#include <functional>
#include <string>

constexpr int PG_ATTEMPTS = 5;

enum class TxEnd {
    Commit,  // the body did its work: commit it
    Abandon, // the body found the change cannot be made: roll back, no error
    Failed,  // a statement failed: `failure` says which way
};

struct TxBodyResult {
    TxEnd end = TxEnd::Commit;
    PgResult failure; // when Failed
    // On Commit: statements sent together with the COMMIT, in one round trip
    // (the fewer trips while a lock is held, the less the other counters wait).
    std::vector<PgConnection::Statement> withCommit = {};
};

enum class TxOutcome { Committed, Abandoned, Failed };

struct TxOptions {
    // After a lost connection, before the body runs again: whether the
    // change is already in the database (found its id). Left empty for a
    // body that may safely run twice (one that only reads).
    std::function<bool(PgConnection&, bool& committed)> wasCommitted;
    // Runs just before COMMIT is sent (a test build's fault point).
    std::function<void()> beforeCommit;
    // The change may already have been committed (its COMMIT went unanswered
    // before this call): `wasCommitted` is asked before the first attempt.
    bool mayBeCommitted = false;
};

// Runs `body` between BEGIN and COMMIT. On Failed, `why` holds the last
// failure's message.
TxOutcome runTransaction(PgConnection& connection, const std::function<TxBodyResult(PgConnection&)>& body,
                         std::string& why, const TxOptions& options = {});

// The pause before attempt `attempt` (from 2): 50 ms, doubling.
void waitBeforeAttempt(int attempt);
