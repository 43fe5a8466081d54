// A sale (or another change) whose COMMIT reached the server but whose
// answer never came back is made once: the counter, reconnecting, finds the
// change by its id instead of making it again. A relay of the test's own
// stands between the counter and the server and cuts the connection at the
// server's "COMMIT" answer.
#include "../pos_fixture.h"
#include "test_database.h"

#include "store/postgres/pg_connection.h"
#include "store/postgres/pg_schema.h"
#include "store/store_config.h"

#include <atomic>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace {

// Relays connections from a socket in a folder of its own to the server's,
// and, once armed, drops the first connection whose server answers a COMMIT,
// without passing that answer on.
class CommitAnswerCutter {
public:
    // The server's socket path is built as its folder plus ".s.PGSQL.5432", and the relay's own
    // socket takes the same file name in its folder.
    explicit CommitAnswerCutter(const std::string& serverFolder) : serverSocket_(serverFolder + "/.s.PGSQL.5432")
    {
        // mkdtemp fills in the XXXXXX in place, so name becomes the new folder's path; when it
        // fails, folder_ stays empty and ready_ ends up false.
        char name[] = "/tmp/orva-relay-XXXXXX";
        folder_ = mkdtemp(name) ? name : "";
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(folder_ + "/.s.PGSQL.5432");
        // The acceptor thread starts only when the folder, the bind and the listen have all
        // succeeded.
        ready_ = !folder_.empty() && bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 listen(listener_, 8) == 0;
        if (ready_)
            acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~CommitAnswerCutter()
    {
        // Set first, so each relay loop sees it within one 200 ms poll. Shutting and closing the
        // listener makes accept4 fail and acceptLoop return, and the acceptor is joined before
        // relays_ is walked, so nothing adds to it during the joins.
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        if (acceptor_.joinable())
            acceptor_.join();
        for (std::thread& relay : relays_)
            relay.join();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    bool ready() const { return ready_; }
    const std::string& folder() const { return folder_; }
    void arm() { armed_ = true; }
    bool cut() const { return cuts_ > 0; }
    int cuts() const { return cuts_; }

private:
    static sockaddr_un addressOf(const std::string& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        return address;
    }

    void acceptLoop()
    {
        for (;;) {
            // A failed accept, as after the destructor closes the listener, ends the loop.
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                return;
            const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_un address = addressOf(serverSocket_);
            // When the server cannot be reached, this client is dropped and the next one is
            // awaited.
            if (connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                close(client);
                close(server);
                continue;
            }
            // relays_ is changed only on the acceptor thread, and the destructor reads it only
            // after that thread is joined.
            relays_.emplace_back([this, client, server] { relay(client, server); });
        }
    }

    // Bytes go through as they come; the server's are also read as messages
    // (a type byte, then a length that counts itself) to find COMMIT's answer.
    void relay(int client, int server)
    {
        std::string fromServer;
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        while (!stopping_) {
            // The 200 ms timeout lets the loop recheck stopping_ even when neither side sends
            // anything.
            if (poll(ends, 2, 200) < 0)
                break;
            char buffer[8192];
            if (ends[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = read(client, buffer, sizeof buffer);
                // The client's bytes pass unchanged; an end of file or a short write ends the
                // relay.
                if (n <= 0 || write(server, buffer, static_cast<size_t>(n)) != n)
                    break;
            }
            if (ends[1].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = read(server, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                // The server's bytes are collected, because a message can be split across reads.
                fromServer.append(buffer, static_cast<size_t>(n));
                size_t passed = 0;
                bool cutHere = false;
                // Five bytes hold the type byte and the 4-byte big-endian length. The length
                // counts itself but not the type, so a whole message is 1 + length; a 'C' answer
                // carrying "COMMIT" and its NUL has length 4 + 7 = 11 and is 12 bytes long.
                while (fromServer.size() - passed >= 5) {
                    const auto* p = reinterpret_cast<const unsigned char*>(fromServer.data() + passed);
                    const size_t length = (size_t{p[1]} << 24) | (size_t{p[2]} << 16) | (size_t{p[3]} << 8) | p[4];
                    // A message not yet whole waits for the next read.
                    if (fromServer.size() - passed < 1 + length)
                        break;
                    // The cut is made only while armed, at a 'C' message whose text begins with
                    // COMMIT and a NUL; the whole messages before it in the buffer still reach the
                    // client.
                    if (armed_ && p[0] == 'C' && fromServer.compare(passed + 5, 7, std::string("COMMIT\0", 7)) == 0) {
                        cutHere = true;
                        break;
                    }
                    passed += 1 + length;
                }
                // Only whole messages ahead of the cut point are passed on, so the COMMIT answer
                // and anything after it never reach the counter.
                if (passed > 0 && write(client, fromServer.data(), passed) != static_cast<ssize_t>(passed))
                    break;
                fromServer.erase(0, passed);
                if (cutHere) {
                    // Disarming limits each arm() to one cut connection, and cuts_ lets a test
                    // check how many cuts were made.
                    armed_ = false;
                    ++cuts_;
                    break;
                }
            }
        }
        // Closing both ends makes the counter see the connection drop while it is waiting for the
        // COMMIT answer.
        close(client);
        close(server);
    }

    std::string serverSocket_;
    std::string folder_;
    int listener_ = -1;
    bool ready_ = false;
    // Atomic because the test thread arms and reads these while the relay threads read and change
    // them.
    std::atomic<bool> armed_{false}, stopping_{false};
    std::atomic<int> cuts_{0};
    std::thread acceptor_;
    std::vector<std::thread> relays_;
};

class LostCommitTest : public PosTest {
protected:
    // A store with one product kept in one lot, opened through the cutter.
    void SetUp() override
    {
        PosTest::SetUp();
        // makeTestDatabase fills in conninfo_, which is later used for direct connections that
        // bypass the cutter.
        ASSERT_TRUE(makeTestDatabase(conninfo_));
        {
            // The seeding goes straight to the server, so none of it passes through the relay.
            PgConnection setUp(conninfo_);
            std::string why;
            int version = 0;
            ASSERT_TRUE(setUp.connect(why)) << why;
            ASSERT_EQ(setUpSchema(setUp, version, why), SchemaSetUp::Created) << why;
            ASSERT_TRUE(setUp.exec("INSERT INTO admins VALUES (1, 'orvapharmacy', 'orva123', 1)").ok());
            ASSERT_TRUE(setUp.exec("INSERT INTO products VALUES (1, 'A1', 'Aspirin', 200, 10)").ok());
            ASSERT_TRUE(setUp.exec("INSERT INTO lots VALUES ('A1', 'L1', '2099-01-31', 10)").ok());
        }
        ASSERT_TRUE(cutter_.ready());
        const std::string database = conninfo_.substr(conninfo_.find(" dbname="));
        // The host is the cutter's folder, so the store's own connections go through the relay,
        // and the " dbname=" part is copied from conninfo_.
        writeFile(STORE_CONFIG_FILE, "database=host=" + cutter_.folder() + " port=5432 user=" +
                                         testPgServer().superuser() + database + "\n");
        ASSERT_TRUE(selectStore());
        ASSERT_TRUE(openStore());
        ASSERT_EQ(productCount, 1);
    }

    void TearDown() override
    {
        resetStore();
        PosTest::TearDown();
    }

    // Each count opens a fresh direct connection and returns the first cell, so it shows what the
    // server holds rather than what the counter believes.
    long long count(const std::string& query)
    {
        PgConnection check(conninfo_);
        std::string why;
        EXPECT_TRUE(check.connect(why)) << why;
        return check.exec(query).number(0, 0);
    }

    std::string conninfo_;
    // Built with the test object, before SetUp runs, and SetUp asserts that it is ready.
    CommitAnswerCutter cutter_{testPgServer().socketFolder()};
};

TEST_F(LostCommitTest, ASaleWhoseCommitAnswerWasLostIsRecordedOnce)
{
    JournalSale sale;
    sale.time = "2026-12-06T14:16:09+08:00";
    sale.cashier = "ana";
    // 3 × 200 = 600 centavos; 600 / 1.12 = 535.71 rounds to 536, leaving 64 as VAT, and 1000 in
    // cash gives 400 in change.
    sale.items.push_back({"A1", "Aspirin", 3, 200, 600, {}});
    sale.total = 600;
    sale.taxable = taxableOf(600);
    sale.vat = 600 - sale.taxable;
    sale.cash = 1000;
    sale.change = 400;
    // Armed just before the sale, so the first COMMIT answer on the relay is the one dropped.
    cutter_.arm();
    const SaleOutcome outcome = commitSale(sale);
    ASSERT_TRUE(cutter_.cut()) << "the COMMIT's answer was cut off";
    // The sale still gets receipt 1 even though the answer to its COMMIT was lost.
    EXPECT_EQ(outcome.receipt, 1);

    EXPECT_EQ(count("SELECT count(*) FROM sales"), 1);
    // 10 - 3 = 7 in both the product and its only lot shows that the sale was applied once, not
    // twice.
    EXPECT_EQ(count("SELECT stock FROM products"), 7);
    EXPECT_EQ(count("SELECT quantity FROM lots"), 7);
    EXPECT_EQ(readFile("receipt0001.txt"), receiptText(sale));
}

// A delivery and a write-off are made once too: each is found by its
// change id after the answer to its COMMIT was lost.
TEST_F(LostCommitTest, ADeliveryAndAWriteOffWhoseCommitAnswerWasLostAreMadeOnce)
{
    std::string why;
    cutter_.arm();
    // A new lot L2 of 5 brings the stock to 10 + 5 = 15 and adds a single stock_log row.
    ASSERT_TRUE(receiveLot({"A1", "L2", "2026-12-31", 5}, "received L2", why)) << why;
    ASSERT_TRUE(cutter_.cut()) << "the COMMIT's answer was cut off";
    EXPECT_EQ(count("SELECT stock FROM products"), 15);
    EXPECT_EQ(count("SELECT sum(quantity) FROM lots"), 15);
    EXPECT_EQ(count("SELECT count(*) FROM stock_log"), 1);

    std::vector<Lot> writtenOff;
    cutter_.arm();
    // 2027-01-01 is after L2's expiry (2026-12-31) but before L1's (2099-01-31), so only L2 is
    // written off, and the stock returns to 15 - 5 = 10.
    ASSERT_TRUE(writeOffExpired("2027-01-01", [](const Lot& lot) { return "wrote off " + lot.code; }, writtenOff, why))
        << why;
    // A count of 2 shows that the second arm cut a second COMMIT answer, the write-off's.
    ASSERT_EQ(cutter_.cuts(), 2) << "the write-off's COMMIT answer was cut off too";
    EXPECT_EQ(writtenOff.size(), 1u);
    EXPECT_EQ(count("SELECT stock FROM products"), 10);
    EXPECT_EQ(count("SELECT quantity FROM lots WHERE code = 'L2'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM stock_log"), 2);
}

} // namespace
