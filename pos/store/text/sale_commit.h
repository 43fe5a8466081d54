// The sale as one record (commitSale in store/store.h), kept by the text
// backend as a write-ahead journal: a sale is recorded when its journal line
// is synced; its receipt file and its stock change follow, and the
// checkpoint (checkpoint.h) says how far they are complete.
#pragma once

// Under the store lock: completes every sale the journal holds beyond the
// checkpoint (writes its receipt, byte for byte what it would have been, and
// takes its stock, once) and drops a last line that was never completed. A
// journal that is not the one the checkpoint describes (restored, cut,
// replaced) is taken as complete. False, with the reason printed, when a sale
// could not be completed.
bool finishCommittedSales();

// Under the store lock: removes the temporary files of the store's own
// making (FILE.<16 hex>.tmp of a store file or receipt) that a stopped
// program left behind.
void removeLeftoverFiles();
