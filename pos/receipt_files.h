// Receipt files "receipt%04d.txt" in the working folder.
#pragma once

#include <functional>
#include <string>

// The receipt file name of `number`.
std::string receiptFileName(int number);

// The lowest number from 1 up whose name no entry of the folder holds (file,
// folder or link), found with one scan of the folder: gaps left by deleted
// receipts are filled first.
int firstFreeReceiptNumber();

// Writes `content` as the new receipt file of the first free number: created
// exclusively (never through an existing name or link), written whole,
// flushed and synced. On any failure nothing is left behind and the answer
// is 0; otherwise the number used.
int writeNewReceipt(const std::function<std::string(int number)>& content);
