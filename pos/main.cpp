#include "menus.h"
#include "store.h"

int main()
{
    loadProducts();
    loadCashiers();
    loadAdmins();
    return runMainMenu();
}
