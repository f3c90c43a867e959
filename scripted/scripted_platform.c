/* A complete platform that answers what a test scripts and records what reached it.

   It never shows anything: no dialog, no window; it touches no clipboard, browser, settings store
   or screen. It reads its answers and writes its log, nothing else. Besides serving this
   repository's tests it ships in the package as the test backend (test-backend/<bin>/), for
   users' unattended tests; docs/test-backend.md documents its answers file and its log for them,
   and both formats stay as they are.

   Answers come from the file named by VANTOREL_SCRIPTED_ANSWERS, read afresh at every call, one
   line per function: "<name> <answer>", the name without its "vantorel_" prefix; a line may end
   in CR LF as well as LF, and blank lines and lines beginning with '#' are none. Answers:
     heap-string functions    null | "text"          (escapes: \\ \" \n \t \xHH)
     int functions            a decimal int
     display_get_screen_size  W H
     dialogs_open_file        N [entry ...]          entry: "text" | null; entries not given
                                                     are generated as "/scripted/<index>"
   A function without a line gives its empty answer (null, 0, count 0, 0 by 0).
   Without the file variable, the same lines can be held in VANTOREL_SCRIPTED_ANSWER_TEXT itself
   (separated by newlines), which spares a file read per call for load runs and benchmarks.

   A line of any other form (a name that is no function, an answer of the wrong form) is
   malformed: each call that reads the answers checks every line, and a malformed one counts as
   not there. It is reported once, while the answers stay as they are: a line on stderr naming
   the answers and the line's number, and a line "malformed_answer <number> <line> <what is
   wrong>" in the log. A platform function cannot make its primitive fail, so a test that wants
   no call to go on after a malformed line sets VANTOREL_SCRIPTED_STRICT=1: the report then ends
   the program, with status 65, which no catch in the code under test can take for an answer.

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
   failed), or a dialog while another is up (the dialogs' turn failed), is a problem; a dialog
   may come from any thread, as on the Linux product. The stand-in hxcpp host exports
   standin_platform_call, which is told of every call (it also knows whether the call came inside
   its blocking region) and counts problems as misuse; in a host without it (the Neko VM) a
   problem ends the process. */
#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"
#include "primitives.h"

#include <errno.h>
#include <limits.h>
#include <stdint.h>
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
    /* A size the doubling below cannot reach is no size at all. */
    if (n > SIZE_MAX / 4 - b->length)
        abort();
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

/* How many functions of each group with a lock are running now, and how many dialogs are up:
   never more than one. */
static int running_clipboard, running_registry, running_browser, running_dialogs;

/* Each platform function, by its primitive's row of the table of primitives, and what the row
   says of it: the count of its lock group (the dialogs' for a dialog), or null for a group
   without a lock, and whether it is a dialog (which the table gives a line for its thread
   test). */
enum call {
#define CALL(name, arity, lock, region, thread_line, result) call_##name,
    VANTOREL_PRIMITIVES(CALL)
#undef CALL
};
#define RUNNING_none NULL
#define RUNNING_dialog &running_dialogs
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
        problem = kind.dialog ? "a dialog up while another was"
                              : "ran while another platform call of its group did";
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

/* Appends the n bytes to the log file at path; the caller holds the log's lock. */
static void log_append(const char *path, const char *bytes, size_t n) {
    FILE *log = fopen(path, "ab");
    if (log) {
        setvbuf(log, NULL, _IONBF, 0);
        fwrite(bytes, 1, n, log);
        fclose(log);
    }
}

/* Appends the line to the log file, if there is one, and releases it; the call is over. The line
   and its newline go out in one write, under the log's lock, so lines from several threads never
   interleave. */
static void log_end(struct log_line *line) {
    if (line->path) {
        buffer_add(&line->text, "\n", 1);
        LOCK_LOG();
        log_append(line->path, line->text.bytes, line->text.length);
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

/* What a function's line in the answers gives it: nothing (it takes no answer), an int, a text
   or null, the screen's two ints, or the open dialog's count and entries; and whether the
   answer "echo" makes its answer from the call. */
enum answer_form { takes_nothing, takes_int, takes_text, takes_size, takes_paths };
static const struct answer_rule {
    enum answer_form form;
    int echo;
} answer_rules[sizeof call_kinds / sizeof call_kinds[0]] = {
    [call_dialogs_dialog_box] = {takes_int, 0},
    [call_dialogs_save_file] = {takes_text, 0},
    [call_dialogs_open_file] = {takes_paths, 0},
    [call_dialogs_folder] = {takes_text, 0},
    [call_clipboard_set_text] = {takes_int, 1},
    [call_clipboard_get_text] = {takes_text, 0},
    [call_misc_get_key_state] = {takes_int, 1},
    [call_browser_launch] = {takes_int, 1},
    [call_fileutils_get_temp_folder] = {takes_text, 0},
    [call_display_get_screen_size] = {takes_size, 0},
    [call_registry_set_value] = {takes_int, 0},
    [call_registry_get_value] = {takes_text, 1},
    [call_registry_delete_key] = {takes_int, 0},
};

/* What a line for a function of each form must hold, as a malformed line's report says it. */
static const char *const answer_wanted[][2] = {
    [takes_nothing] = {"no answer", "no answer"},
    [takes_int] = {"an int", "an int or echo"},
    [takes_text] = {"a text (\"...\" with the escapes \\\\ \\\" \\n \\t \\xHH) or null",
                    "a text (\"...\" with the escapes \\\\ \\\" \\n \\t \\xHH), null or echo"},
    [takes_size] = {"two ints, W H", "two ints, W H"},
    [takes_paths] = {"a count N, then up to N texts (\"...\") or null",
                     "a count N, then up to N texts (\"...\") or null"},
};

/* An answer as its line gives it; answer_free releases it. */
struct answer {
    int echo;       /* the line says echo */
    int numbers[2]; /* the int; the screen's W and H; the open dialog's N */
    char *text;     /* the text, a heap string, or null for null */
    int given;      /* how many of the open dialog's entries the line gives */
    char **entries; /* those entries, each a heap string or null */
};

static void answer_free(struct answer *answer) {
    free(answer->text);
    for (int i = 0; i < answer->given; i++)
        free(answer->entries[i]);
    free(answer->entries);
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

/* Moves the cursor past spaces and tabs; how many there were. */
static int skip_blanks(const char **cursor) {
    int blanks = 0;
    while (**cursor == ' ' || **cursor == '\t') {
        (*cursor)++;
        blanks++;
    }
    return blanks;
}

/* Reads an int in decimal at *cursor and moves past it; 0 when there is none, or it does not fit
   in an int. */
static int read_int(const char **cursor, int *n) {
    const char *p = *cursor;
    if (*p == '-' || *p == '+')
        p++;
    if (*p < '0' || *p > '9')
        return 0;
    char *end;
    errno = 0;
    long value = strtol(*cursor, &end, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;
    *n = (int)value;
    *cursor = end;
    return 1;
}

/* Reads a text at *cursor, null or a quoted text with its escapes, into *text (a heap string, or
   null for null) and moves past it; 0 when there is none, or it is not whole (no closing quote,
   an escape that is none of \\ \" \n \t \xHH). */
static int read_text(const char **cursor, char **text) {
    const char *p = *cursor;
    *text = NULL;
    if (strncmp(p, "null", 4) == 0) {
        *cursor = p + 4;
        return 1;
    }
    if (*p != '"')
        return 0;
    struct buffer decoded = {0};
    buffer_add(&decoded, "", 0);
    for (p++; *p != '"'; p++) {
        char c = *p;
        int whole = c != '\0';
        if (c == '\\') {
            p++;
            if (*p == '\\' || *p == '"') {
                c = *p;
            } else if (*p == 'n') {
                c = '\n';
            } else if (*p == 't') {
                c = '\t';
            } else if (*p == 'x' && hex_digit(p[1]) >= 0 && hex_digit(p[2]) >= 0) {
                c = (char)(hex_digit(p[1]) * 16 + hex_digit(p[2]));
                p += 2;
            } else {
                whole = 0;
            }
        }
        if (!whole) {
            free(decoded.bytes);
            return 0;
        }
        buffer_add(&decoded, &c, 1);
    }
    *cursor = p + 1;
    *text = decoded.bytes;
    return 1;
}

/* Reads the answer text (what follows a line's name) as rule takes it into *got; 0 when it is
   not such an answer, and then *got holds nothing. */
static int read_answer(struct answer_rule rule, const char *text, struct answer *got) {
    memset(got, 0, sizeof *got);
    const char *p = text;
    if (rule.echo && strncmp(p, "echo", 4) == 0) {
        p += 4;
        got->echo = 1;
    } else if (rule.form == takes_int) {
        if (!read_int(&p, &got->numbers[0]))
            return 0;
    } else if (rule.form == takes_text) {
        if (!read_text(&p, &got->text))
            return 0;
    } else if (rule.form == takes_size) {
        if (!read_int(&p, &got->numbers[0]) || !skip_blanks(&p) || !read_int(&p, &got->numbers[1]))
            return 0;
    } else if (rule.form == takes_paths) {
        if (!read_int(&p, &got->numbers[0]) || got->numbers[0] < 0)
            return 0;
        /* Each entry after a blank; there are no more entries than the count, nor than bytes. */
        got->entries = malloc((strlen(p) / 2 + 1) * sizeof *got->entries);
        if (!got->entries)
            abort();
        const char *entry = p;
        while (skip_blanks(&entry) && *entry && got->given < got->numbers[0] &&
               read_text(&entry, &got->entries[got->given])) {
            got->given++;
            p = entry;
        }
    } else {
        return 0;
    }
    skip_blanks(&p);
    if (*p) {
        answer_free(got);
        memset(got, 0, sizeof *got);
        return 0;
    }
    return 1;
}

/* Whether the n bytes at name are the text known. */
static int same_name(const char *name, size_t n, const char *known) {
    return strlen(known) == n && memcmp(known, name, n) == 0;
}

/* The function named by the n bytes at name (its primitive's name; the set-up hook's is also
   misc_initialize, as the log names it), or -1 for a name that is none. */
static int call_named(const char *name, size_t n) {
    if (same_name(name, n, "misc_initialize"))
        return call_vantorel_init;
    for (size_t i = 0; i < sizeof call_kinds / sizeof call_kinds[0]; i++)
        if (same_name(name, n, call_kinds[i].name))
            return (int)i;
    return -1;
}

/* The whole answers, a heap string, or null for none: the file VANTOREL_SCRIPTED_ANSWERS names,
   or, without that variable, the text of VANTOREL_SCRIPTED_ANSWER_TEXT. *source names where
   they came from, for reports. */
static char *answers_text(const char **source) {
    const char *path = getenv("VANTOREL_SCRIPTED_ANSWERS");
    if (!path || !*path) {
        const char *text = getenv("VANTOREL_SCRIPTED_ANSWER_TEXT");
        *source = "VANTOREL_SCRIPTED_ANSWER_TEXT";
        return text ? copy_of(text, strlen(text)) : NULL;
    }
    *source = path;
    FILE *answers = fopen(path, "rb");
    if (!answers)
        return NULL;
    /* The whole file, then its lines: plain C reads it alike everywhere. */
    struct buffer text = {0};
    buffer_add(&text, "", 0);
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, answers)) > 0)
        buffer_add(&text, chunk, got);
    fclose(answers);
    return text.bytes;
}

/* The answers last reported malformed, so that answers left as they are are reported once;
   null once answers without a malformed line have been read. Written under the log's lock. */
static char *reported_answers;

/* Forgets the answers last reported, once answers without a malformed line have been read. */
static void forget_reported(void) {
    if (!__atomic_load_n(&reported_answers, __ATOMIC_ACQUIRE))
        return;
    LOCK_LOG();
    free(reported_answers);
    __atomic_store_n(&reported_answers, NULL, __ATOMIC_RELEASE);
    UNLOCK_LOG();
}

/* Reports the malformed lines of answers (the stderr lines in err, the log lines in log), unless
   the same answers were reported already; in strict mode (VANTOREL_SCRIPTED_STRICT set to
   anything but "" or "0") it then ends the program, which no code of it can take for an
   answer. */
static void report_malformed(const char *answers, const struct buffer *err,
                             const struct buffer *log, int strict) {
    const char *path = getenv("VANTOREL_SCRIPTED_LOG");
    LOCK_LOG();
    if (strict || !reported_answers || strcmp(reported_answers, answers) != 0) {
        fwrite(err->bytes, 1, err->length, stderr);
        fflush(stderr);
        if (path && *path)
            log_append(path, log->bytes, log->length);
        free(reported_answers);
        __atomic_store_n(&reported_answers, copy_of(answers, strlen(answers)), __ATOMIC_RELEASE);
    }
    UNLOCK_LOG();
    if (strict) {
        fflush(NULL);
        _Exit(65);
    }
}

/* Finds the line for which in the answers and reads its answer into *got: 1 when there is one
   (the first line for which counts), 0 when not. Every line is checked on the way: a line is
   blank, a comment (its first character '#'), or "<function> <answer>", a function that takes
   an answer and an answer of its form; any other line is malformed: it is reported and counts
   as not there. */
static int answer_for(enum call which, struct answer *got) {
    const char *source;
    char *answers = answers_text(&source);
    if (!answers)
        return 0;
    const char *strict_setting = getenv("VANTOREL_SCRIPTED_STRICT");
    int strict = strict_setting && *strict_setting && strcmp(strict_setting, "0") != 0;
    struct buffer err = {0}, log = {0};
    int found = 0, number = 0;
    for (char *line = answers; *line;) {
        char *end = strchr(line, '\n');
        if (!end)
            end = line + strlen(line);
        /* A line written on Windows ends in CR LF: the CR is not part of the answer. */
        char *stop = end > line && end[-1] == '\r' ? end - 1 : end;
        char *next = *end ? end + 1 : end;
        char kept = *stop;
        *stop = '\0';
        number++;
        const char *first = line;
        skip_blanks(&first);
        if (*first && *first != '#') {
            size_t name_length = strcspn(line, " ");
            int named = call_named(line, name_length);
            const char *answer = line[name_length] ? line + name_length + 1 : "";
            struct answer read = {0};
            struct buffer problem = {0};
            if (named < 0) {
                buffer_text(&problem, "no function is named ");
                buffer_add(&problem, line, name_length);
            } else if (!read_answer(answer_rules[named], answer, &read)) {
                buffer_add(&problem, line, name_length);
                buffer_text(&problem, " takes ");
                struct answer_rule rule = answer_rules[named];
                buffer_text(&problem, answer_wanted[rule.form][rule.echo]);
            } else if (named == (int)which && !found) {
                *got = read;
                found = 1;
            } else {
                answer_free(&read);
            }
            if (problem.bytes) {
                buffer_text(&err, "vantorel test backend: ");
                buffer_text(&err, source);
                buffer_text(&err, " line ");
                buffer_int(&err, number);
                buffer_text(&err, strict ? " is malformed: " : " is malformed and left out: ");
                buffer_text(&err, problem.bytes);
                buffer_text(&err, ": ");
                buffer_quoted(&err, line);
                buffer_text(&err, "\n");
                buffer_text(&log, "malformed_answer ");
                buffer_int(&log, number);
                buffer_text(&log, " ");
                buffer_quoted(&log, line);
                buffer_text(&log, " ");
                buffer_quoted(&log, problem.bytes);
                buffer_text(&log, "\n");
                free(problem.bytes);
            }
        }
        *stop = kept;
        line = next;
    }
    if (err.bytes && strict)
        buffer_text(&err, "vantorel test backend: the program ends (status 65), as "
                          "VANTOREL_SCRIPTED_STRICT asks\n");
    if (err.bytes)
        report_malformed(answers, &err, &log, strict);
    else
        forget_reported();
    free(err.bytes);
    free(log.bytes);
    free(answers);
    return found;
}

/* The int answer of which: its line's int, echo when the line says echo, fallback without a
   line. */
static int int_answer(enum call which, int echo, int fallback) {
    struct answer got;
    if (!answer_for(which, &got))
        return fallback;
    int n = got.echo ? echo : got.numbers[0];
    answer_free(&got);
    return n;
}

/* The text answer of which, a heap string, or null: its line's text, null without a line. */
static char *text_answer(enum call which) {
    struct answer got;
    if (!answer_for(which, &got))
        return NULL;
    return got.text;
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
    return int_answer(call_misc_get_key_state, key_code, 0);
}

int vantorel_browser_launch(const char *url) {
    struct log_line line = log_begin(call_browser_launch);
    log_arg_text(&line, url);
    log_end(&line);
    return int_answer(call_browser_launch, (int)(strlen(url) & 1), 0);
}

int vantorel_clipboard_set_text(const char *text) {
    struct log_line line = log_begin(call_clipboard_set_text);
    log_arg_text(&line, text);
    log_end(&line);
    return int_answer(call_clipboard_set_text, (int)strlen(text), 0);
}

char *vantorel_clipboard_get_text(void) {
    struct log_line line = log_begin(call_clipboard_get_text);
    log_end(&line);
    return text_answer(call_clipboard_get_text);
}

void vantorel_clipboard_clear(void) {
    struct log_line line = log_begin(call_clipboard_clear);
    log_end(&line);
}

char *vantorel_fileutils_get_temp_folder(void) {
    struct log_line line = log_begin(call_fileutils_get_temp_folder);
    log_end(&line);
    return text_answer(call_fileutils_get_temp_folder);
}

void vantorel_display_get_screen_size(struct screen_size *size) {
    struct log_line line = log_begin(call_display_get_screen_size);
    log_end(&line);
    struct answer got;
    size->width = 0;
    size->height = 0;
    if (answer_for(call_display_get_screen_size, &got)) {
        size->width = got.numbers[0];
        size->height = got.numbers[1];
    }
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
    return int_answer(call_dialogs_dialog_box, 0, 0);
}

char *vantorel_dialogs_save_file(const char *title, const char *message, const char *initial_folder,
                                 const struct dialog_filters *filters) {
    struct log_line line = log_begin(call_dialogs_save_file);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_arg_text(&line, initial_folder);
    log_arg_filters(&line, filters);
    log_end(&line);
    return text_answer(call_dialogs_save_file);
}

void vantorel_dialogs_open_file(const char *title, const char *message,
                                const struct dialog_filters *filters, struct dialog_paths *chosen) {
    struct log_line line = log_begin(call_dialogs_open_file);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_arg_filters(&line, filters);
    log_end(&line);

    chosen->count = 0;
    struct answer got;
    if (!answer_for(call_dialogs_open_file, &got))
        return;
    if (got.numbers[0] > 0) {
        chosen->count = got.numbers[0];
        chosen->paths = malloc((size_t)chosen->count * sizeof *chosen->paths);
        if (!chosen->paths)
            abort();
        for (int i = 0; i < chosen->count; i++) {
            if (i < got.given) {
                chosen->paths[i] = got.entries[i];
                got.entries[i] = NULL;
            } else {
                char generated[32];
                snprintf(generated, sizeof generated, "/scripted/%d", i);
                chosen->paths[i] = copy_of(generated, strlen(generated));
            }
        }
    }
    answer_free(&got);
}

char *vantorel_dialogs_folder(const char *title, const char *message) {
    struct log_line line = log_begin(call_dialogs_folder);
    log_arg_text(&line, title);
    log_arg_text(&line, message);
    log_end(&line);
    return text_answer(call_dialogs_folder);
}

/* A scripted dialog is answered on the thread that asked for it, which the turn lets through
   already. */
int vantorel_dialogs_loop_runs_here(void) {
    return 0;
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
    return int_answer(call_registry_set_value, 0, 1);
}

char *vantorel_registry_get_value(int root_key, const char *sub_key, const char *value_name) {
    struct log_line line = log_begin(call_registry_get_value);
    log_arg_int(&line, root_key);
    log_arg_text(&line, sub_key);
    log_arg_text(&line, value_name);
    log_end(&line);
    struct answer got;
    if (!answer_for(call_registry_get_value, &got))
        return NULL;
    if (!got.echo)
        return got.text;
    struct buffer echo = {0};
    buffer_int(&echo, root_key);
    buffer_add(&echo, ":", 1);
    buffer_text(&echo, sub_key);
    buffer_add(&echo, ":", 1);
    buffer_text(&echo, value_name);
    return echo.bytes;
}

int vantorel_registry_delete_key(int root_key, const char *sub_key) {
    struct log_line line = log_begin(call_registry_delete_key);
    log_arg_int(&line, root_key);
    log_arg_text(&line, sub_key);
    log_end(&line);
    /* Deleted unless a test scripts otherwise. */
    return int_answer(call_registry_delete_key, 0, 1);
}
