#include "logo.h"
#include "menus.h"
#include "report.h"
#include "store.h"
#include "store_lock.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        return runReport(argc - 2, argv + 2);
    showGraphicsLogo();
    {
        StoreLock lock; // another counter may be creating the files right now
        // A store file that cannot be read stops the program before anything
        // could overwrite it; the load has said which file and line.
        if (!loadProducts() || !loadCashiers() || !loadAdmins())
            return 1;
    }
    return runMainMenu();
}
