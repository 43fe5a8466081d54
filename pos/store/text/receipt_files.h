// Receipt files "receipt%04d.txt" in the working folder.
#pragma once

#include <functional>
#include <string>

// The receipt file name of `number`.
std::string receiptFileName(int number);

// The number a folder entry's name stands for, or 0 when it is no receipt
// name (a name with more leading zeros than "%04d" gives belongs to none).
int receiptNumberOf(const std::string& name);

// The lowest number from 1 up whose name no entry of the folder holds (file,
// folder or link), found with one scan of the folder: gaps left by deleted
// receipts are filled first.
int firstFreeReceiptNumber();

// A scan of a big folder costs milliseconds, so it is kept while the folder
// changes only through this program: every change the program makes to the
// folder under the store lock reports it here with the folder's stamp from
// just before, and the kept scan stays good only when nothing else changed
// the folder in between. (A receipt deleted by hand within the same clock
// tick as one of our changes may go unseen: its number is then not reused,
// and no receipt is ever overwritten, since each is created exclusively.)
struct FolderStamp {
    long long modifiedSeconds = -1, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
    unsigned long long inode = 0, device = 0;
    bool operator==(const FolderStamp&) const = default;
};
FolderStamp currentFolderStamp();
void folderChangedHere(const FolderStamp& before);
// Drops the kept scan (program start state).
void forgetReceiptScan();

// Writes `content` as the new receipt file of the first free number: created
// exclusively (never through an existing name or link), written whole,
// flushed and synced. On any failure nothing is left behind and the answer
// is 0; otherwise the number used.
int writeNewReceipt(const std::function<std::string(int number)>& content);
