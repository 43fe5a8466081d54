/*
 * Manages the admin and cashier accounts kept in the store's in-memory tables, and the cashier
 * activity log. Views and logins call refreshStore first. Every change takes a StoreLock and calls
 * reloadStore to see what other counters wrote, then checks limits and names again, edits the
 * table and saves it. Cashier login and logout set currentCashier and cashierLoggedIn and append a
 * timestamped line to the activity log.
 */
#include "shop/accounts.h"

#include "console/console.h"
#include "shop/sale.h"
#include "store/store.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Commas are refused in every name and password entered here.
bool hasComma(const char* text) { return std::strchr(text, ',') != nullptr; }

void refuseCommaIn(const char* what)
{
    std::printf("\xE2\x9D\x8C Invalid %s! Commas are not allowed.\n", what);
}

} // namespace

void formatLogLine(char* line, size_t size, const char* username, const char* action, const std::tm& when)
{
    // std::tm counts months from 0 and years from 1900, hence the +1 and +1900. Fields print as
    // hour:minute:second day/month/year, and snprintf cuts off anything longer than size.
    std::snprintf(line, size, "%s - %s at %02d:%02d:%02d %02d/%02d/%04d\n", username, action, when.tm_hour,
                  when.tm_min, when.tm_sec, when.tm_mday, when.tm_mon + 1, when.tm_year + 1900);
}

void logCashierActivity(const char* username, const char* action)
{
    std::time_t now = std::time(nullptr);
    char line[160];
    formatLogLine(line, sizeof line, username, action, *std::localtime(&now));
    appendActivity(line);
}

int adminLogin()
{
    char username[50];
    char password[50];
    std::printf("\n=== ADMIN LOGIN ===\n");
    std::printf("Username: ");
    // The buffers hold 50 bytes, so at most 49 characters are read.
    readWord(username, 49);
    std::printf("Password: ");
    readPassword(password, 49);
    consumeChar();
    // Accounts are read from the files only after the credentials are typed, so a login sees
    // accounts added at another counter.
    if (!refreshStore()) {
        pauseSystem();
        return 0;
    }
    for (int i = 0; i < adminCount; ++i) {
        // Both name and password must match exactly, case included.
        if (std::strcmp(admins[i].username, username) == 0 && std::strcmp(admins[i].password, password) == 0) {
            std::printf("Login successful!\n");
            pauseSystem();
            return 1;
        }
    }
    // Every failed admin login waits before its message is shown.
    waitAfterWrongPassword();
    std::printf("Invalid credentials!\n");
    pauseSystem();
    return 0;
}

int cashierLogin()
{
    char username[20];
    char password[20];
    std::printf("\n=== CASHIER LOGIN ===\n");
    std::printf("Username: ");
    readWord(username, 19);
    std::printf("Password: ");
    readPassword(password, 19);
    consumeChar();
    if (!refreshStore()) {
        pauseSystem();
        return 0;
    }
    for (int i = 0; i < cashierCount; ++i) {
        if (std::strcmp(cashiers[i].username, username) == 0 && std::strcmp(cashiers[i].password, password) == 0) {
            // snprintf keeps the copy within the size of currentCashier.
            std::snprintf(currentCashier, sizeof currentCashier, "%s", username);
            cashierLoggedIn = 1;
            std::printf("Welcome, %s!\n", username);
            logCashierActivity(username, "Logged IN");
            pauseSystem();
            return 1;
        }
    }
    std::printf("Invalid cashier credentials!\n");
    pauseSystem();
    return 0;
}

void cashierLogout()
{
    // When no cashier is logged in, nothing is logged or cleared.
    if (cashierLoggedIn == 0)
        return;
    // Logged before currentCashier is reset, so the line carries the real name.
    logCashierActivity(currentCashier, "Logged OUT");
    // A cart is never carried over to the next cashier.
    dropCart();
    std::printf("Cashier %s has logged out.\n", currentCashier);
    cashierLoggedIn = 0;
    std::strcpy(currentCashier, "Unknown");
    pauseSystem();
}

namespace {

bool adminNameTaken(const char* username)
{
    for (int i = 0; i < adminCount; ++i) {
        if (std::strcmp(admins[i].username, username) == 0)
            return true;
    }
    return false;
}

bool cashierNameTaken(const char* username)
{
    for (int i = 0; i < cashierCount; ++i) {
        if (std::strcmp(cashiers[i].username, username) == 0)
            return true;
    }
    return false;
}

} // namespace

void addAdmin()
{
    if (!refreshStore())
        return;
    // This early check spares the prompts when the table is already full; it is repeated under the
    // lock.
    if (adminCount >= MAX_ADMINS) {
        std::printf("Maximum admin limit reached!\n");
        return;
    }
    char username[50];
    char password[50];
    std::printf("Enter new admin username: ");
    bool clean = readWord(username, 49);
    std::printf("Enter password: ");
    // clean is combined only after both reads, so the password prompt is always shown and read.
    clean = readPassword(password, 49) && clean;
    if (!clean || hasComma(username) || hasComma(password)) {
        consumeChar();
        if (!clean)
            refuseNulInput();
        else
            refuseCommaIn(hasComma(username) ? "username" : "password");
        return;
    }
    {
        // The lock spans the reload, the checks, the edit and the save, so no other counter
        // changes the admin table in between.
        StoreLock lock;
        if (!reloadStore()) {
            consumeChar();
            return;
        }
        if (adminCount >= MAX_ADMINS) {
            consumeChar();
            std::printf("Maximum admin limit reached!\n");
            return;
        }
        // Two admins of one name would make deleting by name ambiguous.
        if (adminNameTaken(username)) {
            consumeChar();
            std::printf("Username already exists!\n");
            return;
        }
        Admin& added = admins[adminCount];
        // The new row is zeroed before the strings are copied into it.
        added = Admin{};
        std::strcpy(added.username, username);
        std::strcpy(added.password, password);
        // New admins are never master, so deleteAdmin can always remove them.
        added.isMaster = 0;
        ++adminCount;
        if (saveAdmins())
            std::printf("Admin added successfully!\n");
    }
    consumeChar();
}

void deleteAdmin()
{
    char username[50];
    std::printf("Enter admin username to delete: ");
    readWord(username, 49);
    consumeChar();
    StoreLock lock;
    if (!reloadStore())
        return;
    for (int i = 0; i < adminCount; ++i) {
        if (std::strcmp(admins[i].username, username) != 0)
            continue;
        // The master check applies to the first name match, and names are unique because addAdmin
        // refuses duplicates.
        if (admins[i].isMaster != 0) {
            std::printf("Cannot delete master admin!\n");
            return;
        }
        // Later rows move down one place to keep the table dense.
        for (int j = i; j < adminCount - 1; ++j)
            admins[j] = admins[j + 1];
        --adminCount;
        if (saveAdmins())
            std::printf("Admin deleted successfully!\n");
        return;
    }
    std::printf("Admin not found!\n");
}

void viewAdmins()
{
    if (!refreshStore())
        return;
    std::printf("\n=== ADMIN LIST ===\n");
    for (int i = 0; i < adminCount; ++i)
        std::printf("%d. %s %s\n", i + 1, admins[i].username, admins[i].isMaster ? "(MASTER)" : "");
}

void addCashier()
{
    if (!refreshStore())
        return;
    if (cashierCount >= MAX_CASHIERS) {
        std::printf("Cannot add more cashiers!\n");
        return;
    }
    char username[20];
    char password[20];
    std::printf("\nEnter cashier username (max 19 chars): ");
    bool clean = readWord(username, 19);
    if (!clean || hasComma(username)) {
        if (clean)
            refuseCommaIn("username");
        else
            refuseNulInput();
        consumeChar();
        return;
    }
    // The name is checked against the refreshed table before the password is asked for, so a taken
    // name is reported early.
    if (cashierNameTaken(username)) {
        std::printf("Username already exists!\n");
        consumeChar();
        return;
    }
    std::printf("Enter cashier password (max 19 chars): ");
    clean = readPassword(password, 19);
    consumeChar();
    if (!clean) {
        refuseNulInput();
        return;
    }
    StoreLock lock;
    if (!reloadStore())
        return;
    if (cashierCount >= MAX_CASHIERS) {
        std::printf("Cannot add more cashiers!\n");
        return;
    }
    if (cashierNameTaken(username)) { // added meanwhile at another counter
        std::printf("Username already exists!\n");
        return;
    }
    Cashier& added = cashiers[cashierCount];
    added = Cashier{};
    std::strcpy(added.username, username);
    std::strcpy(added.password, password);
    ++cashierCount;
    if (saveCashiers())
        std::printf("Cashier '%s' added successfully!\n", username);
}

void viewCashiers()
{
    if (!refreshStore())
        return;
    std::printf("\n=== REGISTERED CASHIERS ===\n");
    if (cashierCount == 0) {
        std::printf("No cashiers found!\n");
        return;
    }
    for (int i = 0; i < cashierCount; ++i)
        std::printf("%d. %s\n", i + 1, cashiers[i].username);
}

void deleteCashier()
{
    if (!refreshStore())
        return;
    if (cashierCount == 0) {
        std::printf("No cashiers to delete!\n");
        return;
    }
    viewCashiers();
    // The number chosen means the cashier listed under it, whatever another
    // counter changes before the answer comes.
    Cashier listed[MAX_CASHIERS];
    const int listedCount = cashierCount;
    for (int i = 0; i < listedCount; ++i)
        listed[i] = cashiers[i];
    std::printf("Enter cashier number to delete: ");
    int number = 0;
    IntRead read = readInt(number);
    consumeChar();
    if (read == IntRead::NotANumber) {
        std::printf("\xE2\x9D\x8C Invalid input! No cashier deleted.\n");
        return;
    }
    // OutOfRange and any number outside 1 to listedCount both count as an invalid selection.
    if (read == IntRead::OutOfRange || number < 1 || number > listedCount) {
        std::printf("Invalid selection!\n");
        return;
    }
    StoreLock lock;
    if (!reloadStore())
        return;
    int index = -1;
    // The listed cashier's name is looked up in the freshly reloaded table, so the one deleted is
    // the one shown even if rows have moved. If another counter already removed it, nothing is
    // deleted.
    for (int i = 0; i < cashierCount && index < 0; ++i) {
        if (std::strcmp(cashiers[i].username, listed[number - 1].username) == 0)
            index = i;
    }
    if (index < 0) {
        std::printf("Invalid selection!\n");
        return;
    }
    for (int i = index; i < cashierCount - 1; ++i)
        cashiers[i] = cashiers[i + 1];
    --cashierCount;
    if (saveCashiers())
        std::printf("Cashier deleted successfully!\n");
}

void viewCashierLogs()
{
    std::string log;
    // Any answer other than Ok, including a file that cannot be read, shows "No logs found!".
    if (readActivityLog(log) != LogRead::Ok) {
        std::printf("No logs found!\n");
        return;
    }
    std::printf("\n=== CASHIER ACTIVITY LOGS ===\n");
    // In pieces of at most 199 characters, as a 200-byte line buffer reads them.
    for (size_t start = 0; start < log.size();) {
        const size_t lineFeed = log.find('\n', start);
        // A 250-character line prints as its first 199 characters, then the remaining 51 plus the
        // line feed, which removeTrailingNewline strips.
        const size_t end = std::min(lineFeed == std::string::npos ? log.size() : lineFeed + 1, start + 199);
        char line[200];
        std::snprintf(line, sizeof line, "%s", log.substr(start, end - start).c_str());
        removeTrailingNewline(line);
        std::printf("%s\n", line);
        start = end;
    }
}
