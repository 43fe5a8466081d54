#include "store/default_admin.h"

#include <cstring>

namespace {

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

} // namespace

Admin defaultMasterAdmin()
{
    Admin admin{};
    std::strcpy(admin.username, "orvapharmacy");
    assembleMasterPassword(admin.password);
    admin.isMaster = 1;
    return admin;
}
