#include "store/postgres/pg_transaction.h"

#include <chrono>
#include <thread>

void waitBeforeAttempt(int attempt)
{
    if (attempt > 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(50 << (attempt - 2)));
}

TxOutcome runTransaction(PgConnection& connection, const std::function<TxBodyResult(PgConnection&)>& body,
                         std::string& why, const TxOptions& options)
{
    bool uncertain = options.mayBeCommitted; // a COMMIT may have been kept without our hearing of it
    for (int attempt = 1; attempt <= PG_ATTEMPTS; ++attempt) {
        waitBeforeAttempt(attempt);
        if (!connection.connected() && !connection.connect(why))
            continue;
        if (uncertain && options.wasCommitted) {
            bool committed = false;
            if (!options.wasCommitted(connection, committed)) {
                why = "cannot tell whether the change was kept";
                continue;
            }
            if (committed)
                return TxOutcome::Committed;
        }
        PgResult begin = connection.exec("BEGIN");
        if (!begin.ok()) {
            why = begin.error();
            if (!isRetryable(begin))
                return TxOutcome::Failed;
            connection.disconnect();
            continue;
        }
        TxBodyResult result = body(connection);
        if (result.end != TxEnd::Commit) {
            connection.exec("ROLLBACK");
            if (result.end == TxEnd::Abandon)
                return TxOutcome::Abandoned;
            why = result.failure.error();
            if (!isRetryable(result.failure))
                return TxOutcome::Failed;
            if (!connection.connected())
                connection.disconnect();
            continue;
        }
        if (options.beforeCommit)
            options.beforeCommit();
        result.withCommit.push_back({"COMMIT", {}});
        std::vector<PgResult> answers = connection.execAll(result.withCommit);
        PgResult commit = std::move(answers.back());
        answers.pop_back();
        for (PgResult& answer : answers) {
            if (!answer.ok()) {
                commit = std::move(answer); // the first failure; the COMMIT after it was never run
                break;
            }
        }
        if (!commit.ok() && connection.connected())
            connection.exec("ROLLBACK"); // a write before the COMMIT failed: the transaction is still open
        if (commit.ok())
            return TxOutcome::Committed;
        why = commit.error();
        if (!isRetryable(commit))
            return TxOutcome::Failed;
        // A serialization failure at COMMIT rolled back for sure; a lost
        // connection leaves it open whether the server committed.
        if (!connection.connected()) {
            uncertain = true;
            connection.disconnect();
        }
    }
    return TxOutcome::Failed;
}
