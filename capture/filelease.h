// Read leases on capture files whose samples are used where they lie (mapped
// copy-on-write) rather than copied: the kernel holds back anyone who opens
// such a file for writing, or truncates it, until its lease is given up, so
// that the samples can first be copied out of the file's pages.
#pragma once

// Called on the lease watcher's thread with the descriptor whose lease is
// being broken; it is to copy what it uses of the file and give the lease up
// (FileLeaseDrop) soon: the writer waits meanwhile. Set once; a lease taken
// without it (or one it does not know) holds the writer back until it is
// given up or the kernel's lease-break time has passed.
using PFN_LEASE_BROKEN = void (*)(int nFd);
void FileLeaseOnBreak(PFN_LEASE_BROKEN pfnBroken);

// Takes a read lease on nFd, a descriptor open for reading only, and has its
// breaking told to the watcher. False where the file cannot be leased: its
// file system has no leases, another owner's file without the right to lease
// it, a writer has it open, or no watcher could be started.
bool FileLeaseTake(int nFd);

// Gives nFd's lease up (a writer held back goes on).
void FileLeaseDrop(int nFd);
