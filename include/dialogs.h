/* Platform seam: the five modal dialogs and their two records. */
#ifndef VANTOREL_DIALOGS_H
#define VANTOREL_DIALOGS_H

#include "seam.h"

VANTOREL_SEAM_BEGIN

/* File-type filters, built and freed by the caller; the platform only reads it during the call.
   Filter i is descriptions[i] with extensions[i]; both arrays hold exactly count borrowed texts.
   It is passed only when count is at least 1, otherwise a null pointer stands in its place. */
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

/* Shows title and message (borrowed) with one button until the user closes it. */
VANTOREL_HIDDEN void vantorel_dialogs_message_box(const char *title, const char *message, int flag);

/* Asks an OK/Cancel question; non-zero when the user confirmed. */
VANTOREL_HIDDEN int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag);

/* Asks for a file name to save under, starting in initial_folder (an empty text: where the
   dialog starts by itself); filters may be null. Returns the chosen path as a heap string the
   caller frees, or null when none was chosen. */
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

VANTOREL_SEAM_END

#endif
