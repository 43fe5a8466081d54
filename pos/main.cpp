#include "outside/logo.h"
#include "console/menus.h"
#include "cli/report.h"
#include "store/store.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        return runReport(argc - 2, argv + 2);
    showGraphicsLogo();
    if (!openStore())
        return 1;
    return runMainMenu();
}
