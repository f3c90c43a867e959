/* A complete platform that answers what a test scripts and records what reached it.

   It never shows anything: no dialog, no window; it touches no clipboard, browser, settings store
   or screen. It reads its answers and writes its log, nothing else. Besides serving this
   repository's tests it ships in the package as the test backend (test-backend/<bin>/), for
   users' unattended tests; docs/test-backend.md documents its answers file and its log for them,
   and both formats stay as they are.

   Answers come from the file named by VANTOREL_SCRIPTED_ANSWERS, read afresh at every call, one
   line per function: "<name> <answer>", the name without its "vantorel_" prefix; a line may end
   in CR LF as well as LF. Answers:
     heap-string functions    null | "text"          (escapes: \\ \" \n \t \xHH)
     int functions            a decimal int
     display_get_screen_size  W H
     dialogs_open_file        N [entry ...]          entry: "text" | null; entries not given
                                                     are generated as "/scripted/<index>"
   A function without a line gives its empty answer (null, 0, count 0, 0 by 0).
   Without the file variable, the same lines can be held in VANTOREL_SCRIPTED_ANSWER_TEXT itself
   (separated by newlines), which spares a file read per call for load runs and benchmarks.

   The answer "echo" computes the answer from the arguments, so that a result handed to the wrong
   caller shows:
     misc_get_key_state       the key code
     clipboard_set_text       the length of the text
     browser_launch           1 when the length of the url is odd, else 0
     registry_get_value       "<root_key>:<sub_key>:<value_name>"

   Each call appends one line to the file named by VANTOREL_SCRIPTED_LOG: the name, then its
   arguments separated by spaces: texts quoted and escaped as above, ints in decimal, a filter
   record as {count "description":"extension" ...} or null. Without the variable nothing is
   logged. Both files are plain so that a C++ test and a Haxe program can use them alike.

   Each call also checks how it was called: a function of the clipboard, registry or browser
   group that runs while another of its group does (the primitive layer's lock of the group
   failed), or a dialog off the main thread, is a problem. The stand-in hxcpp host exports
   standin_platform_call, which is told of every call (it also knows whether the call came inside
   its blocking region) and counts problems as misuse; in a host without it (the Neko VM) a problem
   ends the process. */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"
#include "main_thread.h"
#include "primitives.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#endif

/* Calls of different groups run at once, and an append is not one write everywhere (msvcrt's
   seeks to the end, then writes): each line goes out under this lock. */
#if defined(_WIN32)
static SRWLOCK log_lock = SRWLOCK_INIT;
#define LOCK_LOG() AcquireSRWLockExclusive(&log_lock)
#define UNLOCK_LOG() ReleaseSRWLockExclusive(&log_lock)
#else
static pthread_mutex_t log_lock = PTHREAD_MUTEX_INITIALIZER;
#define LOCK_LOG() pthread_mutex_lock(&log_lock)
#define UNLOCK_LOG() pthread_mutex_unlock(&log_lock)
#endif

/* A growable byte buffer for one log line or one decoded text. */
struct buffer {
    char *bytes;
    size_t length;
    size_t capacity;
};

static void buffer_add(struct buffer *b, const char *bytes, size_t n) {
    if (b->length + n + 1 > b->capacity) {
        size_t capacity = b->capacity ? b->capacity : 64;
        while (b->length + n + 1 > capacity)
            capacity *= 2;
        char *grown = realloc(b->bytes, capacity);
        if (!grown)
            abort();
        b->bytes = grown;
        b->capacity = capacity;
    }
    memcpy(b->bytes + b->length, bytes, n);
    b->length += n;
    b->bytes[b->length] = '\0';
}

static void buffer_text(struct buffer *b, const char *text) {
    buffer_add(b, text, strlen(text));
}

/* Appends text quoted, escaping every byte that is not printable ASCII, so logs are exact. */
static void buffer_quoted(struct buffer *b, const char *text) {
    buffer_add(b, "\"", 1);
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        char escaped[8];
        if (*p == '"' || *p == '\\') {
            escaped[0] = '\\';
            escaped[1] = (char)*p;
            buffer_add(b, escaped, 2);
        } else if (*p >= 0x20 && *p < 0x7f) {
            buffer_add(b, (const char *)p, 1);
        } else {
            static const char hex[] = "0123456789abcdef";
            escaped[0] = '\\';
            escaped[1] = 'x';
            escaped[2] = hex[*p >> 4];
            escaped[3] = hex[*p & 15];
            buffer_add(b, escaped, 4);
        }
    }
    buffer_add(b, "\"", 1);
}

static void buffer_int(struct buffer *b, int n) {
    char digits[16];
    snprintf(digits, sizeof digits, "%d", n);
    buffer_text(b, digits);
}

typedef void (*host_hook)(const char *function, const char *problem);

/* In a host without the hook, a problem ends the process, so that the test that caused it fails. */
static void no_host_hook(const char *function, const char *problem) {
    if (problem) {
        fprintf(stderr, "scripted platform: %s: %s\n", function, problem);
        abort();
    }
}

/* The host's hook, looked up in the executable, or no_host_hook. */
static host_hook find_host_hook(void) {
#if defined(_WIN32)
    FARPROC found = GetProcAddress(GetModuleHandle(NULL), "standin_platform_call");
#else
    void *found = dlsym(RTLD_DEFAULT, "standin_platform_call");
#endif
    host_hook hook = no_host_hook;
    if (found)
        memcpy(&hook, &found, sizeof hook);
    return hook;
}

/* Tells the host of a call, and of a problem with it when there is one. The hook is looked up at
   the first call; threads racing to it find the same one. */
static void report(const char *function, const char *problem) {
    static host_hook found;
    host_hook hook = __atomic_load_n(&found, __ATOMIC_ACQUIRE);
    if (!hook) {
        hook = find_host_hook();
        __atomic_store_n(&found, hook, __ATOMIC_RELEASE);
    }
    hook(function, problem);
}

/* How many functions of each group with a lock are running now: never more than one. */
static int running_clipboard, running_registry, running_browser;

/* Each platform function, by its primitive's row of the table of primitives, and what the row
   says of it: the count of its lock group, or null for a group without a lock, and whether it
   is a dialog (which the table gives a line for its thread test). */
enum call {
#define CALL(name, arity, lock, region, thread_line, result) call_##name,
    VANTOREL_PRIMITIVES(CALL)
#undef CALL
};
#define RUNNING_none NULL
#define RUNNING_main_thread NULL
#define RUNNING_clipboard &running_clipboard
#define RUNNING_registry &running_registry
#define RUNNING_browser &running_browser
static const struct call_kind {
    const char *name;
    int *running;
    int dialog;
} call_kinds[] = {
#define CALL_KIND(name, arity, lock, region, thread_line, result)                                  \
    {#name, RUNNING_##lock, thread_line != 0},
    VANTOREL_PRIMITIVES(CALL_KIND)
#undef CALL_KIND
};

/* One call: its log line, built only when there is a log to write it to. */
struct log_line {
    const char *path;
    struct buffer text;
    int *running; /* the count of its group's calls, or null */
};

/* Starts a call and its log line with the function's name: its primitive's, but the set-up
   hook's, misc_initialize (of the primitive vantorel_init). */
static struct log_line log_begin(enum call which) {
    struct call_kind kind = call_kinds[which];
    const char *name = which == call_vantorel_init ? "misc_initialize" : kind.name;
    struct log_line line = {getenv("VANTOREL_SCRIPTED_LOG"), {0}, kind.running};
    const char *problem = NULL;
    if (line.running && __atomic_fetch_add(line.running, 1, __ATOMIC_SEQ_CST) != 0)
        problem = "ran while another platform call of its group did";
    else if (kind.dialog && !vantorel_on_main_thread())
        problem = "a dialog off the main thread";
    report(name, problem);
    if (line.path && !*line.path)
        line.path = NULL;
    if (line.path)
        buffer_text(&line.text, name);
    return line;
}

static void log_arg_text(struct log_line *line, const char *text) {
    if (!line->path)
        return;
    buffer_add(&line->text, " ", 1);
    buffer_quoted(&line->text, text);
}

static void log_arg_int(struct log_line *line, int n) {
    if (!line->path)
        return;
    buffer_add(&line->text, " ", 1);
    buffer_int(&line->text, n);
}

static void log_arg_filters(struct log_line *log, const struct dialog_filters *filters) {
    if (!log->path)
        return;
    struct buffer *line = &log->text;
    if (!filters) {
        buffer_text(line, " null");
        return;
    }
    buffer_text(line, " {");
    buffer_int(line, filters->count);
    for (int i = 0; i < filters->count; i++) {
        buffer_add(line, " ", 1);
        buffer_quoted(line, filters->descriptions[i]);
        buffer_add(line, ":", 1);
        buffer_quoted(line, filters->extensions[i]);
    }
    buffer_add(line, "}", 1);
}

/* Appends the line to the log file, if there is one, and releases it; the call is over. The line
   and its newline go out in one write, under the log's lock, so lines from several threads never
   interleave. */
static void log_end(struct log_line *line) {
    if (line->path) {
        buffer_add(&line->text, "\n", 1);
        LOCK_LOG();
        FILE *log = fopen(line->path, "ab");
        if (log) {
            setvbuf(log, NULL, _IONBF, 0);
            fwrite(line->text.bytes, 1, line->text.length, log);
            fclose(log);
        }
        UNLOCK_LOG();
    }
    free(line->text.bytes);
    if (line->running)
        __atomic_fetch_sub(line->running, 1, __ATOMIC_SEQ_CST);
}

/* A heap copy of the n bytes at text, terminated; the process ends without memory. */
static char *copy_of(const char *text, size_t n) {
    char *copy = malloc(n + 1);
    if (!copy)
        abort();
    memcpy(copy, text, n);
    copy[n] = '\0';
    return copy;
}

/* Returns the heap copy of the answer for name in the lines of text, or null. */
static char *answer_in_text(const char *text, const char *name) {
    size_t name_length = strlen(name);
    for (const char *line = text; *line;) {
        const char *end = strchr(line, '\n');
        if (!end)
            end = line + strlen(line);
        /* A line written on Windows ends in CR LF: the CR is not part of the answer. */
        const char *stop = end > line && end[-1] == '\r' ? end - 1 : end;
        if (strncmp(line, name, name_length) == 0 && line[name_length] == ' ')
            return copy_of(line + name_length + 1, (size_t)(stop - line) - name_length - 1);
        line = *end ? end + 1 : end;
    }
    return NULL;
}

/* Returns the heap copy of the answer line for name (what follows "name "), or null. */
static char *answer_for(const char *name) {
    const char *path = getenv("VANTOREL_SCRIPTED_ANSWERS");
    if (!path || !*path) {
        const char *text = getenv("VANTOREL_SCRIPTED_ANSWER_TEXT");
        return text ? answer_in_text(text, name) : NULL;
    }
    FILE *answers = fopen(path, "rb");
    if (!answers)
        return NULL;
    /* The whole file, then its lines: plain C reads it alike everywhere. */
    struct buffer text = {0};
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, answers)) > 0)
        buffer_add(&text, chunk, got);
    fclose(answers);
    char *found = text.bytes ? answer_in_text(text.bytes, name) : NULL;
    free(text.bytes);
    return found;
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/* Reads one text token at *cursor: null (gives null) or a quoted text (gives a heap string).
   Moves the cursor past it and the spaces after it. */
static char *read_text(const char **cursor) {
    const char *p = *cursor;
    char *text = NULL;
    if (strncmp(p, "null", 4) == 0) {
        p += 4;
    } else if (*p == '"') {
        struct buffer decoded = {0};
        buffer_add(&decoded, "", 0);
        for (p++; *p && *p != '"'; p++) {
            char c = *p;
            if (c == '\\' && p[1]) {
                p++;
                if (*p == 'n') {
                    c = '\n';
                } else if (*p == 't') {
                    c = '\t';
                } else if (*p == 'x' && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
                    c = (char)(hex_digit(p[1]) * 16 + hex_digit(p[2]));
                    p += 2;
                } else {
                    c = *p;
                }
            }
            buffer_add(&decoded, &c, 1);
        }
        if (*p == '"')
            p++;
        text = decoded.bytes;
    }
    while (*p == ' ')
        p++;
    *cursor = p;
    return text;
}

/* The scripted heap-string answer for name: null unless a text is scripted. */
static char *text_answer(const char *name) {
    char *answer = answer_for(name);
    if (!answer)
        return NULL;
    const char *cursor = answer;
    char *text = read_text(&cursor);
    free(answer);
    return text;
}

/* The scripted int answer for name, 0 when none; echo when the answer is "echo". */
static int int_answer_or(const char *name, int echo) {
    char *answer = answer_for(name);
    int n = !answer ? 0 : strcmp(answer, "echo") == 0 ? echo : atoi(answer);
    free(answer);
    return n;
}

static int int_answer(const char *name) {
    return int_answer_or(name, 0);
}

void vantorel_misc_initialize(void) {
    struct log_line line = log_begin(call_vantorel_init);
    log_end(&line);
}

/* The test double is all of itself: no install lacks a file of it. */
const char *vantorel_misc_install_fault(int primitive) {
    (void)primitive;
    return NULL;
}

int vantorel_misc_get_key_state(int key_code) {
    struct log_line line = log_begin(call_misc_get_key_state);
    log_arg_int(&line, key_code);
    log_end(&line);
    return int_answer_or("misc_get_key_state", key_code);
}

int vantorel_browser_launch(const char *url) {
    struct log_line line = log_begin(call_browser_launch);
    log_arg_text(&line, url);
    log_end(&line);
    return int_answer_or("browser_launch", (int)(strlen(url) & 1));
}

int vantorel_clipboard_set_text(const char *text) {
    struct log_line line = log_begin(call_clipboard_set_text);
    log_arg_text(&line, text);
    log_end(&line);
    return int_answer_or("clipboard_set_text", (int)strlen(text));
}

char *vantorel_clipboard_get_text(void) {
    struct log_line line = log_begin(call_clipboard_get_text);
    log_end(&line);
    return text_answer("clipboard_get_text");
}

void vantorel_clipboard_clear(void) {
    struct log_line line = log_begin(call_clipboard_clear);
    log_end(&line);
}

char *vantorel_fileutils_get_temp_folder(void) {
    struct log_line line = log_begin(call_fileutils_get_temp_folder);
    log_end(&line);
    return text_answer("fileutils_get_temp_folder");
}

void vantorel_display_get_screen_size(struct screen_size *size) {
    struct log_line line = log_begin(call_display_get_screen_size);
    log_end(&line);
    char *answer = answer_for("display_get_screen_size");
    size->width = 0;
    size->height = 0;
    if (answer && sscanf(answer, "%d %d", &size->width, &size->height) != 2) {
        size->width = 0;
        size->height = 0;
    }
    free(answer);
}

void vantorel_dialogs_message_box(const char *title, const char *message, int flag) {
    struct log_line line = log_begin(call_dialogs_message_box);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_arg_int(&line, flag);
    log_end(&line);
}

int vantorel_dialogs_dialog_box(const char *title, const char *message, int flag) {
    struct log_line line = log_begin(call_dialogs_dialog_box);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_arg_int(&line, flag);
    log_end(&line);
    return int_answer("dialogs_dialog_box");
}

char *vantorel_dialogs_save_file(const char *title, const char *message, const char *initial_folder,
                                 const struct dialog_filters *filters) {
    struct log_line line = log_begin(call_dialogs_save_file);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_arg_text(&line, initial_folder);
    log_arg_filters(&line, filters);
    log_end(&line);
    return text_answer("dialogs_save_file");
}

void vantorel_dialogs_open_file(const char *title, const char *message,
                                const struct dialog_filters *filters, struct dialog_paths *chosen) {
    struct log_line line = log_begin(call_dialogs_open_file);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_arg_filters(&line, filters);
    log_end(&line);

    chosen->count = 0;
    char *answer = answer_for("dialogs_open_file");
    if (!answer)
        return;
    char *cursor = answer;
    long count = strtol(answer, &cursor, 10);
    if (count > 0 && count < 0x7fffffff) {
        chosen->count = (int)count;
        chosen->paths = malloc((size_t)count * sizeof *chosen->paths);
        if (!chosen->paths)
            abort();
        const char *entry = cursor;
        while (*entry == ' ')
            entry++;
        for (int i = 0; i < chosen->count; i++) {
            if (*entry) {
                chosen->paths[i] = read_text(&entry);
            } else {
                char generated[32];
                snprintf(generated, sizeof generated, "/scripted/%d", i);
                chosen->paths[i] = strdup(generated);
            }
        }
    }
    free(answer);
}

char *vantorel_dialogs_folder(const char *title, const char *message) {
    struct log_line line = log_begin(call_dialogs_folder);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_end(&line);
    return text_answer("dialogs_folder");
}

int vantorel_registry_set_value(int root_key, const char *sub_key, const char *value_name,
                                const char *data) {
    struct log_line line = log_begin(call_registry_set_value);
    log_arg_int(&line, root_key);
    log_arg_text(&line, sub_key);
    log_arg_text(&line, value_name);
    log_arg_text(&line, data);
    log_end(&line);
    /* Stored unless a test scripts otherwise. */
    char *answer = answer_for("registry_set_value");
    int stored = answer ? atoi(answer) : 1;
    free(answer);
    return stored;
}

char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    struct log_line line = log_begin(call_registry_get_value);
    log_arg_int(&line, root_key);
    log_arg_text(&line, sub_key);
    log_arg_text(&line, value_name);
    log_end(&line);
    char *answer = answer_for("registry_get_value");
    if (answer && strcmp(answer, "echo") == 0) {
        struct buffer echo = {0};
        buffer_int(&echo, root_key);
        buffer_add(&echo, ":", 1);
        buffer_text(&echo, sub_key);
        buffer_add(&echo, ":", 1);
        buffer_text(&echo, value_name);
        free(answer);
        return echo.bytes;
    }
    const char *cursor = answer;
    char *text = answer ? read_text(&cursor) : NULL;
    free(answer);
    return text;
}

int vantorel_registry_delete_key(int root_key, const char *sub_key) {
    struct log_line line = log_begin(call_registry_delete_key);
    log_arg_int(&line, root_key);
    log_arg_text(&line, sub_key);
    log_end(&line);
    /* Deleted unless a test scripts otherwise. */
    char *answer = answer_for("registry_delete_key");
    int deleted = answer ? atoi(answer) : 1;
    free(answer);
    return deleted;
}
