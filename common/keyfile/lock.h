/* The writers' lock of a file: <file>.lock beside it, held with flock for a whole read, change
   and write, so that two processes storing at once both keep what they stored. Readers take no
   lock, as a file written this way is only ever replaced whole. The lock file holds the number
   of times the lock was taken, by which a waiter tells a busy lock from a stuck one. */
#ifndef VANTOREL_KEYFILE_LOCK_H
#define VANTOREL_KEYFILE_LOCK_H

/* Takes the writers' lock of the file at path, making the lock file, and the file's folder and
   those above it (mode 0700) where they are missing. Waits its turn while other writers take
   the lock one after another, however many, but at most stuck_ms after the current holder took
   it: one that holds it longer is stuck (a stopped process holds it for good). The lock's
   descriptor, which the caller closes to let the lock go, or -1: no lock to be had, or a lock
   file that is no regular file. */
int vantorel_lock_file(const char *path, int stuck_ms);

#endif
