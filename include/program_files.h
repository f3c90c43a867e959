/* What opening a file may run, where a platform cannot tell by itself, for every backend alike:
   the kinds of file that a desktop runs, installs or follows to another file rather than shows,
   and the programs that run the file they are handed. A backend asks them about the file that a
   file: URL names, once it has resolved the URL as its system would (browser.h). Plain functions
   on UTF-8 texts. */
#ifndef VANTOREL_PROGRAM_FILES_H
#define VANTOREL_PROGRAM_FILES_H

#include "seam.h"

#include <stddef.h>

VANTOREL_SEAM_BEGIN

/* A kind of file that runs: its extension (lower case, without the dot; null for a kind known by
   its content alone) and its content type in the freedesktop.org database (null where it has
   none). */
struct program_kind {
    const char *extension;
    const char *content_type;
};

/* The kinds, one table for every backend. */
VANTOREL_HIDDEN extern const struct program_kind vantorel_program_kinds[];
VANTOREL_HIDDEN extern const size_t vantorel_program_kind_count;

/* Whether the last part of path (after its last "/" or "\") has the extension of one of the
   kinds, in any case. */
VANTOREL_HIDDEN int vantorel_program_extension(const char *path);

/* Whether program, as a handler's command names it (a path or a bare name, a Windows one with
   its ".exe"), runs the file it is handed rather than shows it: a shell, an interpreter of a
   script language, a runtime (Java, .NET, Wine), Windows' script hosts, installers and the
   programs that load a library or merge settings. Its version ("python3.11", "wine64") and the
   case of its name do not count. */
VANTOREL_HIDDEN int vantorel_program_runs_files(const char *program);

VANTOREL_SEAM_END

#endif
