/* The kinds of file that run and the programs that run files, as tables, and the tests on them. */
#include "program_files.h"

#include <string.h>

/* What a desktop runs rather than shows, whatever the file's permissions: Windows' programs, the
   scripts of its command interpreter and script hosts, shortcuts (to a program, or to a URL that
   may name one), installers and packages, control-panel items and snap-ins, settings merged
   into the registry, and what its shell loads; Java archives and Web Start files; a desktop's
   launchers and executables; Linux packages, which their handler installs. */
const struct program_kind vantorel_program_kinds[] = {
    {"exe", "application/x-ms-dos-executable"},
    {NULL, "application/vnd.microsoft.portable-executable"},
    {NULL, "application/x-msdownload"},
    {"com", NULL},
    {"bat", NULL},
    {"cmd", NULL},
    {"scr", NULL},
    {"pif", NULL},
    {"lnk", "application/x-ms-shortcut"},
    {"url", "application/x-mswinurl"},
    {"website", NULL},
    {"msi", "application/x-msi"},
    {"msp", NULL},
    {"mst", NULL},
    {"cpl", NULL},
    {"msc", NULL},
    {"vbs", NULL},
    {"vbe", NULL},
    {"js", NULL},
    {"jse", NULL},
    {"wsf", NULL},
    {"wsh", NULL},
    {"ws", NULL},
    {"ps1", NULL},
    {"psc1", NULL},
    {"hta", NULL},
    {"reg", NULL},
    {"scf", NULL},
    {"shb", NULL},
    {"shs", NULL},
    {"sct", NULL},
    {"gadget", NULL},
    {"application", NULL},
    {"appref-ms", NULL},
    {"appx", NULL},
    {"msix", NULL},
    {"appxbundle", NULL},
    {"msixbundle", NULL},
    {"xbap", NULL},
    {"diagcab", NULL},
    {"settingcontent-ms", NULL},
    {"jar", "application/x-java-archive"},
    {"jnlp", "application/x-java-jnlp-file"},
    {"desktop", "application/x-desktop"},
    {NULL, "application/x-executable"},
    {"deb", "application/vnd.debian.binary-package"},
    {"rpm", "application/x-rpm"},
    {"appimage", "application/vnd.appimage"},
    {"flatpak", "application/vnd.flatpak"},
    {"flatpakref", "application/vnd.flatpak.ref"},
    {"flatpakrepo", "application/vnd.flatpak.repo"},
    {"snap", "application/vnd.snap"},
};

const size_t vantorel_program_kind_count =
    sizeof vantorel_program_kinds / sizeof *vantorel_program_kinds;

/* Programs that run the file they are handed, by name without version or ".exe": shells and
   what starts another program, script languages, runtimes, and Windows' interpreters,
   installers, library loaders and settings tools. */
static const char *const file_runners[] = {
    "sh",      "bash",        "dash",
    "zsh",     "ksh",         "mksh",
    "csh",     "tcsh",        "fish",
    "busybox", "env",         "python",
    "pythonw", "py",          "pyw",
    "pypy",    "perl",        "ruby",
    "node",    "nodejs",      "deno",
    "bun",     "php",         "lua",
    "luajit",  "tclsh",       "wish",
    "gjs",     "osascript",   "rscript",
    "julia",   "java",        "javaw",
    "javaws",  "mono",        "dotnet",
    "wine",    "wine-stable", "wine-development",
    "cmd",     "powershell",  "pwsh",
    "wscript", "cscript",     "mshta",
    "rundll",  "regsvr",      "msiexec",
    "regedit", "reg",         "control",
    "mmc",     "wsl",
};

/* The lower-case ASCII of c. */
static char lower(char c) {
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

/* Whether the n bytes at text are word, whatever their case. */
static int same_word(const char *text, size_t n, const char *word) {
    if (strlen(word) != n)
        return 0;
    for (size_t i = 0; i < n; i++)
        if (lower(text[i]) != word[i])
            return 0;
    return 1;
}

/* The last part of path, after its last "/" or "\". */
static const char *last_part(const char *path) {
    const char *last = path;
    for (const char *c = path; *c; c++)
        if (*c == '/' || *c == '\\')
            last = c + 1;
    return last;
}

int vantorel_program_extension(const char *path) {
    const char *dot = strrchr(last_part(path), '.');
    if (dot == NULL)
        return 0;
    size_t n = strlen(dot + 1);
    for (size_t i = 0; i < vantorel_program_kind_count; i++) {
        const char *extension = vantorel_program_kinds[i].extension;
        if (extension != NULL && same_word(dot + 1, n, extension))
            return 1;
    }
    return 0;
}

int vantorel_program_runs_files(const char *program) {
    const char *name = last_part(program);
    size_t n = strlen(name);
    if (n > 4 && same_word(name + n - 4, 4, ".exe"))
        n -= 4;
    /* "python3.11", "wine64", "rundll32": the name without its version or word size. */
    while (n > 0 && ((name[n - 1] >= '0' && name[n - 1] <= '9') || name[n - 1] == '.'))
        n--;
    for (size_t i = 0; i < sizeof file_runners / sizeof *file_runners; i++)
        if (same_word(name, n, file_runners[i]))
            return 1;
    return 0;
}
