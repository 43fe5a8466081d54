// The admin check of `pos report`: the user name and password are asked on
// standard error (the report itself may be redirected to a file) and read
// from standard input, the password not echoed at a terminal; a script may
// pipe both in, one per line. A wrong pair waits a second before the answer.
#pragma once

#include <string>

// True when an admin of admins.txt gave the pair (`admin`, when given, gets
// the name); otherwise the refusal has been shown (or the admins file could
// not be read, which says why).
bool reportLogin(std::string* admin = nullptr);
