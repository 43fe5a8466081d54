// The transaction runner's retry rule, against the real server: what the
// database asks to be tried again is tried again, a bounded number of times,
// each attempt rolled back whole; nothing else is retried; and a change whose
// COMMIT went unanswered is looked up before it is made again.
#include "test_database.h"

#include "store/postgres/pg_transaction.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class PgTransactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeTestDatabase(conninfo_));
        connection_ = std::make_unique<PgConnection>(conninfo_);
        std::string why;
        ASSERT_TRUE(connection_->connect(why)) << why;
        ASSERT_TRUE(connection_->exec("CREATE TABLE attempts (n INT PRIMARY KEY)").ok());
    }

    long long rows() { return connection_->exec("SELECT count(*) FROM attempts").number(0, 0); }

    std::string conninfo_;
    std::unique_ptr<PgConnection> connection_;
};

// Each attempt first writes its own row, then fails the way the table says.
TxBodyResult failingAttempt(PgConnection& db, int attempt, const std::vector<std::string>& failures)
{
    PgResult wrote = db.exec("INSERT INTO attempts (n) VALUES ($1)", {std::to_string(attempt)});
    if (!wrote.ok())
        return {TxEnd::Failed, std::move(wrote)};
    if (attempt > static_cast<int>(failures.size()))
        return {TxEnd::Commit, {}};
    const std::string& failure = failures[static_cast<size_t>(attempt - 1)];
    if (failure == "connection lost")
        return {TxEnd::Failed, db.exec("SELECT pg_terminate_backend(pg_backend_pid())")};
    return {TxEnd::Failed,
            db.exec("DO $$BEGIN RAISE EXCEPTION 'injected' USING ERRCODE = '" + failure + "'; END$$")};
}

TEST_F(PgTransactionTest, RetriesOnlyWhatTheDatabaseAsksForAndAtMostFiveTimes)
{
    const struct {
        const char* label;
        std::vector<std::string> failures; // of the attempts, in order
        TxOutcome outcome;
        int attempts;
    } cases[] = {
        {"serialization failure twice", {"40001", "40001"}, TxOutcome::Committed, 3},
        {"deadlock once", {"40P01"}, TxOutcome::Committed, 2},
        {"connection lost in the middle", {"connection lost"}, TxOutcome::Committed, 2},
        {"serialization failure every time", {"40001", "40001", "40001", "40001", "40001"}, TxOutcome::Failed, 5},
        {"a unique violation is no reason to retry", {"23505"}, TxOutcome::Failed, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(connection_->exec("DELETE FROM attempts").ok());
        int attempt = 0;
        std::string why;
        const TxOutcome outcome = runTransaction(
            *connection_, [&](PgConnection& db) { return failingAttempt(db, ++attempt, c.failures); }, why);
        EXPECT_EQ(outcome, c.outcome) << why;
        EXPECT_EQ(attempt, c.attempts);
        // Only the attempt that committed left its row.
        EXPECT_EQ(rows(), c.outcome == TxOutcome::Committed ? 1 : 0);
        if (c.outcome == TxOutcome::Failed) {
            EXPECT_NE(why.find("injected"), std::string::npos) << why;
        }
    }
}

TEST_F(PgTransactionTest, AChangeWhoseCommitWentUnansweredIsLookedUpFirst)
{
    for (bool keptBefore : {true, false}) {
        SCOPED_TRACE(keptBefore ? "it was kept" : "it was lost");
        int ran = 0;
        TxOptions options;
        options.mayBeCommitted = true;
        options.wasCommitted = [&](PgConnection&, bool& committed) {
            committed = keptBefore;
            return true;
        };
        std::string why;
        const TxOutcome outcome = runTransaction(
            *connection_,
            [&](PgConnection&) -> TxBodyResult {
                ++ran;
                return {TxEnd::Commit, {}};
            },
            why, options);
        EXPECT_EQ(outcome, TxOutcome::Committed) << why;
        EXPECT_EQ(ran, keptBefore ? 0 : 1);
    }
}

} // namespace
