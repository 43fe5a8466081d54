// Receipt files "receipt%04d.txt" in the working folder, and their numbers.
#pragma once

#include "store/store.h"

#include <string>

// The number a folder entry's name stands for, or 0 when it is no receipt
// name (a name with more leading zeros than "%04d" gives belongs to none).
int receiptNumberOf(const std::string& name);

// The lowest number from 1 up whose name no entry of the folder holds (file,
// folder or link), found with one scan of the folder: gaps left by deleted
// receipts are filled first.
int firstFreeReceiptNumber();

// The number for the next receipt: the first free number, unless a recorded
// sale may already have had it (it is not above `highestRecorded`, the
// highest number the journal holds): then the next number after the highest
// of the journal's and the folder's, so that no recorded number is given
// twice. 0 when no number is left.
int nextReceiptNumber(int highestRecorded);
// Tells the kept scan that a receipt of `number` now exists.
void receiptNumberTaken(int number);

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
