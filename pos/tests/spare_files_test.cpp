// The sale's stock step writes over the file it replaced the time before
// (its spare) instead of creating one: every file stays byte for byte what a
// fresh save would write, and a spare that is no longer this program's alone
// is never written into.
#include "pos_fixture.h"
#include "sample_sales.h"

#include "store/text/sale_commit.h"

#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

class SpareFilesTest : public PosTest {
protected:
    void SetUp() override
    {
        PosTest::SetUp();
#ifdef _WIN32
        GTEST_SKIP() << "no spares on Windows: every save creates its temporary file";
#endif
    }

    // A sale of `quantity` units of A1, recorded whole.
    static void sell(int quantity)
    {
        JournalSale sale = oneLineSale("A1", "Aspirin", 200, quantity, "2026-12-13T12:00:00+08:00");
        ASSERT_NE(commitSale(sale).receipt, 0) << "the sale was not recorded";
    }

    // The temporary files of the folder that stand in for `file`.
    static std::vector<std::string> sparesOf(const std::string& file)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            std::string target;
            const std::string name = entry.path().filename().string();
            if (isTemporaryFileOf(name, target) && target == file)
                found.push_back(name);
        }
        return found;
    }

    static unsigned long long inodeOf(const std::string& name)
    {
#ifdef _WIN32
        (void)name;
        return 0;
#else
        struct stat info{};
        EXPECT_EQ(lstat(name.c_str(), &info), 0) << name;
        return info.st_ino;
#endif
    }
};

// Stock 10 → 9 and a lot 10 → 9 shorten each file by a byte; a delivery
// between sales lengthens what the next sale writes over the shorter spare.
TEST_F(SpareFilesTest, EachSaleWritesOverTheFileReplacedBeforeAndLeavesExactlyWhatItSaves)
{
    addProduct("A1", "Aspirin", 200, 12);
    writeFile("lots.txt", "A1,FIRST,2027-01-31,10\nA1,NEXT,2027-03-31,2\n");
    sell(1);
    ASSERT_EQ(sparesOf("products.txt").size(), 1u) << "the replaced products.txt is kept";
    ASSERT_EQ(sparesOf("lots.txt").size(), 1u) << "the replaced lots.txt is kept";
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,11\n");

    for (int sale = 2; sale <= 3; ++sale) {
        SCOPED_TRACE("sale " + std::to_string(sale));
        const std::string productsSpare = sparesOf("products.txt").at(0);
        const std::string lotsSpare = sparesOf("lots.txt").at(0);
        const unsigned long long productsSpareInode = inodeOf(productsSpare);
        const unsigned long long lotsSpareInode = inodeOf(lotsSpare);
        sell(1);
        EXPECT_EQ(inodeOf("products.txt"), productsSpareInode) << "products.txt is the spare, written over";
        EXPECT_EQ(inodeOf("lots.txt"), lotsSpareInode) << "lots.txt is the spare, written over";
        EXPECT_EQ(sparesOf("products.txt").size(), 1u);
        EXPECT_EQ(sparesOf("lots.txt").size(), 1u);
    }
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,9\n");
    EXPECT_EQ(readFile("lots.txt"), "A1,FIRST,2027-01-31,7\nA1,NEXT,2027-03-31,2\n");

    std::string why;
    ASSERT_TRUE(receiveLot({"A1", "LATE", "2027-12-31", 1000}, "a delivery", why)) << why;
    sell(1);
    EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,1008\n");
    EXPECT_EQ(readFile("lots.txt"), "A1,FIRST,2027-01-31,6\nA1,NEXT,2027-03-31,2\nA1,LATE,2027-12-31,1000\n");
}

// What may happen to a spare between two sales: another start of pos tidies
// it away; a backup made with hard links gives it a second name; someone
// puts a link in its place. The next sale saves whole, and no other file
// changes.
TEST_F(SpareFilesTest, ASpareThatIsNoLongerOnlyOursIsNeverWrittenInto)
{
#ifndef _WIN32
    struct Case {
        const char* label;
        void (*meddle)(const std::string& spare);
        const char* other;       // a file that must hold `otherHolds` after the sale ("" for none)
        const char* otherHolds;
        bool spareNameStays;     // the name is left as it is (not ours); else it is gone
    };
    const std::vector<Case> cases = {
        {"removed", [](const std::string& spare) { std::filesystem::remove(spare); }, "", "", false},
        {"linked elsewhere",
         [](const std::string& spare) { std::filesystem::create_hard_link(spare, "backup.txt"); }, "backup.txt",
         "A1,Aspirin,2.00,10\n", false},
        {"replaced by a link",
         [](const std::string& spare) {
             std::filesystem::remove(spare);
             std::filesystem::create_symlink("victim.txt", spare);
         },
         "victim.txt", "precious\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            if (entry.path().filename() != "bin")
                std::filesystem::remove_all(entry.path());
        }
        resetStore();
        writeFile("victim.txt", "precious\n");
        addProduct("A1", "Aspirin", 200, 10);
        sell(1);
        ASSERT_EQ(sparesOf("products.txt").size(), 1u);
        const std::string spare = sparesOf("products.txt").at(0);
        c.meddle(spare);
        const bool there = std::filesystem::exists(std::filesystem::symlink_status(spare));
        const std::string meddled = there ? readBytes(spare) : "";
        sell(1);
        EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,8\n");
        EXPECT_EQ(readFile("victim.txt"), "precious\n");
        if (*c.other) {
            EXPECT_EQ(readBytes(c.other), c.otherHolds);
        }
        if (c.spareNameStays) {
            EXPECT_EQ(readBytes(spare), meddled) << "not ours: left as it is";
        } else {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(spare))) << "our name, not left behind";
        }
        EXPECT_EQ(sparesOf("products.txt").size(), c.spareNameStays ? 2u : 1u) << "a new spare is kept";
        sell(1);
        EXPECT_EQ(readFile("products.txt"), "A1,Aspirin,2.00,7\n");
    }
#endif
}

} // namespace
