/* The library in a Windows process that runs the Neko VM, as neko.exe does: neko.dll (here the
   stand-in of neko_standin.c) is loaded with the program, the ndll is loaded with LoadLibrary
   and entered through __neko_entry_point, the Haxe side hands its constructors to neko_init,
   and primitives are called with Neko values and their failures caught where the VM would
   catch them. With the windows/ backend the services are Wine's real ones.

   Usage: neko_host <ndll> services <screen width> <screen height>   (the windows/ backend)
          neko_host <ndll> scripted                                  (the scripted platform) */
#include <windows.h>

#include <setjmp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "check.h"
#include "neko_standin.h"

static HMODULE library;

/* The primitive's address from its getter name__arity; the test stops without it. */
static void *primitive(const char *name, int arity) {
    char getter[64];
    snprintf(getter, sizeof getter, "%s__%d", name, arity);
    void *(*get)(void) = (void *(*)(void))(void (*)(void))GetProcAddress(library, getter);
    if (get == NULL) {
        fprintf(stderr, "no getter %s\n", getter);
        exit(1);
    }
    return get();
}

typedef value (*prim0)(void);
typedef value (*prim1)(value);
typedef value (*prim2)(value, value);
typedef value (*prim3)(value, value, value);
typedef value (*prim4)(value, value, value, value);
typedef value (*prim5)(value, value, value, value, value);

static unsigned tag(value v) {
    return *(unsigned *)v;
}

static int is_tagged_int(value v, int i) {
    return (intptr_t)v == (((intptr_t)i << 1) | 1);
}

/* The text of a Haxe String made by the library, checked to be one: an object whose __s is a
   raw string whose tag holds the length, and whose length field says the same. Null when v is
   not such a String. */
static const char *haxe_text(value v) {
    if (((intptr_t)v & 1) || v == val_null || (tag(v) & 15) != 4)
        return NULL;
    value raw = neko_val_field(v, neko_val_id("__s"));
    value length = neko_val_field(v, neko_val_id("length"));
    if (((intptr_t)raw & 1) || raw == val_null || (tag(raw) & 15) != 3)
        return NULL;
    const char *text = (const char *)raw + sizeof(unsigned);
    if (tag(raw) >> 4 != strlen(text) || !is_tagged_int(length, (int)strlen(text)))
        return NULL;
    return text;
}

static int haxe_text_is(value v, const char *expected) {
    const char *text = haxe_text(v);
    return text && strcmp(text, expected) == 0;
}

static jmp_buf failed;

/* Calls a primitive that must fail, and checks the failure the VM would have shown. */
#define EXPECT_FAILURE(call, message, expected_line)                                               \
    do {                                                                                           \
        if (setjmp(failed) == 0) {                                                                 \
            call;                                                                                  \
            CHECK(0, "%s raised no failure", #call);                                               \
        } else {                                                                                   \
            const struct neko_standin_failure *f = neko_standin_last_failure();                    \
            CHECK(strcmp(f->text, message) == 0 && strcmp(f->file, "./src/api") == 0 &&            \
                      f->line == (expected_line),                                                  \
                  "%s raised \"%s\" at %s:%d", #call, f->text, f->file, f->line);                  \
        }                                                                                          \
    } while (0)

/* The windows/ backend: Wine's real services, through Neko values. */
static void check_services(int width, int height) {
    value folder = ((prim0)primitive("fileutils_get_temp_folder", 0))();
    const char *folder_text = haxe_text(folder);
    CHECK(folder_text && folder_text[strlen(folder_text) - 1] == '\\', "temp folder \"%s\"",
          folder_text ? folder_text : "(not a String)");

    value size = ((prim0)primitive("display_get_screen_size", 0))();
    CHECK(is_tagged_int(neko_val_field(size, neko_val_id("w")), width) &&
              is_tagged_int(neko_val_field(size, neko_val_id("h")), height),
          "the screen size object has not w %d and h %d", width, height);
    CHECK(is_tagged_int(((prim1)primitive("clipboard_set_text", 1))(
                            neko_standin_haxe_string("from Neko \xe2\x9c\x93")),
                        0),
          "clipboard_set_text did not answer 0");
    CHECK(haxe_text_is(((prim0)primitive("clipboard_get_text", 0))(), "from Neko \xe2\x9c\x93"),
          "the clipboard did not give the text back");

    /* A root given as a boxed 32-bit int (HKEY_CURRENT_USER as 0x80000001) and read back
       through the small number of the same hive. */
    value key = neko_standin_haxe_string("Software\\vantorel-neko\\values");
    value name = neko_standin_haxe_string("n\xc3\xa4me");
    prim4 set = (prim4)primitive("registry_set_value", 4);
    prim3 get = (prim3)primitive("registry_get_value", 3);
    CHECK(set(neko_alloc_int32((int)0x80000001u), key, name,
              neko_standin_haxe_string("v\xc3\xa4lue")) == val_null,
          "registry_set_value answered something");
    CHECK(haxe_text_is(get(neko_standin_int(1), key, name), "v\xc3\xa4lue"),
          "the setting did not read back");
    CHECK(get(neko_standin_int(1), key, neko_standin_haxe_string("never")) == val_null,
          "a setting never stored is not null");
    ((prim2)primitive("registry_delete_key", 2))(
        neko_standin_int(1), neko_standin_haxe_string("Software\\vantorel-neko"));
    CHECK(get(neko_standin_int(1), key, name) == val_null, "the deleted setting is still there");

    CHECK(is_tagged_int(((prim1)primitive("misc_get_key_state", 1))(neko_standin_int(65)), 0),
          "key state of 65");
    CHECK(((prim1)primitive("browser_launch", 1))(neko_standin_haxe_string("notepad")) == val_false,
          "a text that is no URL was launched");
}

/* The scripted platform: what only its answers can give, Neko arrays and wide ints above all. */
static void check_scripted(void) {
    /* A filter object made of Haxe Arrays, and the answer as a Haxe Array of Haxe Strings, an
       entry without a path null. */
    value description = neko_standin_haxe_string("Text"),
          pattern = neko_standin_haxe_string("*.txt");
    value filters = neko_alloc_object(NULL);
    neko_alloc_field(filters, neko_val_id("count"), neko_standin_int(1));
    neko_alloc_field(filters, neko_val_id("descriptions"),
                     neko_standin_haxe_array(1, &description));
    neko_alloc_field(filters, neko_val_id("extensions"), neko_standin_haxe_array(1, &pattern));
    prim3 open_file = (prim3)primitive("dialogs_open_file", 3);
    value paths = open_file(neko_standin_haxe_string("t"), neko_standin_haxe_string("m"), filters);
    value raw = paths != val_null ? neko_val_field(paths, neko_val_id("__a")) : val_null;
    value *entries = raw != val_null ? (value *)((char *)raw + sizeof(value)) : NULL;
    CHECK(entries && is_tagged_int(neko_val_field(paths, neko_val_id("length")), 3) &&
              tag(raw) >> 4 == 3 && haxe_text_is(entries[0], "C:\\a.txt") &&
              entries[1] == val_null && haxe_text_is(entries[2], "b \xe2\x9c\x93"),
          "the chosen paths are not a Haxe Array of the three answers");

    /* Ints beyond Neko's 31 bits come and go boxed. */
    prim1 key_state = (prim1)primitive("misc_get_key_state", 1);
    value wide = key_state(neko_alloc_int32(0x40000000));
    CHECK(!((intptr_t)wide & 1) && (tag(wide) & 15) == 8 && ((int *)wide)[1] == 0x40000000,
          "0x40000000 did not come back boxed");
    CHECK(is_tagged_int(key_state(neko_standin_int(-5)), -5), "-5 did not come back tagged");
    CHECK(haxe_text_is(((prim0)primitive("clipboard_get_text", 0))(), ""),
          "an empty text is not an empty Haxe String");

    EXPECT_FAILURE(open_file(neko_standin_haxe_string("t"), neko_standin_haxe_string("m"),
                             neko_alloc_object(NULL)),
                   "type not int", 138);
}

int main(int argc, char **argv) {
    int services = argc == 5 && strcmp(argv[2], "services") == 0;
    if (!services && !(argc == 3 && strcmp(argv[2], "scripted") == 0)) {
        fprintf(stderr, "usage: neko_host <ndll> services <screen width> <screen height>\n"
                        "       neko_host <ndll> scripted\n");
        return 2;
    }
    neko_standin_catch_into(&failed);
    library = LoadLibraryA(argv[1]);
    if (library == NULL) {
        fprintf(stderr, "could not load %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    void *(*entry)(void) =
        (void *(*)(void))(void (*)(void))GetProcAddress(library, "__neko_entry_point");
    CHECK(entry != NULL, "no __neko_entry_point");
    ((void (*)(void))entry())();

    if (!services)
        _putenv_s("VANTOREL_SCRIPTED_ANSWER_TEXT",
                  "dialogs_open_file 3 \"C:\\\\a.txt\" null \"b \xe2\x9c\x93\"\n"
                  "misc_get_key_state echo\n"
                  "clipboard_get_text \"\"\n"
                  "fileutils_get_temp_folder \"C:\\\\temp\\\\\"\n");

    /* Before neko_init strings come back raw; after it, as Haxe Strings. */
    value raw = ((prim0)primitive("fileutils_get_temp_folder", 0))();
    CHECK(raw != val_null && !((intptr_t)raw & 1) && (tag(raw) & 15) == 3,
          "before neko_init: not a raw string");
    value init = ((prim5)primitive("neko_init", 5))(neko_standin_string_constructor(),
                                                    neko_standin_array_constructor(), val_null,
                                                    val_true, val_false);
    CHECK(init == val_null, "neko_init answered something");

    if (services)
        check_services(atoi(argv[3]), atoi(argv[4]));
    else
        check_scripted();

    /* Failures jump back here, and the next call works. */
    prim4 set = (prim4)primitive("registry_set_value", 4);
    value name = neko_standin_haxe_string("n");
    EXPECT_FAILURE(((prim1)primitive("misc_get_key_state", 1))(neko_standin_haxe_string("65")),
                   "type not int", 227);
    EXPECT_FAILURE(((prim2)primitive("dialogs_folder", 2))(neko_standin_haxe_string("t"), val_null),
                   "type not string", 180);
    EXPECT_FAILURE(set(neko_standin_haxe_string("1"), name, name, neko_standin_int(3)),
                   "type not int", 289);
    CHECK(is_tagged_int(((prim1)primitive("misc_get_key_state", 1))(neko_standin_int(0)), 0),
          "a call after the failures");

    return report("neko host");
}
