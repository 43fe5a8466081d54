#include "cli/command_line.h"
#include "console/menus.h"
#include "outside/logo.h"
#include "store/text/store_files.h"
#include "store/text/store_lock.h"

int main(int argc, char** argv)
{
    const int status = runCommandLine(argc, argv);
    if (status != RUN_MENUS)
        return status;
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
