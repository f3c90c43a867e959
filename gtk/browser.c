/* Opening a URL with the desktop's default handler for it. */
#include "browser.h"
#include "common.h"
#include "program_files.h"

/* Whether the handler GIO picks for file (the one g_app_info_launch_default_for_uri starts)
   runs it rather than shows it: its program is one that runs files (program_files.h). No
   handler: GIO opens nothing, and nothing runs. */
static int handler_runs_file(GFile *file) {
    GAppInfo *handler = g_file_query_default_handler(file, NULL, NULL);
    if (handler == NULL)
        return 0;
    const char *program = g_app_info_get_executable(handler);
    int runs = program == NULL || vantorel_program_runs_files(program);
    g_object_unref(handler);
    return runs;
}

/* Whether opening url would run a program: it names a file (by a file: URL, or by a URL of a
   scheme with no handler of its own, behind which GIO may find a file) that is a regular file
   with execute permission, or of a kind that runs by its type (program_files.h), or whose
   handler runs it. GIO resolves the URL itself (percent-decoding, dot segments), and its answers
   are after symbolic links: what it decides on is what it opens. A URL whose scheme has a
   handler of its own (https:, mailto:) goes to that handler and names no file here. A file:
   URL of no file that is there, or of one whose kind cannot be told, is not opened either. */
static int runs_a_program(const char *url) {
    char *scheme = g_uri_parse_scheme(url);
    if (scheme == NULL)
        return 0; /* no URL: GIO opens nothing for it */
    GAppInfo *handler = g_app_info_get_default_for_uri_scheme(scheme);
    int file_scheme = g_ascii_strcasecmp(scheme, "file") == 0;
    g_free(scheme);
    if (handler != NULL && !file_scheme) {
        g_object_unref(handler);
        return 0;
    }
    g_clear_object(&handler);
    GFile *file = g_file_new_for_uri(url);
    GFileInfo *info =
        g_file_query_info(file,
                          G_FILE_ATTRIBUTE_STANDARD_TYPE "," G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE
                                                         "," G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE,
                          G_FILE_QUERY_INFO_NONE, NULL, NULL);
    if (info == NULL) {
        g_object_unref(file);
        return file_scheme;
    }
    int runs = g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR &&
               g_file_info_get_attribute_boolean(info, G_FILE_ATTRIBUTE_ACCESS_CAN_EXECUTE);
    const char *type = g_file_info_get_content_type(info);
    for (size_t i = 0; !runs && type != NULL && i < vantorel_program_kind_count; i++) {
        const char *kind = vantorel_program_kinds[i].content_type;
        runs = kind != NULL && g_content_type_is_a(type, kind);
    }
    runs = runs || handler_runs_file(file);
    g_object_unref(info);
    g_object_unref(file);
    return runs;
}

/* Hands url, as written, to GIO, which starts the application the desktop has chosen for its
   scheme (or, for a file: URL, for the file's type) with the URL as one argument; no shell is
   involved. 1 when an application was started for it, 0 when none could be or the URL would run
   a program. The launch reaches the session bus, whose first socket would leave SIGPIPE
   ignored: the host's dispositions are kept. */
int vantorel_browser_launch(const char *url) {
    if (runs_a_program(url))
        return 0;
    struct vantorel_signals host;
    vantorel_signals_note(&host);
    GError *error = NULL;
    int launched = g_app_info_launch_default_for_uri(url, NULL, &error) ? 1 : 0;
    vantorel_signals_restore(&host);
    g_clear_error(&error);
    return launched;
}
