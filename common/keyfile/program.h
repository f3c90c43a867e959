/* The name of the program a process runs, for the file of its own it keeps: the executable's
   name, or for a VM (Neko's neko or nekovm, HashLink's hl) the name of the bytecode file it runs
   without its extension (.n, .hl), so that two programs of one VM keep two files. HashLink's hl
   given no bytecode file runs the hlboot.dat of its working folder: the program is then named
   after that folder. "program" stands in for a name that cannot be had or is no file name. */
#ifndef VANTOREL_KEYFILE_PROGRAM_H
#define VANTOREL_KEYFILE_PROGRAM_H

#include <stddef.h>

/* The name of the program this process runs, as /proc tells its executable and command line and
   the working folder is now (a VM's boot file is found there as it starts, before it loads any
   library); a heap string the caller frees, or null when there is no memory. */
char *vantorel_program_name(void);

/* The same for the executable at the path given (null when unknown) run with command_line:
   length bytes, each argument followed by a NUL as /proc/self/cmdline has them, and a NUL after
   them all, in working_folder (null when unknown). */
char *vantorel_program_name_of(const char *executable, const char *command_line, size_t length,
                               const char *working_folder);

#endif
