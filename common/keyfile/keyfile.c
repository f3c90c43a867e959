/* The settings file's format: the syntax of GLib's key files, read and written by the rules
   below rather than by GLib's reader, which gives some names and values a meaning of their own
   (an "Encoding" key in the first group changes how the whole file is read; leading form feeds
   are dropped).

   Names. A key is a group named by the root key's number, then each non-empty part of the
   sub-key's '\'-separated path: "[1\Software\My App]"; "Software\App", "\Software\App\" and
   "Software\\App" are one key. A value is a line "name=data" in its group, the unnamed value
   ("", the key's default value) named "@". In a part of a path and in a value's name, '%', '[',
   ']', '=', control characters, a leading '#', '@' or blank and a trailing blank are written
   %XX, so that any name reads back as itself and none turns into a comment, a group or another
   key. Names are compared exactly.

   Values. Backslash, line ends and a leading blank or tab are written \\ \n \r \s \t. Read back,
   those escapes are undone, a backslash that starts none of them stays a backslash (at the end
   of a value too), and bytes that are not UTF-8 read as their Latin-1 characters.

   Reading. Lines end at '\n', a '\r' before it left out. A line, after any blanks, is empty, a
   comment ('#'), a group header ("[name]" with blanks or tabs after it; the name not empty, with
   no '[' or control character) or a value ("key=value": the key not empty, blanks before the
   '=' left out, with no bracket but one trailing "[locale]"; blanks, tabs and carriage returns
   after the '=' left out, a leading form feed or vertical tab kept as the value's own). A group
   named twice is one group, its lines read in order; of a key set twice the last line counts. A
   text with any other line, a value before the first group, or a NUL is no key file: it is refused
   whole.

   Writing. The file is written whole: every line as read, byte for byte (a "\r\n" line end
   written "\n"), the groups in the order they came, each header after a blank line (one is added
   where the line before it is not blank). A stored value's line replaces the line it changes
   where that stands; a new value goes after its group's last value, a new group at the end; a
   removed key leaves with every line under it. */
#include "keyfile/keyfile.h"
#include "keyfile/buffer.h"
#include "keyfile/index.h"
#include "texts.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A line of the file, as written (its line end left out). A line that sets a value has its key
   at text + key_start and its value from text + value_start to the end. */
struct line {
    const char *text;
    size_t length, key_start, key_length, value_start;
    int is_value;
    int owned; /* text is the line's own heap copy, not part of the text read */
};

/* A group: its header line, the lines under it, and its value lines found by their key. The
   lines before the first group form a group with no name and no header. */
struct group {
    char *name;
    size_t name_length;
    struct line *header;
    struct line **lines;
    size_t line_count, line_room;
    struct name_index keys;
};

/* A key file: the text read, which the lines read point into, and its groups in file order. */
struct keyfile {
    char *text;
    struct group **groups;
    size_t group_count, group_room;
    struct name_index groups_by_name;
    size_t length_hint; /* of the text last read or made: the room the next text needs */
};

static const char *key_of(const void *item, size_t *length) {
    const struct line *l = item;
    *length = l->key_length;
    return l->text + l->key_start;
}

static const char *name_of(const void *item, size_t *length) {
    const struct group *g = item;
    *length = g->name_length;
    return g->name;
}

static void free_line(struct line *l) {
    if (l != NULL && l->owned)
        free((char *)l->text);
    free(l);
}

/* A line that is no value line; null when there is no memory. */
static struct line *plain_line(const char *text, size_t length, int owned) {
    struct line *l = calloc(1, sizeof *l);
    if (l != NULL) {
        l->text = text;
        l->length = length;
        l->owned = owned;
    }
    return l;
}

/* Makes room in the group for one more line; 0 when there is no memory. */
static int line_room(struct group *g) {
    if (g->line_count < g->line_room)
        return 1;
    size_t room = g->line_room > 0 ? g->line_room * 2 : 8;
    struct line **lines =
        room < (size_t)-1 / sizeof *lines ? realloc(g->lines, room * sizeof *lines) : NULL;
    if (lines == NULL)
        return 0;
    g->lines = lines;
    g->line_room = room;
    return 1;
}

/* Puts l at position at of the group's lines, for which line_room made room. */
static void insert_line(struct group *g, size_t at, struct line *l) {
    memmove(g->lines + at + 1, g->lines + at, (g->line_count - at) * sizeof *g->lines);
    g->lines[at] = l;
    g->line_count++;
}

static int append_line(struct group *g, struct line *l) {
    if (!line_room(g))
        return 0;
    insert_line(g, g->line_count, l);
    return 1;
}

static void free_group(struct group *g) {
    if (g == NULL)
        return;
    for (size_t i = 0; i < g->line_count; i++)
        free_line(g->lines[i]);
    free(g->lines);
    vantorel_index_free(&g->keys);
    free_line(g->header);
    free(g->name);
    free(g);
}

/* Adds a group after the others, which takes name (a heap string, or null for the unnamed group)
   and header, and frees them when it cannot be made; null when there is no memory. */
static struct group *new_group(struct keyfile *file, char *name, struct line *header) {
    struct group *g = calloc(1, sizeof *g);
    if (g == NULL) {
        free(name);
        free_line(header);
        return NULL;
    }
    g->name = name;
    g->name_length = name != NULL ? strlen(name) : 0;
    g->header = header;
    vantorel_index_start(&g->keys, key_of);
    if (file->group_count == file->group_room) {
        size_t room = file->group_room > 0 ? file->group_room * 2 : 8;
        struct group **groups = room < (size_t)-1 / sizeof *groups
                                    ? realloc(file->groups, room * sizeof *groups)
                                    : NULL;
        if (groups == NULL) {
            free_group(g);
            return NULL;
        }
        file->groups = groups;
        file->group_room = room;
    }
    void *replaced;
    if (name != NULL && !vantorel_index_put(&file->groups_by_name, g, &replaced)) {
        free_group(g);
        return NULL;
    }
    file->groups[file->group_count++] = g;
    return g;
}

static struct group *find_group(const struct keyfile *file, const char *name) {
    return vantorel_index_find(&file->groups_by_name, name, strlen(name));
}

struct keyfile *vantorel_keyfile_new(void) {
    struct keyfile *file = calloc(1, sizeof *file);
    if (file == NULL)
        return NULL;
    vantorel_index_start(&file->groups_by_name, name_of);
    if (new_group(file, NULL, NULL) == NULL) {
        vantorel_keyfile_free(file);
        return NULL;
    }
    return file;
}

void vantorel_keyfile_free(struct keyfile *file) {
    if (file == NULL)
        return;
    for (size_t i = 0; i < file->group_count; i++)
        free_group(file->groups[i]);
    free(file->groups);
    vantorel_index_free(&file->groups_by_name);
    free(file->text);
    free(file);
}

/* Appends name as the file holds it: '%', '[', ']', '=', control characters, a leading '#',
   '@' or blank and a trailing blank are written as %XX. */
static void append_escaped(struct text_buffer *out, const char *name, size_t length) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)name[i];
        int first = i == 0, last = i + 1 == length;
        if (c == '%' || c == '[' || c == ']' || c == '=' || c < 0x20 || c == 0x7f ||
            (first && (c == '#' || c == '@')) || ((first || last) && c == ' ')) {
            char escape[3] = {'%', hex[c >> 4], hex[c & 0xf]};
            vantorel_buffer_append(out, escape, 3);
        } else {
            vantorel_buffer_append_char(out, (char)c);
        }
    }
}

/* The group of a key: the root's number, then each non-empty part of sub_key's '\'-separated
   path. Null when there is no memory. */
static char *group_name(int root_key, const char *sub_key) {
    struct text_buffer group;
    vantorel_buffer_start(&group, 64);
    char root[16];
    snprintf(root, sizeof root, "%d", root_key);
    vantorel_buffer_append_text(&group, root);
    const char *part = sub_key;
    while (*part != '\0') {
        const char *end = strchr(part, '\\');
        size_t length = end != NULL ? (size_t)(end - part) : strlen(part);
        if (length > 0) {
            vantorel_buffer_append_char(&group, '\\');
            append_escaped(&group, part, length);
        }
        part += length;
        if (*part == '\\')
            part++;
    }
    return vantorel_buffer_finish(&group);
}

/* The key of a value; the unnamed value is written "@", as registry files do. Null when there is
   no memory. */
static char *key_name(const char *value_name) {
    struct text_buffer key;
    vantorel_buffer_start(&key, 32);
    if (value_name[0] == '\0')
        vantorel_buffer_append_char(&key, '@');
    else
        append_escaped(&key, value_name, strlen(value_name));
    return vantorel_buffer_finish(&key);
}

/* The line "key=value" with value escaped as the format reads it back: backslash, line ends and
   a leading blank or tab escaped (\\ \n \r \s \t). Null when there is no memory. */
static struct line *value_line(const char *key, const char *value) {
    struct text_buffer text;
    size_t key_length = strlen(key);
    vantorel_buffer_start(&text, key_length + strlen(value) + 8);
    vantorel_buffer_append(&text, key, key_length);
    vantorel_buffer_append_char(&text, '=');
    size_t value_start = text.length;
    for (const char *c = value; *c != '\0'; c++) {
        if (*c == '\\')
            vantorel_buffer_append_text(&text, "\\\\");
        else if (*c == '\n')
            vantorel_buffer_append_text(&text, "\\n");
        else if (*c == '\r')
            vantorel_buffer_append_text(&text, "\\r");
        else if (c == value && *c == ' ')
            vantorel_buffer_append_text(&text, "\\s");
        else if (c == value && *c == '\t')
            vantorel_buffer_append_text(&text, "\\t");
        else
            vantorel_buffer_append_char(&text, *c);
    }
    char *bytes = vantorel_buffer_finish(&text);
    struct line *made = bytes != NULL ? plain_line(bytes, text.length, 1) : NULL;
    if (made == NULL) {
        free(bytes);
        return NULL;
    }
    made->key_length = key_length;
    made->value_start = value_start;
    made->is_value = 1;
    return made;
}

/* The value of a line with the format's escapes undone (\s \n \t \r \\); a backslash that starts
   none of them stays a backslash. Bytes that are not UTF-8 read as their Latin-1 characters. */
static char *value_of(const struct line *l) {
    size_t length = l->length - l->value_start;
    char *raw = malloc(length + 1);
    if (raw == NULL)
        return NULL;
    memcpy(raw, l->text + l->value_start, length);
    raw[length] = '\0';
    char *valid = vantorel_heap_utf8(raw);
    free(raw);
    if (valid == NULL)
        return NULL;
    char *out = valid;
    for (const char *in = valid; *in != '\0'; in++) {
        const char *found = NULL;
        if (*in == '\\' && in[1] != '\0')
            found = strchr("sntr\\", in[1]);
        if (found == NULL) {
            *out++ = *in;
            continue;
        }
        *out++ = " \n\t\r\\"[found - "sntr\\"];
        in++;
    }
    *out = '\0';
    return valid;
}

/* Layout around a line's parts: ASCII white space, as the key-file format has it. */
static int blank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static int ascii_alphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static int control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

/* True when the key text (of a line that sets a value) is one the key-file format allows: not
   empty, no blank at either end, no brackets but one trailing "[locale]". */
static int valid_key(const char *key, size_t length) {
    size_t end = 0;
    while (end < length && key[end] != '[' && key[end] != ']')
        end++;
    if (end == 0 || key[0] == ' ' || key[end - 1] == ' ')
        return 0;
    if (end == length)
        return 1;
    if (key[end] != '[' || key[length - 1] != ']')
        return 0;
    for (size_t i = end + 1; i + 1 < length; i++) {
        unsigned char c = (unsigned char)key[i];
        if (!ascii_alphanumeric(c) && c != '-' && c != '_' && c != '.' && c != '@' && c < 0x80)
            return 0;
    }
    return 1;
}

/* Reads the group header line l, whose '[' stands at start, into the file: the group it starts
   is then current. Takes l; 0 when it is no header, or there is no memory. */
static int read_header(struct keyfile *file, struct group **current, struct line *l, size_t start) {
    const char *text = l->text;
    size_t length = l->length;
    const char *close = memchr(text + start, ']', length - start);
    size_t after = close != NULL ? (size_t)(close - text) + 1 : length;
    while (after < length && (text[after] == ' ' || text[after] == '\t'))
        after++;
    size_t name_length = close != NULL ? (size_t)(close - text) - start - 1 : 0;
    int valid = close != NULL && after == length && name_length > 0;
    for (size_t i = start + 1; valid && i < start + 1 + name_length; i++)
        valid = text[i] != '[' && !control((unsigned char)text[i]);
    char *name = valid ? malloc(name_length + 1) : NULL;
    if (name == NULL) {
        free_line(l);
        return 0;
    }
    memcpy(name, text + start + 1, name_length);
    name[name_length] = '\0';
    /* A group named twice is one group, its lines read in order. */
    struct group *found = find_group(file, name);
    if (found != NULL) {
        free(name);
        if (!append_line(found, l)) {
            free_line(l);
            return 0;
        }
        *current = found;
        return 1;
    }
    struct group *made = new_group(file, name, l);
    if (made == NULL)
        return 0;
    *current = made;
    return 1;
}

/* Reads the value line l, whose key starts at start, into the current group. Takes l; 0 when it
   is no value line (or one before the first group), or there is no memory. */
static int read_value(struct group *current, struct line *l, size_t start) {
    const char *text = l->text;
    size_t length = l->length;
    const char *equals = memchr(text + start, '=', length - start);
    if (equals == NULL || equals == text + start || current->name == NULL) {
        free_line(l);
        return 0;
    }
    size_t key_end = (size_t)(equals - text);
    while (key_end > start && blank(text[key_end - 1]))
        key_end--;
    if (!valid_key(text + start, key_end - start)) {
        free_line(l);
        return 0;
    }
    /* Blanks, tabs and carriage returns before the value are layout, which the format's escapes
       keep apart from the value; a leading form feed or vertical tab, for which it has no
       escape, is the value's own. */
    size_t value_start = (size_t)(equals - text) + 1;
    while (value_start < length &&
           (text[value_start] == ' ' || text[value_start] == '\t' || text[value_start] == '\r'))
        value_start++;
    l->key_start = start;
    l->key_length = key_end - start;
    l->value_start = value_start;
    l->is_value = 1;
    /* Of a key set twice the last line counts. */
    void *replaced;
    if (!line_room(current) || !vantorel_index_put(&current->keys, l, &replaced)) {
        free_line(l);
        return 0;
    }
    insert_line(current, current->line_count, l);
    return 1;
}

/* Reads one line into the file; 0 when it is no comment, group or value line, or there is no
   memory. */
static int read_line(struct keyfile *file, struct group **current, const char *text,
                     size_t length) {
    size_t start = 0;
    while (start < length && blank(text[start]))
        start++;
    struct line *l = plain_line(text, length, 0);
    if (l == NULL)
        return 0;
    if (start < length && text[start] == '[')
        return read_header(file, current, l, start);
    if (start < length && text[start] != '#')
        return read_value(*current, l, start);
    if (!append_line(*current, l)) {
        free_line(l);
        return 0;
    }
    return 1;
}

struct keyfile *vantorel_keyfile_read(char *text, size_t length) {
    struct keyfile *file = vantorel_keyfile_new();
    if (file == NULL) {
        free(text);
        return NULL;
    }
    file->text = text;
    file->length_hint = length;
    if (memchr(text, '\0', length) != NULL) {
        vantorel_keyfile_free(file);
        return NULL;
    }
    struct group *current = file->groups[0];
    for (size_t at = 0; at < length;) {
        const char *end = memchr(text + at, '\n', length - at);
        size_t line_length = end != NULL ? (size_t)(end - (text + at)) : length - at;
        size_t next = at + line_length + (end != NULL);
        if (line_length > 0 && text[at + line_length - 1] == '\r')
            line_length--;
        if (!read_line(file, &current, text + at, line_length)) {
            vantorel_keyfile_free(file);
            return NULL;
        }
        at = next;
    }
    return file;
}

/* The text being written, and the run of lines read that it has yet to copy: lines that follow
   each other in the text read, line ends included, are copied as one run. */
struct writer {
    struct text_buffer out;
    const char *run;
    size_t run_length;
};

static void flush(struct writer *w) {
    if (w->run_length > 0)
        vantorel_buffer_append(&w->out, w->run, w->run_length);
    w->run_length = 0;
}

/* Adds the line and its line end to the text. */
static void emit(struct writer *w, const struct line *l) {
    int whole = !l->owned && l->text[l->length] == '\n';
    if (whole && w->run_length > 0 && l->text == w->run + w->run_length) {
        w->run_length += l->length + 1;
        return;
    }
    flush(w);
    if (whole) {
        w->run = l->text;
        w->run_length = l->length + 1;
    } else {
        vantorel_buffer_append(&w->out, l->text, l->length);
        vantorel_buffer_append_char(&w->out, '\n');
    }
}

char *vantorel_keyfile_text(struct keyfile *file, size_t *length) {
    struct writer w = {.run = NULL};
    size_t hint = file->length_hint;
    vantorel_buffer_start(&w.out, hint + hint / 8 + 4096);
    for (size_t i = 0; i < file->group_count; i++) {
        const struct group *g = file->groups[i];
        if (g->header != NULL) {
            flush(&w);
            if (w.out.length >= 2 && w.out.bytes[w.out.length - 2] != '\n')
                vantorel_buffer_append_char(&w.out, '\n');
            emit(&w, g->header);
        }
        for (size_t j = 0; j < g->line_count; j++)
            emit(&w, g->lines[j]);
    }
    flush(&w);
    char *text = vantorel_buffer_finish(&w.out);
    *length = w.out.length;
    if (text != NULL)
        file->length_hint = w.out.length;
    return text;
}

char *vantorel_keyfile_get(const struct keyfile *file, int root_key, const char *sub_key,
                           const char *value_name) {
    char *name = group_name(root_key, sub_key);
    char *key = key_name(value_name);
    const struct group *g = name != NULL && key != NULL ? find_group(file, name) : NULL;
    const struct line *found = g != NULL ? vantorel_index_find(&g->keys, key, strlen(key)) : NULL;
    free(key);
    free(name);
    return found != NULL ? value_of(found) : NULL;
}

/* The header line "[name]" of a new group; null when there is no memory. */
static struct line *header_line(const char *name) {
    size_t length = strlen(name);
    char *text = malloc(length + 3);
    if (text == NULL)
        return NULL;
    text[0] = '[';
    memcpy(text + 1, name, length);
    memcpy(text + 1 + length, "]", 2);
    struct line *l = plain_line(text, length + 2, 1);
    if (l == NULL)
        free(text);
    return l;
}

/* Sets the line made in the group named name, making the group when it is new: an existing
   line of its key is replaced where it is, a new one goes after the group's last value. 0 when
   there is no memory, and made is then the caller's. */
static int put(struct keyfile *file, const char *name, struct line *made) {
    struct group *g = find_group(file, name);
    if (g == NULL) {
        char *copy = strdup(name);
        struct line *header = copy != NULL ? header_line(name) : NULL;
        if (header == NULL) {
            free(copy);
            return 0;
        }
        if ((g = new_group(file, copy, header)) == NULL)
            return 0;
    }
    if (!line_room(g))
        return 0;
    void *replaced;
    if (!vantorel_index_put(&g->keys, made, &replaced))
        return 0;
    struct line *old = replaced;
    if (old != NULL) {
        size_t at = 0;
        while (g->lines[at] != old)
            at++;
        g->lines[at] = made;
        free_line(old);
        return 1;
    }
    size_t at = g->line_count;
    while (at > 0 && !g->lines[at - 1]->is_value)
        at--;
    insert_line(g, at, made);
    return 1;
}

int vantorel_keyfile_set(struct keyfile *file, int root_key, const char *sub_key,
                         const char *value_name, const char *data) {
    char *name = group_name(root_key, sub_key);
    char *key = key_name(value_name);
    struct line *made = name != NULL && key != NULL ? value_line(key, data) : NULL;
    int done = made != NULL && put(file, name, made);
    if (!done)
        free_line(made);
    free(key);
    free(name);
    return done;
}

/* True when the group is the key named, or one below it (its name begins with below). */
static int under(const struct group *g, const char *named, const char *below, size_t below_length) {
    return strcmp(g->name, named) == 0 || strncmp(g->name, below, below_length) == 0;
}

/* The key's group name and that name with a '\' after it, the start of the keys below it; 0
   when there is no memory. */
static int key_and_below(int root_key, const char *sub_key, char **named, char **below) {
    *named = group_name(root_key, sub_key);
    size_t length = *named != NULL ? strlen(*named) : 0;
    *below = *named != NULL ? malloc(length + 2) : NULL;
    if (*below == NULL) {
        free(*named);
        return 0;
    }
    memcpy(*below, *named, length);
    memcpy(*below + length, "\\", 2);
    return 1;
}

int vantorel_keyfile_holds(const struct keyfile *file, int root_key, const char *sub_key) {
    char *named, *below;
    if (!key_and_below(root_key, sub_key, &named, &below))
        return -1;
    size_t below_length = strlen(below);
    int held = 0;
    for (size_t i = 1; i < file->group_count && !held; i++)
        held = under(file->groups[i], named, below, below_length);
    free(below);
    free(named);
    return held;
}

int vantorel_keyfile_remove(struct keyfile *file, int root_key, const char *sub_key) {
    char *named, *below;
    if (!key_and_below(root_key, sub_key, &named, &below))
        return -1;
    size_t below_length = strlen(below), kept = 1;
    for (size_t i = 1; i < file->group_count; i++) {
        if (under(file->groups[i], named, below, below_length))
            free_group(file->groups[i]);
        else
            file->groups[kept++] = file->groups[i];
    }
    int removed = kept < file->group_count;
    file->group_count = kept;
    free(below);
    free(named);
    if (!removed)
        return 0;
    /* The index is made again of the groups left, fewer than it had room for. */
    vantorel_index_clear(&file->groups_by_name);
    for (size_t i = 1; i < file->group_count; i++) {
        void *replaced;
        if (!vantorel_index_put(&file->groups_by_name, file->groups[i], &replaced))
            return -1;
    }
    return 1;
}
