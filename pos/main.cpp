#include "logo.h"
#include "menus.h"
#include "store.h"

int main()
{
    showGraphicsLogo();
    loadProducts();
    loadCashiers();
    loadAdmins();
    return runMainMenu();
}
