#include "outside/logo.h"
#include "console/menus.h"
#include "cli/report.h"
#include "store/text/store_files.h"
#include "store/text/store_lock.h"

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
