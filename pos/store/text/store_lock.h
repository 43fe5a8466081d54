// One store folder may serve several pos processes at once (two terminals, or
// a folder shared by two counters). Every change is made under an advisory
// lock on the folder's lock file "pos.lock": reload the store files, apply
// the change, save, unlock. The lock is never held while waiting for a user.
#pragma once

class StoreLock {
public:
    // Waits until no other process holds the lock. Nested locks in one
    // process share the outer one.
    StoreLock();
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
};

// Reloads every table under the lock, so that what is shown or checked is
// what the folder holds now. False (message printed) when a file cannot be read.
bool refreshStore();
