/* The program's name, from the executable's path and, for a VM, from its command line read as
   the VM reads it. */
#include "keyfile/program.h"
#include "keyfile/paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The argument after the one at argument, which ends before end. */
static const char *next_argument(const char *argument, const char *end) {
    return argument + strnlen(argument, (size_t)(end - argument)) + 1;
}

/* The bytecode file a VM runs, found as the VM reads its command line, without its extension
   (.n, .hl); null when it runs none. Neko: the first argument after its own options (-interp,
   -stats). HashLink: the first argument that is no option (--debug and --profile take a value;
   any other -x or +x takes the next argument along unless that is an option too); with none,
   hl runs the hlboot.dat of its working folder (or does not run), and the program is that
   folder's. */
static char *vm_program(int hashlink, const char *command_line, size_t length,
                        const char *working_folder) {
    const char *end = command_line + length;
    const char *argument = command_line < end ? next_argument(command_line, end) : end;
    while (argument < end) {
        if (!hashlink) {
            if (strcmp(argument, "-interp") != 0 && strcmp(argument, "-stats") != 0)
                break;
        } else if (strcmp(argument, "--debug") == 0 || strcmp(argument, "--profile") == 0) {
            argument = next_argument(argument, end);
        } else if (argument[0] == '-' || argument[0] == '+') {
            const char *next = next_argument(argument, end);
            if (strcmp(argument, "--debug-wait") != 0 && strcmp(argument, "--hot-reload") != 0 &&
                next < end && next[0] != '-' && next[0] != '+')
                argument = next;
        } else {
            break;
        }
        if (argument < end)
            argument = next_argument(argument, end);
    }
    if (argument >= end && hashlink && command_line < end && working_folder != NULL)
        return vantorel_path_last(working_folder);
    if (argument >= end || memchr(argument, '\0', (size_t)(end - argument)) == NULL)
        return NULL;
    char *name = vantorel_path_last(argument);
    const char *suffix = hashlink ? ".hl" : ".n";
    size_t name_length = name != NULL ? strlen(name) : 0, suffix_length = strlen(suffix);
    if (name_length > suffix_length && strcmp(name + name_length - suffix_length, suffix) == 0)
        name[name_length - suffix_length] = '\0';
    return name;
}

static int same(const char *name, const char *other) {
    return name != NULL && strcmp(name, other) == 0;
}

char *vantorel_program_name_of(const char *executable, const char *command_line, size_t length,
                               const char *working_folder) {
    char *name = executable != NULL ? vantorel_path_last(executable) : NULL;
    int neko = same(name, "neko") || same(name, "nekovm");
    if (neko || same(name, "hl")) {
        char *bytecode = vm_program(!neko, command_line, length, working_folder);
        if (bytecode != NULL) {
            free(name);
            name = bytecode;
        }
    }
    if (name == NULL || name[0] == '\0' || same(name, ".") || same(name, "/") || same(name, "..")) {
        free(name);
        name = vantorel_path_copy("program", strlen("program"));
    }
    return name;
}

/* The whole of a file of unknown size (one of /proc), with a NUL after it; null when it cannot
   be read. */
static char *read_whole(const char *path, size_t *length) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    size_t room = 4096, have = 0;
    char *text = malloc(room);
    while (text != NULL) {
        if (room - have < 2) {
            char *bigger = room < (size_t)-1 / 2 ? realloc(text, room * 2) : NULL;
            if (bigger == NULL) {
                free(text);
                text = NULL;
                break;
            }
            text = bigger;
            room *= 2;
        }
        ssize_t got = read(fd, text + have, room - have - 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            free(text);
            text = NULL;
        }
        if (got <= 0)
            break;
        have += (size_t)got;
    }
    close(fd);
    if (text != NULL) {
        text[have] = '\0';
        *length = have;
    }
    return text;
}

char *vantorel_program_name(void) {
    char *executable = vantorel_path_link("/proc/self/exe");
    /* The executable replaced while it runs (by an upgrade): its link then names the file so. */
    static const char deleted[] = " (deleted)";
    size_t length = executable != NULL ? strlen(executable) : 0;
    if (length >= strlen(deleted) && strcmp(executable + length - strlen(deleted), deleted) == 0)
        executable[length - strlen(deleted)] = '\0';
    size_t command_length = 0;
    char *command_line = read_whole("/proc/self/cmdline", &command_length);
    char *working_folder = getcwd(NULL, 0);
    char *name = vantorel_program_name_of(executable, command_line != NULL ? command_line : "",
                                          command_length, working_folder);
    free(working_folder);
    free(command_line);
    free(executable);
    return name;
}
