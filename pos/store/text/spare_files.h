// Spare files for the saves a sale makes each time (products.txt, lots.txt).
//
// A save by a new temporary file makes the file system create a file and
// free the one it replaces, every sale; on ext4 those two cost about as much
// as the wait for the data itself (inode allocation, and the freed blocks
// discarded on a disk mounted with discard). So the file being replaced is
// kept: just before the rename it gets a second name of the temporary
// pattern (a hard link), and the next save of that file writes over it in
// place instead of creating one. It is an ordinary temporary file for
// everyone else: removeLeftoverFiles deletes it at the next start, and a
// program that ends normally deletes its own.
//
// A spare is written only while its name holds a plain file with no other
// name, the file this program kept (same device and inode): never through a
// link put in its place, and never into a file that has a name elsewhere (a
// store file, a backup made with hard links). Every pos reader and writer of
// the store files holds the folder lock, so no pos program has the spare
// open either. Where hard links cannot be made
// (Windows, some file systems) there are no spares and every save creates
// its temporary file, as before.
#pragma once

#include <string>

// The spare kept for `fileName`, open for writing at its start (not
// truncated), with its name and its size now; -1 when there is none fit to
// write into.
int openSpareOf(const char* fileName, std::string& spareName, long long& size);

// Gives the file named `fileName` a second, temporary name beside it, to be
// its spare once the rename over `fileName` is done; "" when it cannot.
std::string linkSpareOf(const char* fileName);

// After the rename over `fileName`: `spareName` (from linkSpareOf, "" for
// none) is now the spare of `fileName`. When the rename failed, the new name
// still names the live file: it is removed and no spare is kept.
void spareLinked(const char* fileName, const std::string& spareName, bool renamed);
