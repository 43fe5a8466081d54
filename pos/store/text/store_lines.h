// The line formats of the three store files, read strictly: a line either is
// one whole record or is refused, so that no record is ever half read and
// none is dropped behind a line the program does not understand.
//   products.txt  barcode,name,price,stock   e.g. A123,Paracetamol 500mg,5.50,120
//   cashiers.txt  username,password          (the password runs to the line end)
//   admins.txt    username,password,isMaster
// Text fields hold at least one character, at most their width, no comma
// (a cashier password may) and no NUL; numbers may follow blanks; blanks may
// end a line. A CR before the line feed is part of the line end, so a folder
// copied from Windows reads the same.
#pragma once

#include "store/records.h"

#include <string>
#include <string_view>

bool parseProductLine(std::string_view line, Product& product);
bool parseCashierLine(std::string_view line, Cashier& cashier);
bool parseAdminLine(std::string_view line, Admin& admin);

std::string productLine(const Product& product);
std::string cashierLine(const Cashier& cashier);
std::string adminLine(const Admin& admin);

// What a whole file holds: records are handed to `take` in file order; blank
// lines and the blanks that start a line (the first line's excepted) are
// passed over. Stops at the first line that is not a record, or at the
// record beyond `capacity`, and says which in `error` (file and line).
template <typename Record>
struct FileParse {
    int records = 0;
    std::string error; // empty when the whole file was read
};

FileParse<Product> parseProductsFile(std::string_view text, Product* out, int capacity);
FileParse<Cashier> parseCashiersFile(std::string_view text, Cashier* out, int capacity);
FileParse<Admin> parseAdminsFile(std::string_view text, Admin* out, int capacity);
