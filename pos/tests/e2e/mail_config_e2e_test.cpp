// A mail.conf that could turn the low-stock e-mail against the store sends
// nothing: the refusal is shown and the sale goes on.
#include "pos_process.h"

#include <filesystem>

namespace {

// Drives pos through one cashier sale that is expected to set off the low-stock e-mail for Cough
// Syrup, each time under a different mail.conf. Whether a request went out is read from the
// recorded starts of the mail program. SetUp installs the recording programs and writes the admin,
// cashier and product files. Each case rewrites products.txt before its sale, so every sale starts
// from a stock of 4. The expected output puts the refusal before the receipt line, so a refused
// e-mail must not stop the sale.
class MailConfigTest : public PosProcessTest {
protected:
    void SetUp() override
    {
        PosProcessTest::SetUp();
        installRecordingTools();
        writeWorkFile("admins.txt", "orvapharmacy,orva123,1\n");
        writeWorkFile("cashiers.txt", "ana,secret\n");
        writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");
    }

    // The default mode is owner read and write only, the same mode configureMail sets; a test
    // passes a wider mode to reach the check on who can read the key.
    void writeMailConf(const std::string& content, std::filesystem::perms mode = std::filesystem::perms::owner_read |
                                                                               std::filesystem::perms::owner_write)
    {
        writeWorkFile("mail.conf", content);
        std::filesystem::permissions(workFile("mail.conf"), mode);
    }

    // A sale that sets the alert off; the e-mail part of its output.
    PosResult sellTheLastButThree()
    {
        // The keystrokes log in as cashier ana with password secret and sell P1 from the stock of
        // 4 written in products.txt.
        PosResult run = runPos(typed({"2", "ana", "secret", "1", "P1", "1", "2", "5", "3", "3"}));
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(inOrder(run.out, {"Receipt saved as receipt"})) << "the sale goes on";
        return run;
    }
};

TEST_F(MailConfigTest, SettingsThatCouldMisdirectTheKeySendNothing)
{
    // Every case holds a real key line, so only the NUL or the host line decides the refusal, and
    // the refusal names that line's number.
    const std::string key = "api_key=" + texts::apiKey + "\n";
    const struct {
        std::string conf;
        std::string refusal;
    } cases[] = {
        {"api_key=abc" + std::string(1, '\0') + "def\n", "mail.conf line 1 holds a NUL character. No e-mail was sent."},
        {key + "host=mail" + std::string(1, '\0') + ".evil.example\n",
         "mail.conf line 2 holds a NUL character. No e-mail was sent."},
        {key + "host=evil.example/steal?x=\n", "mail.conf line 2: host must be a host name"},
        {key + "host=user@evil.example\n", "mail.conf line 2: host must be a host name"},
        {key + "host=mail-api.example.com:99999\n", "mail.conf line 2: host must be a host name"},
        {key + "host=\n", "mail.conf line 2: host must be a host name"},
    };
    // Records pile up across iterations, so checking for none after each case proves that no case
    // started the mail program.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        // Restores the stock that the previous iteration's sale lowered.
        writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");
        writeMailConf(c.conf);
        PosResult run = sellTheLastButThree();
        // The refusal follows the sending notice directly, on its next line, and the receipt comes
        // after both.
        EXPECT_TRUE(inOrder(run.out, {"\xF0\x9F\x93\xA7 Sending low-stock email for Cough Syrup...\n\xE2\x9D\x8C " +
                                          c.refusal,
                                      "Receipt saved as receipt"}))
            << run.out;
        EXPECT_TRUE(records(tools::mail).empty());
    }
    writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");
    // The same host with port 8443 is accepted, unlike port 99999 above.
    writeMailConf(key + "host=mail-api.example.com:8443\n");
    sellTheLastButThree();
    ASSERT_EQ(records(tools::mail).size(), 1u) << "a host with a port is a host";
    // The URL is the configured host and port followed by a fixed path.
    EXPECT_EQ(mailRequestOf(records(tools::mail)[0]).url, "https://mail-api.example.com:8443/v3/smtp/email");
}

#ifndef _WIN32
TEST_F(MailConfigTest, AKeyOthersCanReadIsNotUsed)
{
    // This mode gives group and others read access to a file that holds the key.
    writeMailConf("api_key=" + texts::apiKey + "\n",
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                      std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    PosResult run = sellTheLastButThree();
    EXPECT_TRUE(inOrder(run.out, {"\xE2\x9D\x8C mail.conf holds the API key and others can read it. No e-mail was "
                                  "sent: make it readable by the store's account only (chmod 600 mail.conf).\n"}))
        << run.out;
    EXPECT_TRUE(records(tools::mail).empty());

    // Without a key there is nothing to guard: the usual notice.
    writeWorkFile("products.txt", "P1,Cough Syrup,5.00,4\n");
    // Others can read this file too, but it holds no key, so the expected text is the not-set-up
    // notice and not the permission refusal.
    writeMailConf("sender=shop@example.com\n", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::others_read);
    EXPECT_TRUE(inOrder(sellTheLastButThree().out, {"E-mail is not set up: no api_key in mail.conf."}));
}
#endif

} // namespace
