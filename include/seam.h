/* What every platform seam header shares: plain C linkage and hidden visibility, and the rules
   that hold for every backend.

   Texts. A text passed down is borrowed NUL-terminated UTF-8, never null, valid only for the
   call. The primitive layer sees to it that every text is valid UTF-8 and is the whole of what
   the caller gave: a host string holding a NUL, or bytes that are not UTF-8, never reaches a
   platform function as some other text (what each argument then does is the primitive's rule).
   A text handed up is a heap string (malloc/strdup, whole text and terminator): the caller
   copies and then frees it; a null pointer means "no text".

   Threads. A platform function may be called from any host thread. The dialog functions are
   called on the process's main thread only; every other function is called under one
   process-wide lock, so no two of them run at once, though a dialog may be up on the main thread
   meanwhile. No function may hang or crash for the thread it runs on.

   Waiting. Every platform call is made inside the host's blocking region, after every text it
   gets has become the library's own (or, on a host that neither moves nor frees a string its
   caller holds, is that string's own bytes): a function may wait as long as it must (a modal
   dialog, another process, the disk) without stopping the host's other threads. Platform
   functions never call the host.

   Stores. A function that stores something (clipboard text, a setting) reports whether it is
   stored; a store that did not happen is never reported as done. */
#ifndef VANTOREL_SEAM_H
#define VANTOREL_SEAM_H

#ifdef __cplusplus
#define VANTOREL_SEAM_BEGIN extern "C" {
#define VANTOREL_SEAM_END }
#else
#define VANTOREL_SEAM_BEGIN
#define VANTOREL_SEAM_END
#endif

/* A PE library exports only what it marks for export, so Windows needs no attribute. */
#if defined(_WIN32)
#define VANTOREL_HIDDEN
#else
#define VANTOREL_HIDDEN __attribute__((visibility("hidden")))
#endif

#endif
