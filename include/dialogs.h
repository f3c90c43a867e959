/* Platform seam: the five modal dialogs and their two records. */
#ifndef VANTOREL_DIALOGS_H
#define VANTOREL_DIALOGS_H

#include "seam.h"

#include <stddef.h>

VANTOREL_SEAM_BEGIN

/* File-type filters, built and freed by the caller; the platform only reads it during the call.
   Filter i is descriptions[i] with extensions[i]; both arrays hold exactly count borrowed texts.
   It is passed only when count is at least 1, otherwise a null pointer stands in its place.

   Patterns. extensions[i] lists patterns separated by ';', blanks around each one ignored; an
   entry without any pattern is left out. Every platform honours these two forms alike:
     "*.<ext>"     a file whose name ends in '.' and <ext>, in any case (GNUstep, which matches
                   types as written, is given <ext> in lower and upper case too); <ext> is one or
                   more characters other than '.', '*', '?', '[', ']', '\', '/' and ';' ("*.txt")
     "*" or "*.*"  every file
   A pattern of any other form is the platform's own: GTK and Windows match it as a glob of
   theirs; macOS, whose panels take file types, not patterns, keeps what follows its last full
   stop, and leaves it out when it has none. A macOS panel offers no choice of filter: it takes
   every filter's types at once, and any "*" or "*.*" among them lifts the limit. */
struct dialog_filters {
    int count;
    const char **descriptions;
    const char **extensions;
};

/* The open-file answer, filled by the platform. count is always set (0: nothing chosen). When
   count is not 0, paths is a malloc'd array of count entries, each a heap string or null for an
   item without a file-system path; the caller then frees every entry and the array. When count
   is 0 the platform allocates nothing and leaves paths untouched. */
struct dialog_paths {
    int count;
    char **paths;
};

/* What a dialog lays out of its texts, the same on every platform: a toolkit lays a text out at a
   cost that grows with it, often faster, while no screen shows more than a little of it.
     - A title keeps its first VANTOREL_DIALOG_TITLE_CHARACTERS characters
   (vantorel_dialog_title_kept).
     - A message is cut after what the screen's height can hold at the dialog's width, ending in
       "…"; each platform measures that in its own way, counting no more than the lines and
       characters vantorel_dialog_text_kept lets through. */
#define VANTOREL_DIALOG_TITLE_CHARACTERS 1000

/* The bytes of the start of text that are its first VANTOREL_DIALOG_TITLE_CHARACTERS characters. */
VANTOREL_HIDDEN size_t vantorel_dialog_title_kept(const char *text);

/* The bytes of the longest start of text that fills no more than lines lines of columns
   characters each, a line ending at each '\n' and a longer paragraph wrapping every columns
   characters; the whole text's length when it fits. One pass over what is kept. */
VANTOREL_HIDDEN size_t vantorel_dialog_text_kept(const char *text, int lines, int columns);

/* Shows title and message (borrowed) with one button until the user closes it. */
VANTOREL_HIDDEN void vantorel_dialogs_message_box(const char *title, const char *message, int flag);

/* Asks an OK/Cancel question; non-zero when the user confirmed. */
VANTOREL_HIDDEN int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag);

/* Asks for a file name to save under; filters may be null. Returns the chosen path as a heap
   string the caller frees, or null when none was chosen. The dialog starts:
     - in initial_folder when it is a folder;
     - in the folder of initial_folder when that is a file (the current document, as "Save As"
       passes it), with the file's name as the suggested name;
     - in the nearest folder above initial_folder that exists, when initial_folder does not;
     - where it starts by itself, when initial_folder is empty.
   A relative initial_folder is taken from the current folder. */
VANTOREL_HIDDEN char *vantorel_dialogs_save_file(const char *title, const char *message,
                                                 const char *initial_folder,
                                                 const struct dialog_filters *filters);

/* Asks for files to open, restricted by filters when not null; the answer is left in chosen,
   whose memory the caller then owns. */
VANTOREL_HIDDEN void vantorel_dialogs_open_file(const char *title, const char *message,
                                                const struct dialog_filters *filters,
                                                struct dialog_paths *chosen);

/* Asks for a folder. Returns its path as a heap string the caller frees, or null. */
VANTOREL_HIDDEN char *vantorel_dialogs_folder(const char *title, const char *message);

/* Non-zero when the calling thread is the one on which the dialog now up runs its modal loop, so
   that a dialog it asks for comes from a callback of that loop (the host's own, on a thread that
   did not ask for the dialog up). The dialogs' turn lets such a caller through, as it lets the
   thread whose dialog is up: a wait there would hold the loop the dialog up needs. Only gtk/,
   whose dialogs run on the host's main loop when the host owns GTK, can answer non-zero; it
   answers from any thread at once, loading and starting nothing. */
VANTOREL_HIDDEN int vantorel_dialogs_loop_runs_here(void);

VANTOREL_SEAM_END

#endif
