/* The writers' lock of a file: <file>.lock beside it, held with flock for a whole read, change
   and write, so that two processes storing at once both keep what they stored. Readers take no
   lock, as a file written this way is only ever replaced whole. */
#ifndef VANTOREL_KEYFILE_LOCK_H
#define VANTOREL_KEYFILE_LOCK_H

/* Takes the writers' lock of the file at path, making the lock file, and the file's folder and
   those above it (mode 0700) where they are missing. Waits at most wait_ms for another holder to
   let it go. The lock's descriptor, which the caller closes to let the lock go, or -1. */
int vantorel_lock_file(const char *path, int wait_ms);

#endif
