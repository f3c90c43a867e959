/* What every platform seam header shares: plain C linkage and hidden visibility, and the rules
   that hold for every backend.

   Texts. A text passed down is borrowed NUL-terminated UTF-8, never null, valid only for the
   call. The primitive layer sees to it that every text is valid UTF-8 and is the whole of what
   the caller gave: a host string holding a NUL, or bytes that are not UTF-8, never reaches a
   platform function as some other text (what each argument then does is the primitive's rule).
   A backend relies on it and has no branch of its own for a text that is not. A text handed up
   is a heap string (malloc/strdup, whole text and terminator): the caller copies and then frees
   it; a null pointer means "no text". A backend hands up only valid UTF-8: the seam's texts
   (texts.h) make heap copies and repair bytes the system gave that are not.

   Threads. A platform function may be called from any host thread, a dialog function too, one
   at a time: the dialogs run in the dialogs' turn, so that one dialog is up at a time in the
   program, and a dialog asked for while another is up waits for it to be answered (a dialog
   asked for again on the thread whose dialog is up, from a callback of its modal loop, does not
   wait for itself, nor does one asked for on the thread that runs the modal loop of another
   thread's dialog: vantorel_dialogs_loop_runs_here, include/dialogs.h). A backend whose platform
   runs windows on the main thread only sets VANTOREL_PLATFORM_MAIN_THREAD_DIALOGS in its
   platform.cmake: mac/ does, and there a dialog called on any other thread raises "dialogs run on
   the main thread" before it reaches the backend. The functions of the clipboard, registry and
   browser groups are called under a lock of their group, so no two of one group run at once; the
   others (key state, the screen, the temp folder, the set-up hook) under none: they may run at once
   with any function, on as many threads as call them. A dialog may be up meanwhile. No function may
   hang or crash for the thread it runs on. A backend whose groups share state that no lock of its
   own guards sets VANTOREL_PLATFORM_ONE_LOCK in its platform.cmake, and its three groups then share
   one lock: mac/ does (its settings, pasteboard and workspace go through Foundation objects that
   GNUstep guards for one such caller at a time). Those without a lock keep their shared state safe
   themselves (gtk/ with locks of its own, or by handing the work to its GTK thread).

   Waiting. A platform call that may wait (the table of primitives, src/primitives.cmake, says
   which: the dialogs, the clipboard, the settings, the browser) is made inside the host's blocking
   region, after every text it gets has become the library's own (or, on a host that neither
   moves nor frees a string its caller holds, is that string's own bytes): it may wait as long as
   it must (a modal dialog, another process, the disk) without stopping the host's other threads.
   The dialogs' turn and the groups' locks are taken there too. A wait for the turn is a wait on
   the user, as the dialog it waits for is, and has no bound but the user's answer; a group's
   lock is held only as long as its call's own bounds allow.
   The others must return at once, since a host collecting its garbage waits for them: a backend
   whose call of one of them may wait names it in VANTOREL_PLATFORM_WAITS in its platform.cmake,
   and the call then runs in the region too (gtk/ names key state, which asks the X server, and
   the screen, whose first call starts GTK and waits for the X server; mac/ names the screen,
   which makes the application object or asks the X server). Platform functions never call the
   host.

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
