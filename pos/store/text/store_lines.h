// The line formats of the three store files, read strictly: a line either is
// one whole record or is refused, so that no record is ever half read and
// none is dropped behind a line the program does not understand.
//   products.txt  barcode,name,price,stock   e.g. A123,Paracetamol 500mg,5.50,120
//   cashiers.txt  username,password          (the password runs to the line end)
//   admins.txt    username,password,isMaster
//   lots.txt      barcode,lot,expiry,quantity   e.g. A123,L-2291,2027-03-31,40
// Text fields hold at least one character, at most their width, no comma
// (a cashier password may) and no NUL; numbers may follow blanks; blanks may
// end a line. A CR before the line feed is part of the line end, so a folder
// copied from Windows reads the same.
#pragma once

#include "store/records.h"

#include <string>
#include <string_view>
#include <vector>

bool parseProductLine(std::string_view line, Product& product);
bool parseCashierLine(std::string_view line, Cashier& cashier);
bool parseAdminLine(std::string_view line, Admin& admin);

std::string productLine(const Product& product);
std::string cashierLine(const Cashier& cashier);
std::string adminLine(const Admin& admin);

// A lot line: the barcode as products.txt holds it, a lot code validLotCode
// takes, a calendar date, and 0 to MAX_LOT_QUANTITY units.
bool parseLotLine(std::string_view line, Lot& lot);
std::string lotLine(const Lot& lot);
// The text of lots.txt holding `lots`, in their order.
std::string lotsFileText(const std::vector<Lot>& lots);

// One line of the stock log (stock_log.txt), appended for each delivery and
// each write-off; the reason runs to the line end:
//   TIME,ADMIN,received,BARCODE,LOT,EXPIRY,QUANTITY
//   TIME,ADMIN,written-off,BARCODE,LOT,EXPIRY,QUANTITY,REASON
// TIME as a sale's `time`. The line end is not part of the line.
struct StockLogEntry {
    std::string time;
    std::string admin;
    std::string action; // "received" or "written-off"
    Lot lot;
    std::string reason; // write-offs only
};
std::string stockLogLine(const StockLogEntry& entry);
bool parseStockLogLine(std::string_view line, StockLogEntry& entry);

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
// lots.txt has no fixed table; a lot given twice (one barcode and code on
// two lines) is refused like a bad line.
FileParse<Lot> parseLotsFile(std::string_view text, std::vector<Lot>& out);
