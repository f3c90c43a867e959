/* The settings file's plain parts (common/keyfile/) and the store gtk/registry.c makes of them,
   with neither GLib nor a session: the bytes of a file made from a hand-written one and a fixed
   set of settings, and of one made of large values; names and values of every character the
   format keeps for itself read back as stored after the file is written and read again, texts
   that are no key file, and the program's name from each way a host runs it.

   Usage: keyfile_test   (it stores under a folder of its own, made in $TMPDIR or /tmp) */
#define _GNU_SOURCE
#include "check.h"
#include "keyfile/keyfile.h"
#include "keyfile/program.h"
#include "registry.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* The whole of the file at path, or null. */
static char *contents_of(const char *path, size_t *length) {
    FILE *file = fopen(path, "rb");
    if (file == NULL)
        return NULL;
    char *text = NULL;
    size_t room = 0;
    *length = 0;
    for (;;) {
        if (room - *length < 4096) {
            room = room * 2 + 4096;
            text = realloc(text, room);
        }
        size_t got = fread(text + *length, 1, room - *length - 1, file);
        *length += got;
        if (got == 0)
            break;
    }
    fclose(file);
    text[*length] = '\0';
    return text;
}

static void write_file(const char *path, const char *text) {
    FILE *file = fopen(path, "wb");
    CHECK(file != NULL && fputs(text, file) >= 0 && fclose(file) == 0, "could not write %s", path);
}

/* A file edited by hand (a "\r\n" line end, a group named twice, comments, no line end at the
   end), then a fixed set of stores and a deletion: the file's bytes, which a later version must
   keep writing for the same settings. */
static void pinned_bytes(const char *config) {
    char folder[4200], path[4300];
    snprintf(folder, sizeof folder, "%s/vantorel", config);
    snprintf(path, sizeof path, "%s/keyfile_test.ini", folder);
    CHECK(mkdir(folder, 0700) == 0, "could not make %s", folder);
    write_file(path, "# kept comment\r\n[1\\Edited]\nlatin=caf\xe9\n\n[2\\Other]\r\nx = spaced\n"
                     "# under Other\n[1\\Edited]\nok=fine\n\n# trailing comment\n"
                     "[1\\Software\\App\\Window]\nwidth=640");
    static const struct {
        int root;
        const char *sub_key, *name, *data;
    } stores[] = {
        {1, "Software\\App", "colour", "blue"},
        {1, "Software\\App", "", "the unnamed value"},
        {1, "Software\\App", "@", "at"},
        {1, "Software\\App", "#not a comment", "hash"},
        {1, "Software\\App", "a=b", "equals"},
        {1, "Software\\App", "[group]", "brackets"},
        {1, "Software\\App", " padded ", " padded value "},
        {1, "Software\\App", "%41", "percent"},
        {1, "Software\\App", "line\nbreak", "tab\there\nand a newline\\n"},
        {1, "\\Software\\\\App\\", "colour", "green"},
        {1, "Software\\App]\n[other", "x", "a sub-key that looks like a group"},
        {-2147483647, "", "top", "\tleading tab"},
        {1, "Edited", "new", "added"},
        {1, "Edited", "ok", "\fform feed"},
        {2, "Other", "x", "replaced where it stands"},
        {1, "Software\\App\\Window", "height", "480"},
        {0,
         "Control\x01"
         "char\x7f",
         "=\x1b", "\r\n"},
    };
    for (size_t i = 0; i < sizeof stores / sizeof stores[0]; i++)
        CHECK(vantorel_registry_set_value(stores[i].root, stores[i].sub_key, stores[i].name,
                                          stores[i].data),
              "store %zu", i);
    CHECK(vantorel_registry_delete_key(1, "Software\\App\\Window"), "delete");
    static const char expected[] = "# kept comment\n"
                                   "\n"
                                   "[1\\Edited]\n"
                                   "latin=caf\xe9"
                                   "\n"
                                   "\n"
                                   "[1\\Edited]\n"
                                   "ok=\fform feed\n"
                                   "new=added\n"
                                   "\n"
                                   "# trailing comment\n"
                                   "\n"
                                   "[2\\Other]\n"
                                   "x=replaced where it stands\n"
                                   "# under Other\n"
                                   "\n"
                                   "[1\\Software\\App]\n"
                                   "colour=green\n"
                                   "@=the unnamed value\n"
                                   "%40=at\n"
                                   "%23not a comment=hash\n"
                                   "a%3Db=equals\n"
                                   "%5Bgroup%5D=brackets\n"
                                   "%20padded%20=\\spadded value \n"
                                   "%2541=percent\n"
                                   "line%0Abreak=tab\there\\nand a newline\\\\n\n"
                                   "\n"
                                   "[1\\Software\\App%5D%0A%5Bother]\n"
                                   "x=a sub-key that looks like a group\n"
                                   "\n"
                                   "[-2147483647]\n"
                                   "top=\\tleading tab\n"
                                   "\n"
                                   "[0\\Control%01char%7F]\n"
                                   "%3D%1B=\\r\\n\n";
    size_t length = 0;
    char *written = contents_of(path, &length);
    CHECK(written != NULL && length == sizeof expected - 1 &&
              memcmp(written, expected, length) == 0,
          "the file holds\n%s", shown(written));
    free(written);
    unlink(path);
    char lock[4400];
    snprintf(lock, sizeof lock, "%s.lock", path);
    unlink(lock);
    rmdir(folder);
}

/* count copies of piece, as a heap string. */
static char *repeated(const char *piece, size_t count) {
    size_t length = strlen(piece);
    char *text = malloc(length * count + 1);
    for (size_t i = 0; i < count; i++)
        memcpy(text + i * length, piece, length);
    text[length * count] = '\0';
    return text;
}

/* Large values (hundreds of kilobytes, every character the format escapes), stored, replaced by
   longer and shorter ones, beside small ones and a key deleted after them: the file's bytes, and
   each value read back from them. */
static void pinned_large(const char *config) {
    char path[4200];
    snprintf(path, sizeof path, "%s/vantorel/keyfile_test.ini", config);
    char *body = repeated("x\\y\nz\r", 40000);
    size_t body_length = strlen(body);
    char *document = malloc(body_length + 3);
    snprintf(document, body_length + 3, " %s\t", body);
    char *longer = repeated("w", 300000);
    char *shorter_tail = repeated("q\n", 100000);
    char *shorter = malloc(strlen(shorter_tail) + 2);
    snprintf(shorter, strlen(shorter_tail) + 2, "\\%s", shorter_tail);
    CHECK(vantorel_registry_set_value(1, "Big", "first", "a"), "store first");
    CHECK(vantorel_registry_set_value(1, "Big", "text", document), "store text");
    CHECK(vantorel_registry_set_value(1, "Big", "after", "b"), "store after");
    CHECK(vantorel_registry_set_value(1, "Other", "n", "1"), "store other");
    CHECK(vantorel_registry_set_value(1, "Big", "doc", document), "store doc");
    CHECK(vantorel_registry_set_value(1, "Big", "text", longer), "store longer");
    CHECK(vantorel_registry_set_value(1, "Big", "text", shorter), "store shorter");
    CHECK(vantorel_registry_delete_key(1, "Other"), "delete other");
    /* The file as the format writes it, each escape spelt out. */
    char *escaped_body = repeated("x\\\\y\\nz\\r", 40000);
    char *escaped_tail = repeated("q\\n", 100000);
    size_t room = strlen(escaped_body) + strlen(escaped_tail) + 256;
    char *expected = malloc(room);
    snprintf(expected, room, "[1\\Big]\nfirst=a\ntext=\\\\%s\nafter=b\ndoc=\\s%s\t\n", escaped_tail,
             escaped_body);
    size_t length = 0;
    char *written = contents_of(path, &length);
    CHECK(written != NULL && length == strlen(expected) && memcmp(written, expected, length) == 0,
          "the file holds %zu bytes, not the %zu expected", length, strlen(expected));
    /* Read again from those bytes, each value is as stored. */
    struct keyfile *file = written != NULL ? vantorel_keyfile_read(written, length) : NULL;
    CHECK(file != NULL, "the file is no key file");
    const struct {
        const char *name, *data;
    } values[] = {{"first", "a"}, {"text", shorter}, {"after", "b"}, {"doc", document}};
    for (size_t i = 0; file != NULL && i < sizeof values / sizeof values[0]; i++) {
        char *value = vantorel_keyfile_get(file, 1, "Big", values[i].name);
        CHECK(same_text(value, values[i].data), "%s reads back otherwise", values[i].name);
        free(value);
    }
    vantorel_keyfile_free(file);
    free(expected);
    free(escaped_tail);
    free(escaped_body);
    free(shorter);
    free(shorter_tail);
    free(longer);
    free(document);
    free(body);
    unlink(path);
    char lock[4300];
    snprintf(lock, sizeof lock, "%s.lock", path);
    unlink(lock);
    char folder[4200];
    snprintf(folder, sizeof folder, "%s/vantorel", config);
    rmdir(folder);
}

/* A small generator of the same cases on every run. */
static unsigned long long seed = 25;
static unsigned pick(unsigned n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return (unsigned)(seed >> 33) % n;
}

/* A text of up to most pieces, each a character the format keeps for itself or an ordinary one;
   with_backslash: a backslash, or a text that looks like an escape, among them. */
static void make_text(char *out, size_t room, int most, int with_backslash) {
    static const char *const pieces[] = {
        "\n", "\r", "\t",   " ",    "%", "[", "]", "=",        "#", "@",
        "\f", "\v", "\x01", "\x7f", "a", "Z", "0", "\xc3\xa9", ";", "\xf0\x9f\x98\x80",
        "%41"};
    static const char *const escapes[] = {"\\", "\\s", "\\n", "\\\\", "\\q"};
    out[0] = '\0';
    int count = (int)pick((unsigned)most + 1);
    for (int i = 0; i < count; i++) {
        const char *piece = with_backslash && pick(4) == 0
                                ? escapes[pick(sizeof escapes / sizeof escapes[0])]
                                : pieces[pick(sizeof pieces / sizeof pieces[0])];
        if (strlen(out) + strlen(piece) < room)
            strcat(out, piece);
    }
}

/* What the round trip stored: each address once, with its latest value. */
struct stored {
    int root;
    char sub_key[64], name[32], data[48];
};

/* 1 when the sub-key sub_key lies in the key removed (its path, or one below it). */
static int removed_by(const char *sub_key, const char *removed) {
    size_t length = strlen(removed);
    return length == 0 || (strncmp(sub_key, removed, length) == 0 &&
                           (sub_key[length] == '\0' || sub_key[length] == '\\'));
}

/* Reads every address stored back from file, which must give what each holds. */
static void all_read_back(const struct keyfile *file, struct stored *const *stored, size_t count,
                          const char *when) {
    int wrong = 0;
    for (size_t i = 0; i < count && wrong < 5; i++) {
        const struct stored *a = stored[i];
        char *value = vantorel_keyfile_get(file, a->root, a->sub_key, a->name);
        if (!same_text(value, a->data)) {
            wrong++;
            CHECK(0, "%s: [%d %s] %s reads %s, not %s", when, a->root, a->sub_key, a->name,
                  shown(value), a->data);
        }
        free(value);
    }
}

/* A new address: a root, a sub-key of one to three parts (none empty, so that no two sub-keys
   name one key) whose first part is one of a few, so that a removal takes keys below others,
   and a name. */
static void make_address(struct stored *a) {
    static const int roots[] = {0, 1, -1, 2147483647, -2147483647 - 1};
    a->root = roots[pick(sizeof roots / sizeof roots[0])];
    snprintf(a->sub_key, sizeof a->sub_key, "%c", "ABC"[pick(3)]);
    for (int parts = (int)pick(3); parts > 0; parts--) {
        char part[16];
        do
            make_text(part, sizeof part, 3, 0);
        while (part[0] == '\0');
        strcat(a->sub_key, "\\");
        strcat(a->sub_key, part);
    }
    make_text(a->name, sizeof a->name, 5, 1);
}

/* 1 when one of the first n addresses names the value a names. */
static int named_before(const struct stored *addresses, size_t n, const struct stored *a) {
    for (size_t i = 0; i < n; i++)
        if (addresses[i].root == a->root && strcmp(addresses[i].sub_key, a->sub_key) == 0 &&
            strcmp(addresses[i].name, a->name) == 0)
            return 1;
    return 0;
}

/* Names and values made of the characters the format keeps for itself, in many keys, stored,
   replaced and removed: each reads back as stored, in memory and from the file's text read
   again, and a file read and written again unchanged keeps every byte. */
static void round_trip(void) {
    enum { ADDRESSES = 300, STEPS = 4000 };
    static struct stored addresses[ADDRESSES], *stored[ADDRESSES];
    for (size_t i = 0; i < ADDRESSES; i++)
        do
            make_address(&addresses[i]);
        while (named_before(addresses, i, &addresses[i]));
    struct keyfile *file = vantorel_keyfile_new();
    size_t count = 0;
    for (int step = 0; step < STEPS && file != NULL; step++) {
        if (pick(40) == 0 && count > 0) {
            /* Removes a key with every key below it: a stored one, its first part, or its root's
               empty sub-key. */
            struct stored *a = stored[pick((unsigned)count)];
            int root = a->root;
            char removed[64];
            strcpy(removed, a->sub_key);
            int how = (int)pick(3);
            if (how < 2)
                removed[how] = '\0'; /* the root's whole store, or the key's first part */
            CHECK(vantorel_keyfile_remove(file, root, removed) == 1, "remove [%d %s]", root,
                  removed);
            CHECK(vantorel_keyfile_holds(file, root, removed) == 0, "[%d %s] still held", root,
                  removed);
            size_t kept = 0;
            for (size_t i = 0; i < count; i++)
                if (stored[i]->root != root || !removed_by(stored[i]->sub_key, removed))
                    stored[kept++] = stored[i];
            count = kept;
            continue;
        }
        struct stored *a = &addresses[pick(ADDRESSES)];
        int known = 0;
        for (size_t i = 0; i < count && !known; i++)
            known = stored[i] == a;
        if (!known)
            stored[count++] = a;
        make_text(a->data, sizeof a->data, 7, 1);
        CHECK(vantorel_keyfile_set(file, a->root, a->sub_key, a->name, a->data), "set");
        if (step % 500 != 499)
            continue;
        /* Now and then: read back here, then from the text written and read again. */
        all_read_back(file, stored, count, "in memory");
        size_t length;
        const char *written = vantorel_keyfile_text(file, &length);
        char *text = malloc(length + 1);
        memcpy(text, written, length + 1);
        struct keyfile *again = vantorel_keyfile_read(text, length);
        CHECK(again != NULL, "the text written is no key file");
        if (again == NULL)
            break;
        all_read_back(again, stored, count, "read again");
        size_t length_again;
        const char *text_again = vantorel_keyfile_text(again, &length_again);
        CHECK(length_again == length && memcmp(text_again, written, length) == 0,
              "written again it changed");
        vantorel_keyfile_free(file);
        file = again;
    }
    /* Every address stored at some time was kept or removed: none reads what it no longer
       holds. */
    for (size_t i = 0; i < ADDRESSES; i++) {
        int held = 0;
        for (size_t j = 0; j < count && !held; j++)
            held = stored[j] == &addresses[i];
        char *value =
            vantorel_keyfile_get(file, addresses[i].root, addresses[i].sub_key, addresses[i].name);
        CHECK(held ? same_text(value, addresses[i].data) : value == NULL, "[%d %s] %s reads %s",
              addresses[i].root, addresses[i].sub_key, addresses[i].name, shown(value));
        free(value);
    }
    CHECK(count > ADDRESSES / 2, "only %zu addresses held at the end", count);
    vantorel_keyfile_free(file);
}

/* Texts that are a key file and texts that are not: a line that is no comment, group or value, a
   value before the first group, or a NUL refuses the whole text; in one that reads, the value
   named reads as given. */
static void what_reads(void) {
    static const struct {
        const char *text;
        size_t length;                      /* 0: the text's own */
        const char *sub_key, *name, *value; /* the value read, null when refused */
    } cases[] = {
        {"", 0, "A", "k", NULL},
        {"# a comment alone\n\n", 0, "A", "k", NULL},
        {"[1\\A] \t\n  k \t= \t v\r\n", 0, "A", "k", "v"},
        {"[1\\A]\nk[de_DE.UTF-8@euro]=locale\nk=plain", 0, "A", "k", "plain"},
        {"[1\\A]\nk=first\n[1\\B]\n[1\\A]\nk=last\n", 0, "A", "k", "last"},
        {"[1\\A]\n\fk=\f\v\n", 0, "A", "k", "\f\v"},
        {"[1\\A]\nk= \r\t\r v \n", 0, "A", "k", "v "},
        {"[1\\A]\nk=caf\xe9\\q\\", 0, "A", "k", "caf\xc3\xa9\\q\\"},
        {"k=v\n[1\\A]\n", 0, NULL, NULL, NULL},
        {"[1\\A]\nno equals\n", 0, NULL, NULL, NULL},
        {"[1\\A]\n=no key\n", 0, NULL, NULL, NULL},
        {"[1\\A]\nk]=bad\n", 0, NULL, NULL, NULL},
        {"[1\\A]\nx[d=bad\n", 0, NULL, NULL, NULL},
        {"[1\\A]\nk[d e]=bad\n", 0, NULL, NULL, NULL},
        {"[]\n", 0, NULL, NULL, NULL},
        {"[1\\A]x\n", 0, NULL, NULL, NULL},
        {"[1\\A\n", 0, NULL, NULL, NULL},
        {"[1\\[A]\n", 0, NULL, NULL, NULL},
        {"[1\\\x01]\n", 0, NULL, NULL, NULL},
        {"[1\\A]\nk=v\0w\n", 12, NULL, NULL, NULL},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        size_t length = cases[i].length > 0 ? cases[i].length : strlen(cases[i].text);
        char *text = malloc(length + 1);
        memcpy(text, cases[i].text, length);
        text[length] = '\0';
        struct keyfile *file = vantorel_keyfile_read(text, length);
        int refused = cases[i].sub_key == NULL;
        CHECK(refused == (file == NULL), "case %zu is %s", i, file == NULL ? "refused" : "read");
        if (file != NULL && !refused) {
            char *value = vantorel_keyfile_get(file, 1, cases[i].sub_key, cases[i].name);
            CHECK(same_text(value, cases[i].value), "case %zu reads %s", i, shown(value));
            free(value);
        }
        vantorel_keyfile_free(file);
    }
}

/* The program's name from the executable, its command line and its working folder: a VM's
   bytecode file as the VM reads its arguments, hl's boot file's folder when it is given none,
   and "program" for what is no file name. */
static void program_names(void) {
    static const char notes[] = "/opt/games/notes";
    static const struct {
        const char *executable, *arguments;
        size_t length; /* of arguments, NULs included */
        const char *working_folder, *name;
    } cases[] = {
#define ARGS(text) text, sizeof text - 1
        {"/usr/bin/app", ARGS("app\0"), notes, "app"},
        {"/usr/bin/app.n", ARGS("app.n\0"), notes, "app.n"},
        {"/usr/bin/neko", ARGS("neko\0"), notes, "neko"},
        {"/usr/bin/neko", ARGS("neko\0dir/tool.n\0-x\0"), notes, "tool"},
        {"/opt/nekovm", ARGS("nekovm\0-interp\0x.n\0"), notes, "x"},
        {"/usr/bin/neko", ARGS("neko\0-stats\0"), notes, "neko"},
        {"/usr/bin/neko", ARGS("neko\0.n\0"), notes, ".n"},
        {"/usr/bin/neko", ARGS("neko\0dir/\0"), notes, "dir"},
        {"/usr/bin/neko", ARGS("neko\0\0"), notes, "program"},
        {"/usr/bin/neko", ARGS("neko\0/\0"), notes, "program"},
        {"/usr/bin/neko", ARGS("neko\0..\0"), notes, "program"},
        {"/usr/local/bin/hl", ARGS("hl\0game.hl\0"), notes, "game"},
        {"/usr/local/bin/hl",
         ARGS("hl\0--profile\0"
              "100\0game.hl\0"),
         notes, "game"},
        {"/usr/local/bin/hl", ARGS("hl\0+x\0game.hl\0tool.hl\0"), notes, "tool"},
        /* hl given no bytecode file runs hlboot.dat from its working folder. */
        {"/usr/local/bin/hl", ARGS("hl\0"), notes, "notes"},
        {"/opt/games/notes/hl", ARGS("./hl\0"), "/opt/games/notes/", "notes"},
        {"/usr/local/bin/hl", ARGS("hl\0--debug\0"), notes, "notes"},
        {"/usr/local/bin/hl", ARGS("hl\0-mode\0fast\0"), notes, "notes"},
        {"/usr/local/bin/hl", ARGS("hl\0-x\0-y\0game.hl\0"), notes, "notes"},
        {"/usr/local/bin/hl", ARGS("hl\0-x\0+y\0game.hl\0"), notes, "notes"},
        {"/usr/local/bin/hl", ARGS("hl\0"), "/", "program"},
        {"/usr/local/bin/hl", ARGS("hl\0"), NULL, "hl"},
        {"/usr/local/bin/hl", ARGS(""), notes, "hl"},            /* no command line to be had */
        {"/usr/local/bin/hl", ARGS("hl\0game.hl"), notes, "hl"}, /* a command line cut short */
        /* A renamed hl is named as it is, boot file or not. */
        {"/opt/games/notes/notes", ARGS("./notes\0"), notes, "notes"},
        {"/opt/games/notes/launch", ARGS("./launch\0game.hl\0"), notes, "launch"},
        {"/usr/bin/neko", ARGS("neko\0"), NULL, "neko"},
        {NULL, ARGS("app\0"), notes, "program"},
        {"/", ARGS("\0"), notes, "program"},
#undef ARGS
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        char *name = vantorel_program_name_of(cases[i].executable, cases[i].arguments,
                                              cases[i].length, cases[i].working_folder);
        CHECK(same_text(name, cases[i].name), "case %zu: %s, not %s", i, shown(name),
              cases[i].name);
        free(name);
    }
}

int main(int argc, char **argv) {
    (void)argv;
    if (argc != 1) {
        fprintf(stderr, "usage: keyfile_test\n");
        return 2;
    }
    const char *temporary = getenv("TMPDIR");
    char config[4096];
    snprintf(config, sizeof config, "%s/keyfile_test-XXXXXX",
             temporary != NULL && temporary[0] == '/' ? temporary : "/tmp");
    if (mkdtemp(config) == NULL) {
        perror("keyfile_test: mkdtemp");
        return 1;
    }
    /* Before the store's first call, which fixes where it is. */
    setenv("XDG_CONFIG_HOME", config, 1);
    pinned_bytes(config);
    pinned_large(config);
    round_trip();
    what_reads();
    program_names();
    rmdir(config);
    return report("keyfile");
}
