// The main menu with its banner, and the admin and cashier menus.
#pragma once

// Runs the main menu until the user chooses Exit; returns the exit status.
int runMainMenu();
void adminMenu();
void cashierMenu();
