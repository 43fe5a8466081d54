// Admin and cashier accounts, logins, the cashier logout and the activity log.
#pragma once

#include <cstdio>
#include <ctime>

int adminLogin();
// A wrong admin name or password is answered only after a second, so that
// passwords cannot be tried by the thousand from a script.
void waitAfterWrongPassword();
int cashierLogin();
void cashierLogout();
void addAdmin();
void deleteAdmin();
void viewAdmins();
void addCashier();
void viewCashiers();
void deleteCashier();
void viewCashierLogs();
void logCashierActivity(const char* username, const char* action);

// One line of the activity log, line end included.
void formatLogLine(char* line, size_t size, const char* username, const char* action, const std::tm& when);
