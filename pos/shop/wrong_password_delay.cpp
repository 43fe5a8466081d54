/*
 * Makes each wrong password cost the caller a one-second wait on its thread.
 */
#include "shop/accounts.h"

#include <chrono>
#include <thread>

void waitAfterWrongPassword() { std::this_thread::sleep_for(std::chrono::seconds(1)); }
