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
   removed key leaves with every line under it.

   Kept as its text. The key file holds the text it writes, which a text read already is unless
   it was edited by hand (a "\r\n", a group named twice, a header with no blank line before it):
   that one is laid out once, as it is read. A store then changes the text where its line stands,
   so that its cost is the line's and the move of the text after it, never a walk of every line.
   Each group knows where it stands in the text, and each value line where it stands in its
   group; a blank line that the writing rule adds before a header (one the text read did not
   have) belongs to that header's group, and comes and goes with what stands before it. */
#include "keyfile/keyfile.h"
#include "keyfile/index.h"
#include "texts.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* A value line: the line "key=value" (its line end left out) at start bytes after its group's
   header, its key at key_start of the line and its value from value_start to its end. */
struct line {
    struct group *group;
    struct line *next; /* the group's next value line read, while the text is laid out */
    size_t start, length, key_start, key_length, value_start;
    int owned; /* on the heap of its own, not in the block of the lines read */
};

/* A group: its header line at start in the text, and the lines under it, length bytes in all
   from start (line ends included). blank_added: the byte before start is a blank line the
   writing rule put there, which is the group's. Its name is kept with it, where a lookup finds
   it without a look into the text. The group before the first header has no name and no header,
   at the text's start. */
struct group {
    /* While a text edited by hand is laid out: the runs of its lines in the text read (the first
       from start, the others each from a header naming the group again). */
    struct run {
        size_t start, end;
    } * runs;
    size_t run_count, run_room;
    struct line *first_read; /* the value lines read, in their order, while the text is laid out */
    struct line *last_value; /* where a new value goes after; null: right after the header */
    size_t start, length, header_length;
    int blank_added;
    /* What a lookup reads, together. */
    struct keyfile *file;
    struct name_index keys;
    size_t name_length;
    char name[];
};

/* The value lines read, in blocks that stay where they are. */
struct line_block {
    struct line_block *next;
    size_t used;
    struct line lines[256];
};

/* A key file: its text as written (length bytes and a NUL, in room bytes), and its groups in
   the text's order. */
struct keyfile {
    char *text;
    size_t length, room;
    struct group **groups;
    size_t group_count, group_room;
    struct name_index groups_by_name;
    struct line_block *blocks;
};

static const char *header_of(const struct group *g) {
    return g->file->text + g->start;
}

static const char *line_text(const struct line *l) {
    return header_of(l->group) + l->start;
}

static const char *key_of(const void *item, size_t *length) {
    const struct line *l = item;
    *length = l->key_length;
    return line_text(l) + l->key_start;
}

static const char *name_of(const void *item, size_t *length) {
    const struct group *g = item;
    *length = g->name_length;
    return g->name;
}

/* Calls visit(l, data) for each value line of the group that a name finds (the lines of a key
   read twice but the last are found by none). */
static void each_line(struct group *g, void (*visit)(struct line *l, void *data), void *data) {
    if (g->keys.slots == NULL)
        return;
    for (size_t i = 0; i <= g->keys.mask; i++)
        if (g->keys.slots[i].item != NULL)
            visit(g->keys.slots[i].item, data);
}

static void free_owned(struct line *l, void *unused) {
    (void)unused;
    if (l->owned)
        free(l);
}

static void free_group(struct group *g) {
    if (g == NULL)
        return;
    each_line(g, free_owned, NULL);
    vantorel_index_free(&g->keys);
    free(g->runs);
    free(g);
}

/* Adds an empty group named name (length bytes), its header at start, after the others; null
   when there is no memory. */
static struct group *new_group(struct keyfile *file, size_t start, const char *name,
                               size_t length) {
    struct group *g = length < (size_t)-1 / 2 ? calloc(1, sizeof *g + length + 1) : NULL;
    if (g == NULL)
        return NULL;
    g->file = file;
    g->start = start;
    memcpy(g->name, name, length);
    g->name_length = length;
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
    file->groups[file->group_count++] = g;
    return g;
}

/* Puts the last group made in the index of groups, once its name is set; 0 when there is no
   memory (the group is then taken off and freed). */
static int index_group(struct keyfile *file, struct group *g) {
    void *replaced;
    if (vantorel_index_put(&file->groups_by_name, g, &replaced))
        return 1;
    file->group_count--;
    free_group(g);
    return 0;
}

static struct group *find_group(const struct keyfile *file, const char *name, size_t length) {
    return vantorel_index_find(&file->groups_by_name, name, length);
}

struct keyfile *vantorel_keyfile_new(void) {
    struct keyfile *file = calloc(1, sizeof *file);
    char *text = malloc(1);
    if (file == NULL || text == NULL) {
        free(file);
        free(text);
        return NULL;
    }
    text[0] = '\0';
    file->text = text;
    file->room = 1;
    vantorel_index_start(&file->groups_by_name, name_of);
    if (new_group(file, 0, "", 0) == NULL) {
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
    while (file->blocks != NULL) {
        struct line_block *next = file->blocks->next;
        free(file->blocks);
        file->blocks = next;
    }
    free(file->text);
    free(file);
}

const char *vantorel_keyfile_text(const struct keyfile *file, size_t *length) {
    *length = file->length;
    return file->text;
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

/* Reading: the text, the group whose lines come now, and whether the text is as the writing
   rule writes it (else it is laid out once read). */
struct reader {
    struct keyfile *file;
    struct group *current;
    int as_written;
};

/* A new value line from the block of the lines read; null when there is no memory. */
static struct line *line_read(struct keyfile *file) {
    struct line_block *block = file->blocks;
    if (block == NULL || block->used == sizeof block->lines / sizeof block->lines[0]) {
        block = malloc(sizeof *block);
        if (block == NULL)
            return NULL;
        block->next = file->blocks;
        block->used = 0;
        file->blocks = block;
    }
    struct line *l = &block->lines[block->used++];
    memset(l, 0, sizeof *l);
    return l;
}

/* Adds a run of lines from start to the group read; 0 when there is no memory. */
static int add_run(struct group *g, size_t start) {
    if (g->run_count == g->run_room) {
        size_t room = g->run_room > 0 ? g->run_room * 2 : 4;
        struct run *runs =
            room < (size_t)-1 / sizeof *runs ? realloc(g->runs, room * sizeof *runs) : NULL;
        if (runs == NULL)
            return 0;
        g->runs = runs;
        g->run_room = room;
    }
    g->runs[g->run_count++] = (struct run){start, start};
    return 1;
}

/* Reads the header line at at (length bytes), whose '[' stands at bracket: the group it names
   is then current. 0 when it is no header, or there is no memory. */
static int read_header(struct reader *r, size_t at, size_t length, size_t bracket) {
    struct keyfile *file = r->file;
    const char *text = file->text + at;
    const char *close = memchr(text + bracket, ']', length - bracket);
    size_t after = close != NULL ? (size_t)(close - text) + 1 : length;
    while (after < length && (text[after] == ' ' || text[after] == '\t'))
        after++;
    size_t name_length = close != NULL ? (size_t)(close - text) - bracket - 1 : 0;
    int valid = close != NULL && after == length && name_length > 0;
    for (size_t i = bracket + 1; valid && i < bracket + 1 + name_length; i++)
        valid = text[i] != '[' && !control((unsigned char)text[i]);
    if (!valid)
        return 0;
    struct group *found = find_group(file, text + bracket + 1, name_length);
    if (found == r->current)
        return 1; /* named again where it stands: a line of the group */
    if (found != NULL) {
        /* A group named again after others: its lines are read in order, with its own. */
        r->as_written = 0;
        r->current = found;
        return add_run(found, at);
    }
    /* The writing rule puts a blank line before each header. */
    if (at >= 2 && file->text[at - 2] != '\n')
        r->as_written = 0;
    struct group *made = new_group(file, at, text + bracket + 1, name_length);
    if (made == NULL)
        return 0;
    if (!index_group(file, made) || !add_run(made, at))
        return 0;
    r->current = made;
    return 1;
}

/* Reads the value line at at (length bytes), whose key starts at key, into the current group.
   0 when it is no value line (or one before the first group), or there is no memory. */
static int read_value(struct reader *r, size_t at, size_t length, size_t key) {
    const char *text = r->file->text + at;
    const char *equals = memchr(text + key, '=', length - key);
    struct group *g = r->current;
    if (equals == NULL || equals == text + key || g->name_length == 0)
        return 0;
    size_t key_end = (size_t)(equals - text);
    while (key_end > key && blank(text[key_end - 1]))
        key_end--;
    if (!valid_key(text + key, key_end - key))
        return 0;
    /* Blanks, tabs and carriage returns before the value are layout, which the format's escapes
       keep apart from the value; a leading form feed or vertical tab, for which it has no
       escape, is the value's own. */
    size_t value_start = (size_t)(equals - text) + 1;
    while (value_start < length &&
           (text[value_start] == ' ' || text[value_start] == '\t' || text[value_start] == '\r'))
        value_start++;
    struct line *l = line_read(r->file);
    if (l == NULL)
        return 0;
    l->group = g;
    l->start = at - g->start;
    l->length = length;
    l->key_start = key;
    l->key_length = key_end - key;
    l->value_start = value_start;
    /* Of a key set twice the last line counts. */
    void *replaced;
    if (!vantorel_index_put(&g->keys, l, &replaced))
        return 0;
    if (g->last_value != NULL)
        g->last_value->next = l;
    else
        g->first_read = l;
    g->last_value = l;
    return 1;
}

/* Reads one line (length bytes at at, its line end left out); 0 when it is no comment, group or
   value line, or there is no memory. */
static int read_line(struct reader *r, size_t at, size_t length) {
    const char *text = r->file->text + at;
    size_t start = 0;
    while (start < length && blank(text[start]))
        start++;
    if (start < length && text[start] == '[')
        return read_header(r, at, length, start);
    if (start < length && text[start] != '#')
        return read_value(r, at, length, start);
    return 1;
}

/* Writes the lines of the text read from start to end into out at *written, each with a "\n",
   and gives the value lines among them, the next of which is *next, their place in g. */
static void copy_run(const char *text, size_t start, size_t end, char *out, size_t *written,
                     struct group *g, size_t read_start, struct line **next) {
    while (start < end) {
        const char *line_end = memchr(text + start, '\n', end - start);
        size_t length = line_end != NULL ? (size_t)(line_end - (text + start)) : end - start;
        size_t after = start + length + (line_end != NULL);
        if (length > 0 && text[start + length - 1] == '\r')
            length--;
        if (*next != NULL && read_start + (*next)->start == start) {
            (*next)->start = *written - g->start;
            *next = (*next)->next;
        }
        memcpy(out + *written, text + start, length);
        out[*written + length] = '\n';
        *written += length + 1;
        start = after;
    }
}

/* Lays the text read out as the writing rule writes it: each group's lines together, in the
   order the groups came, every line ending in "\n", a blank line before each header that has
   none. 0 when there is no memory. */
static int lay_out(struct keyfile *file) {
    /* Line ends only shrink; at most one blank line per group and a last line end are added. */
    size_t room = file->length + file->group_count + 2;
    char *out = malloc(room);
    if (out == NULL)
        return 0;
    size_t written = 0;
    for (size_t i = 0; i < file->group_count; i++) {
        struct group *g = file->groups[i];
        size_t read_start = g->start;
        if (i > 0) {
            g->blank_added = written >= 2 && out[written - 2] != '\n';
            if (g->blank_added)
                out[written++] = '\n';
        }
        g->start = written;
        struct line *next = g->first_read;
        for (size_t k = 0; k < g->run_count; k++)
            copy_run(file->text, g->runs[k].start, g->runs[k].end, out, &written, g, read_start,
                     &next);
        g->length = written - g->start;
    }
    out[written] = '\0';
    free(file->text);
    file->text = out;
    file->length = written;
    file->room = room;
    return 1;
}

struct keyfile *vantorel_keyfile_read(char *text, size_t length) {
    struct keyfile *file = vantorel_keyfile_new();
    if (file == NULL) {
        free(text);
        return NULL;
    }
    free(file->text);
    file->text = text;
    file->length = length;
    file->room = length + 1;
    struct reader r = {file, file->groups[0], 1};
    int read = memchr(text, '\0', length) == NULL && add_run(r.current, 0);
    for (size_t at = 0; read && at < length;) {
        const char *end = memchr(text + at, '\n', length - at);
        size_t line_length = end != NULL ? (size_t)(end - (text + at)) : length - at;
        size_t next = at + line_length + (end != NULL);
        if (end == NULL)
            r.as_written = 0; /* the last line without its line end */
        if (line_length > 0 && text[at + line_length - 1] == '\r') {
            line_length--;
            r.as_written = 0;
        }
        struct group *before = r.current;
        read = read_line(&r, at, line_length);
        if (read && r.current != before)
            before->runs[before->run_count - 1].end = at;
        at = next;
    }
    if (read) {
        struct group *last = r.current;
        last->runs[last->run_count - 1].end = length;
        for (size_t i = 0; i < file->group_count; i++)
            file->groups[i]->length = file->groups[i]->runs[0].end - file->groups[i]->start;
        read = r.as_written || lay_out(file);
    }
    if (!read) {
        vantorel_keyfile_free(file);
        return NULL;
    }
    for (size_t i = 0; i < file->group_count; i++) {
        struct group *g = file->groups[i];
        if (i > 0) {
            const char *line_end = memchr(header_of(g), '\n', g->length);
            g->header_length = (size_t)(line_end - header_of(g)) + 1;
        }
        free(g->runs);
        g->runs = NULL;
        g->run_count = g->run_room = 0;
    }
    return file;
}

/* Where a key and a value are found by name: the group's name and the value line's key, made
   in room of their own when they fit. */
struct address {
    char *group, *key;
    size_t group_length, key_length;
    char *heap;
    char room[256];
};

/* When a byte of a name is held as %XX: ANYWHERE ('%', '[', ']', '=', control characters),
   FIRST (also '#', '@' and a blank that begin it). A trailing blank is too. NUL and BACKSLASH
   mark the bytes that may end a name. */
enum { ANYWHERE = 1, FIRST = 2, NUL = 4, BACKSLASH = 8 };
#define CONTROL ANYWHERE | FIRST
// clang-format off
static const unsigned char name_bytes[256] = {
    CONTROL | NUL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, /* 0x00 */
    CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL,       /* 0x08 */
    CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL,       /* 0x10 */
    CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL, CONTROL,       /* 0x18 */
    [' '] = FIRST, ['#'] = FIRST, ['@'] = FIRST,
    ['%'] = CONTROL, ['='] = CONTROL, ['['] = CONTROL, [']'] = CONTROL, [0x7f] = CONTROL,
    ['\\'] = BACKSLASH,
};
// clang-format on
#undef CONTROL

/* A name being written: out, as far as room goes, and the length written so far (past room
   when it does not fit). */
struct name_writer {
    char *out;
    size_t room, written;
};

/* Writes byte c of a name into out at written, as far as room goes, as %XX when escaped; the
   length written so far. */
static inline size_t write_name_byte(char *out, size_t room, size_t written, unsigned char c,
                                     int escaped) {
    static const char hex[] = "0123456789ABCDEF";
    if (!escaped) {
        if (written < room)
            out[written] = (char)c;
        return written + 1;
    }
    if (written + 3 <= room) {
        out[written] = '%';
        out[written + 1] = hex[c >> 4];
        out[written + 2] = hex[c & 0xf];
    }
    return written + 3;
}

/* Writes the name that ends at a NUL, or at a '\\' too when at_backslash, as the file holds it;
   where it ended. A name that needs no %XX (most) is found so in one look at each byte and then
   copied whole. The writer's fields are kept in locals, so that they stay in registers while
   bytes are written through out (which could point anywhere a char can). */
static const char *write_name(struct name_writer *writer, const char *name, int at_backslash) {
    char *out = writer->out;
    size_t room = writer->room, written = writer->written;
    unsigned ends = at_backslash ? NUL | BACKSLASH : NUL;
    const unsigned char *start = (const unsigned char *)name, *at = start;
    if (name_bytes[*at] & ends)
        return name;
    unsigned escaped = name_bytes[*at] & FIRST;
    for (; !(name_bytes[*at] & ends); at++)
        escaped |= name_bytes[*at] & ANYWHERE;
    size_t length = (size_t)(at - start);
    if (!escaped && at[-1] != ' ') {
        if (written + length <= room)
            memcpy(out + written, start, length);
        writer->written = written + length;
        return (const char *)at;
    }
    written = write_name_byte(out, room, written, *start, name_bytes[*start] & (ANYWHERE | FIRST));
    for (size_t i = 1; i < length; i++)
        written = write_name_byte(out, room, written, start[i],
                                  (name_bytes[start[i]] & ANYWHERE) ||
                                      (i + 1 == length && start[i] == ' '));
    writer->written = written;
    return (const char *)at;
}

/* The length of sub_key when a group holds its path as it is: no part empty (no '\\' at
   either end or twice), none that needs %XX; else 0. */
static size_t plain_path(const char *sub_key) {
    const unsigned char *at = (const unsigned char *)sub_key;
    int part_start = 1;
    for (;; at++) {
        unsigned bytes = name_bytes[*at];
        if (bytes & (NUL | BACKSLASH)) {
            if (part_start || at[-1] == ' ')
                return 0;
            if (bytes & NUL)
                return (size_t)(at - (const unsigned char *)sub_key);
            part_start = 1;
        } else if (bytes & (part_start ? ANYWHERE | FIRST : ANYWHERE)) {
            return 0;
        } else {
            part_start = 0;
        }
    }
}

static void put_byte(struct name_writer *w, char c) {
    if (w->written < w->room)
        w->out[w->written] = c;
    w->written++;
}

/* Writes the group of a key and the key of a value as far as room goes: the root's number, then
   each non-empty part of sub_key's '\'-separated path; the value's name, the unnamed value as
   "@" (as registry files write it), none for a null one. The length of both, past room when
   they did not fit. */
static size_t write_address(struct address *a, char *out, size_t room, const char *root,
                            const char *sub_key, const char *value_name) {
    struct name_writer w = {out, room, 0};
    for (const char *digit = root; *digit != '\0'; digit++)
        put_byte(&w, *digit);
    size_t plain = plain_path(sub_key);
    if (plain > 0) {
        /* The path as it is, after a '\\'. */
        put_byte(&w, '\\');
        if (w.written + plain <= w.room)
            memcpy(w.out + w.written, sub_key, plain);
        w.written += plain;
        sub_key += plain;
    }
    for (const char *part = sub_key; *part != '\0';) {
        if (*part == '\\') {
            part++;
            continue;
        }
        put_byte(&w, '\\');
        part = write_name(&w, part, 1);
    }
    a->group_length = w.written;
    if (value_name != NULL && value_name[0] == '\0')
        put_byte(&w, '@');
    else if (value_name != NULL)
        write_name(&w, value_name, 0);
    a->key_length = w.written - a->group_length;
    return w.written;
}

/* Makes the address of the value value_name (null: none) of the key (root_key, sub_key); 0
   when there is no memory. address_done lets it go. */
static int address_of(struct address *a, int root_key, const char *sub_key,
                      const char *value_name) {
    char root[16], *at = root + sizeof root;
    *--at = '\0';
    unsigned long long magnitude =
        root_key < 0 ? 0ULL - (unsigned long long)root_key : (unsigned long long)root_key;
    do
        *--at = (char)('0' + magnitude % 10);
    while ((magnitude /= 10) > 0);
    if (root_key < 0)
        *--at = '-';
    a->heap = NULL;
    a->group = a->room;
    size_t length = write_address(a, a->room, sizeof a->room, at, sub_key, value_name);
    if (length > sizeof a->room) {
        a->group = a->heap = malloc(length);
        if (a->heap == NULL)
            return 0;
        write_address(a, a->heap, length, at, sub_key, value_name);
    }
    a->key = a->group + a->group_length;
    return 1;
}

static void address_done(struct address *a) {
    free(a->heap);
}

/* Undoes the format's escapes of the n bytes at raw (\s \n \t \r \\; a backslash that starts
   none of them stays) into out, which holds n bytes and a NUL; the length written. */
static size_t unescape(const char *raw, size_t n, char *out) {
    size_t written = 0;
    for (;;) {
        const char *backslash = memchr(raw, '\\', n);
        size_t run = backslash != NULL ? (size_t)(backslash - raw) : n;
        memcpy(out + written, raw, run);
        written += run;
        if (backslash == NULL)
            break;
        const char *found = run + 1 < n ? strchr("sntr\\", backslash[1]) : NULL;
        if (found != NULL && *found != '\0') {
            out[written++] = " \n\t\r\\"[found - "sntr\\"];
            run += 2;
        } else {
            out[written++] = '\\';
            run += 1;
        }
        raw += run;
        n -= run;
    }
    out[written] = '\0';
    return written;
}

/* True when the n bytes at bytes are ASCII, looked at eight at a time: most values are, and
   need no closer look to be valid UTF-8. */
static int ascii(const char *bytes, size_t n) {
    uint64_t seen = 0, word;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        memcpy(&word, bytes + i, 8);
        seen |= word;
    }
    for (; i < n; i++)
        seen |= (unsigned char)bytes[i];
    return (seen & 0x8080808080808080ULL) == 0;
}

/* The value of a line with the format's escapes undone, as valid UTF-8 (bytes that are not
   read as their Latin-1 characters); a heap string, or null when there is no memory. */
static char *value_of(const struct line *l) {
    const char *raw = line_text(l) + l->value_start;
    size_t n = l->length - l->value_start;
    char *out = malloc(n + 1);
    if (out == NULL)
        return NULL;
    /* Most values are ASCII with no escape, and are copied as they stand; the rest from their
       first backslash or non-ASCII byte on. */
    size_t plain = 0;
    while (plain < n && raw[plain] != '\\' && (unsigned char)raw[plain] < 0x80) {
        out[plain] = raw[plain];
        plain++;
    }
    if (plain == n) {
        out[n] = '\0';
        return out;
    }
    size_t length = plain + unescape(raw + plain, n - plain, out + plain);
    if (ascii(out, length))
        return out;
    struct text_scan scan;
    vantorel_text_scan(out, length, &scan);
    if (scan.valid)
        return out;
    /* Escapes are ASCII: undone before or after the repair, they give the same text. */
    char *valid = malloc(vantorel_text_repaired_length(out, length) + 1);
    if (valid != NULL)
        vantorel_text_repair(out, length, valid);
    free(out);
    return valid;
}

char *vantorel_keyfile_get(const struct keyfile *file, int root_key, const char *sub_key,
                           const char *value_name) {
    struct address a;
    if (!address_of(&a, root_key, sub_key, value_name))
        return NULL;
    const struct group *g = find_group(file, a.group, a.group_length);
    const struct line *found =
        g != NULL ? vantorel_index_find(&g->keys, a.key, a.key_length) : NULL;
    address_done(&a);
    return found != NULL ? value_of(found) : NULL;
}

/* The length of value (length bytes) as the file holds it: backslash and line ends escaped, and
   a leading blank or tab. */
static size_t escaped_value_length(const char *value, size_t length) {
    size_t extra = length > 0 && (value[0] == ' ' || value[0] == '\t');
    for (const char *at = value + strcspn(value, "\\\n\r"); *at != '\0';
         at += 1 + strcspn(at + 1, "\\\n\r"))
        extra++;
    return length + extra;
}

/* Writes value as the file holds it (\\ \n \r, and a leading \s or \t) to out. */
static void write_escaped_value(char *out, const char *value) {
    if (*value == ' ' || *value == '\t') {
        *out++ = '\\';
        *out++ = *value == ' ' ? 's' : 't';
        value++;
    }
    for (;;) {
        size_t run = strcspn(value, "\\\n\r");
        memcpy(out, value, run);
        out += run;
        value += run;
        if (*value == '\0')
            return;
        *out++ = '\\';
        *out++ = *value == '\\' ? '\\' : *value == '\n' ? 'n' : 'r';
        value++;
    }
}

/* Makes room in the text for a change of the old bytes at at into length new ones, which the
   caller writes there; 0 when there is no memory (the text is then unchanged). */
static int splice(struct keyfile *file, size_t at, size_t old, size_t length) {
    if (length == old)
        return 1;
    size_t after = file->length - at - old;
    if (length > old && length - old > (size_t)-1 / 2 - file->length)
        return 0;
    size_t needed = file->length - old + length + 1;
    if (needed > file->room) {
        /* Grown by half again, so that stores of new values cost no copy of the text each. */
        size_t room = needed + needed / 2;
        char *text = realloc(file->text, room);
        if (text == NULL)
            return 0;
        file->text = text;
        file->room = room;
    }
    memmove(file->text + at + length, file->text + at + old, after + 1);
    file->length = file->length - old + length;
    return 1;
}

/* What follows a change in a group: the groups after it and, in it, the value lines at or past
   from (from its header), which move by the change's size. */
struct shift {
    size_t from;
    size_t grown, shrunk; /* one of them is 0 */
};

static void shift_line(struct line *l, void *data) {
    const struct shift *s = data;
    if (l->start >= s->from)
        l->start = l->start + s->grown - s->shrunk;
}

/* Changes the old bytes at from (from the header of g, the group at position index) into length
   bytes, moving what follows; the caller writes them. 0 when there is no memory. */
static int change(struct keyfile *file, size_t index, size_t from, size_t old, size_t length) {
    struct group *g = file->groups[index];
    if (length == old)
        return 1; /* nothing moves */
    if (!splice(file, g->start + from, old, length))
        return 0;
    struct shift s = {from + old, length > old ? length - old : 0, old > length ? old - length : 0};
    g->length = g->length + s.grown - s.shrunk;
    each_line(g, shift_line, &s);
    for (size_t i = index + 1; i < file->group_count; i++)
        file->groups[i]->start = file->groups[i]->start + s.grown - s.shrunk;
    return 1;
}

/* Appends a new group named as a's group, which the writing rule puts after a blank line where
   the line before is not blank; null when there is no memory. */
static struct group *append_group(struct keyfile *file, const struct address *a) {
    int blank_added = file->length >= 2 && file->text[file->length - 2] != '\n';
    size_t header = a->group_length + 3, at = file->length;
    if (!splice(file, at, 0, blank_added + header))
        return NULL;
    char *out = file->text + at;
    if (blank_added)
        *out++ = '\n';
    out[0] = '[';
    memcpy(out + 1, a->group, a->group_length);
    memcpy(out + 1 + a->group_length, "]\n", 2);
    struct group *g = new_group(file, at + blank_added, a->group, a->group_length);
    if (g != NULL) {
        g->blank_added = blank_added;
        g->header_length = header;
        g->length = header;
        if (!index_group(file, g))
            g = NULL;
    }
    return g;
}

/* The position of g among the groups. */
static size_t position_of(const struct keyfile *file, const struct group *g) {
    size_t i = file->group_count;
    while (i > 0 && file->groups[i - 1] != g)
        i--;
    return i - 1;
}

int vantorel_keyfile_set(struct keyfile *file, int root_key, const char *sub_key,
                         const char *value_name, const char *data) {
    struct address a;
    if (!address_of(&a, root_key, sub_key, value_name))
        return 0;
    size_t data_length = strlen(data);
    size_t value_length = escaped_value_length(data, data_length);
    size_t length = a.key_length + 1 + value_length;
    struct group *g = find_group(file, a.group, a.group_length);
    if (g == NULL)
        g = append_group(file, &a);
    struct line *l = g != NULL ? vantorel_index_find(&g->keys, a.key, a.key_length) : NULL;
    int done = g != NULL, added = l == NULL;
    if (done && !added) {
        /* Its line is replaced where it stands. */
        done = change(file, position_of(file, g), l->start, l->length, length);
    } else if (done) {
        /* A new value goes after the group's last value. */
        const struct line *last = g->last_value;
        size_t at = last != NULL ? last->start + last->length + 1 : g->header_length;
        l = calloc(1, sizeof *l);
        done = l != NULL && change(file, position_of(file, g), at, 0, length + 1);
        if (done) {
            l->group = g;
            l->start = at;
            l->owned = 1;
            file->text[g->start + at + length] = '\n';
        }
    }
    if (done) {
        char *out = file->text + g->start + l->start;
        memcpy(out, a.key, a.key_length);
        out[a.key_length] = '=';
        write_escaped_value(out + a.key_length + 1, data);
        l->length = length;
        l->key_length = a.key_length;
        l->value_start = a.key_length + 1;
    }
    if (added && l != NULL) {
        /* Found by its key once the line is written. */
        void *replaced;
        done = done && vantorel_index_put(&g->keys, l, &replaced);
        if (done)
            g->last_value = l;
        else
            free(l);
    }
    address_done(&a);
    return done;
}

/* True when the group is the key named, or one below it (its name begins with the key's and a
   '\'). */
static int under(const struct group *g, const struct address *a) {
    return g->name_length >= a->group_length && memcmp(g->name, a->group, a->group_length) == 0 &&
           (g->name_length == a->group_length || g->name[a->group_length] == '\\');
}

int vantorel_keyfile_holds(const struct keyfile *file, int root_key, const char *sub_key) {
    struct address a;
    if (!address_of(&a, root_key, sub_key, NULL))
        return -1;
    int held = 0;
    for (size_t i = 1; i < file->group_count && !held; i++)
        held = under(file->groups[i], &a);
    address_done(&a);
    return held;
}

int vantorel_keyfile_remove(struct keyfile *file, int root_key, const char *sub_key) {
    struct address a;
    if (!address_of(&a, root_key, sub_key, NULL))
        return -1;
    /* The text of the groups kept moves up over that of the groups removed. The first group
       kept after a removed one stands after other lines than it did: the blank line before its
       header is added or taken away as the writing rule has it. There is room for that byte, as
       the group removed before it had a header. */
    char *text = file->text;
    size_t kept = 1, written = file->groups[0]->length;
    int after_removed = 0;
    for (size_t i = 1; i < file->group_count; i++) {
        struct group *g = file->groups[i];
        if (under(g, &a)) {
            free_group(g);
            after_removed = 1;
            continue;
        }
        if (after_removed)
            g->blank_added = written >= 2 && text[written - 2] != '\n';
        if (g->blank_added)
            text[written++] = '\n';
        memmove(text + written, text + g->start, g->length);
        g->start = written;
        written += g->length;
        file->groups[kept++] = g;
        after_removed = 0;
    }
    address_done(&a);
    int removed = kept < file->group_count;
    file->group_count = kept;
    file->length = written;
    text[written] = '\0';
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
