/*
 * Handles the command line first; only when that returns RUN_MENUS does it select and open a
 * store, show the logo and run the menus.
 */
#include "cli/command_line.h"
#include "console/menus.h"
#include "outside/logo.h"
#include "store/store.h"

int main(int argc, char** argv)
{
    const int status = runCommandLine(argc, argv);
    if (status != RUN_MENUS)
        return status;
    if (!selectStore())
        return 1;
    showGraphicsLogo();
    if (!openStore())
        return 1;
    return runMainMenu();
}
