/*
 * Holds the fixed global tables and moves them to and from three comma-separated text files in the
 * working folder. Each load opens its file and adds records through the matching read function,
 * and each save hands the matching write function to replaceFileAtomically. That function writes a
 * temporary file beside the target, syncs it and renames it over the target. The platform branch
 * supplies the sync, the replacing rename and the creation of the temporary file.
 */
#include "store.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Product products[MAX_PRODUCTS];
int productCount = 0;
CartItem cart[MAX_CART_ITEMS];
int cartCount = 0;
Cashier cashiers[MAX_CASHIERS];
int cashierCount = 0;
Admin admins[MAX_ADMINS];
int adminCount = 0;
int cashierLoggedIn = 0;
char currentCashier[20] = "Unknown";

namespace {

const char* const PRODUCTS_FILE = "products.txt";
const char* const CASHIERS_FILE = "cashiers.txt";
const char* const ADMINS_FILE = "admins.txt";

// The default master password is put together here so that it never sits in
// the program as one string.
void assembleMasterPassword(char* out)
{
    const char letters[] = {'o', 'r', 'v', 'a'};
    int n = 0;
    for (char c : letters)
        out[n++] = c;
    for (int digit = 1; digit <= 3; ++digit)
        out[n++] = static_cast<char>('0' + digit);
    out[n] = '\0';
}

#ifdef _WIN32
// _commit pushes the system's buffers for the file to disk.
bool syncToDisk(FILE* f) { return _commit(_fileno(f)) == 0; }

bool renameOver(const char* from, const char* to)
{
    // Replaces an existing target, and returns only once the move has been written through.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

FILE* createTemporaryBeside(const char*, const char* tempName) { return std::fopen(tempName, "w"); }
#else
bool syncToDisk(FILE* f) { return fsync(fileno(f)) == 0; }

bool renameOver(const char* from, const char* to) { return std::rename(from, to) == 0; }

// The new file takes over the permissions of the one it replaces, as a
// rewrite in place would keep them.
FILE* createTemporaryBeside(const char* fileName, const char* tempName)
{
    // If there is no old file, the 0666 mode, as reduced by the umask, stands. The & 07777 keeps
    // only the permission and special bits.
    int fd = open(tempName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    struct stat old;
    if (stat(fileName, &old) == 0)
        fchmod(fd, old.st_mode & 07777);
    FILE* f = fdopen(fd, "w");
    // The descriptor is closed when fdopen fails, so it is not left open.
    if (!f)
        close(fd);
    return f;
}
#endif

} // namespace

bool replaceFileAtomically(const char* fileName, void (*write)(FILE*))
{
    char tempName[256];
    std::snprintf(tempName, sizeof tempName, "%s.tmp", fileName);
    FILE* f = createTemporaryBeside(fileName, tempName);
    if (!f)
        return false;
    // The write function reports nothing itself, so its stream errors are caught by ferror.
    write(f);
    bool ok = !std::ferror(f) && std::fflush(f) == 0 && syncToDisk(f);
    // fclose is evaluated first, so it always runs, even after an earlier failure.
    ok = (std::fclose(f) == 0) && ok;
    if (ok)
        ok = renameOver(tempName, fileName);
    // On any failure the target is left as it was and the temporary file is removed.
    if (!ok)
        std::remove(tempName);
    return ok;
}

FILE* createNewFile(const char* fileName, bool& exists)
{
    exists = false;
#ifdef _WIN32
    int fd = _open(fileName, _O_WRONLY | _O_CREAT | _O_EXCL | _O_TEXT, _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        // exists is true only for EEXIST, which O_EXCL gives when the file is already there.
        exists = errno == EEXIST;
        return nullptr;
    }
    FILE* f = _fdopen(fd, "w");
    if (!f)
        _close(fd);
    return f;
#else
    int fd = open(fileName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        exists = errno == EEXIST;
        return nullptr;
    }
    FILE* f = fdopen(fd, "w");
    if (!f)
        close(fd);
    return f;
#endif
}

void readProducts(FILE* in)
{
    while (productCount < MAX_PRODUCTS) {
        Product p{};
        // The widths leave room for the terminator. Reading stops at the first line that lacks
        // four fields, or at MAX_PRODUCTS, and the rest of the file is ignored.
        if (std::fscanf(in, "%49[^,],%29[^,],%f,%d\n", p.barcode, p.name, &p.price, &p.stock) != 4)
            break;
        products[productCount++] = p;
    }
}

void readCashiers(FILE* in)
{
    while (cashierCount < MAX_CASHIERS) {
        Cashier c{};
        // The password runs to the end of the line, so it may hold commas.
        if (std::fscanf(in, "%19[^,],%19[^\n]\n", c.username, c.password) != 2)
            break;
        cashiers[cashierCount++] = c;
    }
}

void readAdmins(FILE* in)
{
    while (adminCount < MAX_ADMINS) {
        Admin a{};
        if (std::fscanf(in, "%49[^,],%49[^,],%d\n", a.username, a.password, &a.isMaster) != 3)
            break;
        admins[adminCount++] = a;
    }
}

void writeProducts(FILE* out)
{
    for (int i = 0; i < productCount; ++i)
        std::fprintf(out, "%s,%s,%.2f,%d\n", products[i].barcode, products[i].name,
                     static_cast<double>(products[i].price), products[i].stock);
}

void writeCashiers(FILE* out)
{
    for (int i = 0; i < cashierCount; ++i)
        std::fprintf(out, "%s,%s\n", cashiers[i].username, cashiers[i].password);
}

void writeAdmins(FILE* out)
{
    for (int i = 0; i < adminCount; ++i)
        std::fprintf(out, "%s,%s,%d\n", admins[i].username, admins[i].password, admins[i].isMaster);
}

void loadProducts()
{
    FILE* in = std::fopen(PRODUCTS_FILE, "r");
    // A missing file leaves the table as it is. Products and cashiers are added after whatever the
    // table already holds, while loadAdmins starts from zero.
    if (!in)
        return;
    readProducts(in);
    std::fclose(in);
}

bool saveProducts()
{
    if (replaceFileAtomically(PRODUCTS_FILE, writeProducts))
        return true;
    std::printf("Error saving product data!\n");
    return false;
}

void loadCashiers()
{
    FILE* in = std::fopen(CASHIERS_FILE, "r");
    if (!in)
        return;
    readCashiers(in);
    std::fclose(in);
}

bool saveCashiers()
{
    if (replaceFileAtomically(CASHIERS_FILE, writeCashiers))
        return true;
    std::printf("Error saving cashier data!\n");
    return false;
}

void loadAdmins()
{
    adminCount = 0;
    FILE* in = std::fopen(ADMINS_FILE, "r");
    // Only a missing file creates the default master admin and writes it out. An existing but
    // empty file loads no admin.
    if (!in) {
        admins[0] = Admin{};
        std::strcpy(admins[0].username, "orvapharmacy");
        assembleMasterPassword(admins[0].password);
        admins[0].isMaster = 1;
        adminCount = 1;
        saveAdmins();
        return;
    }
    readAdmins(in);
    std::fclose(in);
}

bool saveAdmins()
{
    if (replaceFileAtomically(ADMINS_FILE, writeAdmins))
        return true;
    std::printf("Error saving admin data!\n");
    return false;
}

void resetStore()
{
    // Only the memory is reset; the files are left untouched.
    productCount = 0;
    cartCount = 0;
    cashierCount = 0;
    adminCount = 0;
    cashierLoggedIn = 0;
    std::strcpy(currentCashier, "Unknown");
}
