#include "logo.h"
#include "menus.h"
#include "store.h"
#include "store_lock.h"

int main()
{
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
