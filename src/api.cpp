// The primitive layer, the library's face to its Haxe host. Every primitive tests the host types of
// its arguments in argument order before it uses any of them, converts them into borrowed texts,
// ints and records, calls exactly one platform function, turns the answer into a host value and
// frees every heap block that came up before it returns.
//
// A failed test is reported through hx_fail, which never returns: the host unwinds (hxcpp) or
// jumps (Neko) straight back into Haxe. Nothing is allocated before the last test, and no frame
// here owns anything that would need unwinding.
#include "cffi.h"

#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

#include <stdlib.h>

// Each test reports its own fixed line with the source name "./src/api": hosts show both to the
// user and tools match on them, so they stay the same however this file is laid out.
#define CHECK(test, message, v, line)                                                              \
    do {                                                                                           \
        if (!test(v))                                                                              \
            hx_fail(message, "./src/api", line);                                                   \
    } while (0)
#define CHECK_STRING(v, line) CHECK(val_is_string, "type not string", v, line)
#define CHECK_INT(v, line) CHECK(val_is_int, "type not int", v, line)
#define CHECK_BOOL(v, line) CHECK(val_is_bool, "type not bool", v, line)
#define CHECK_ARRAY(v, line) CHECK(val_is_array, "type not array", v, line)

static void read_filters(dialog_filters *record, value filters, int count_line,
                         int descriptions_line, int extensions_line);
static value host_string(char *heap_string);

// Calls the platform's set-up hook.
static value vantorel_init() {
    vantorel_misc_initialize();
    return alloc_null();
}

// Shows a message with one button; the answer is always host null.
static value dialogs_message_box(value title, value message, value flag) {
    CHECK_STRING(title, 57);
    CHECK_STRING(message, 58);
    CHECK_BOOL(flag, 59);
    const char *title_text = val_string(title);
    const char *message_text = val_string(message);
    vantorel_dialogs_message_box(title_text, message_text, val_bool(flag) & 1);
    return alloc_null();
}

// Asks an OK/Cancel question: host true when the user confirmed.
static value dialogs_dialog_box(value title, value message, value flag) {
    CHECK_STRING(title, 68);
    CHECK_STRING(message, 69);
    CHECK_BOOL(flag, 70);
    const char *title_text = val_string(title);
    const char *message_text = val_string(message);
    return alloc_bool(vantorel_dialogs_dialog_box(title_text, message_text, val_bool(flag) & 1));
}

// Asks for a file name to save under: the chosen path, or host null. A filter object restricts
// the types; any other value for filters means no restriction.
static value dialogs_save_file(value title, value message, value initial_folder, value filters) {
    dialog_filters record = {};
    value result = alloc_null();
    CHECK_STRING(title, 81);
    CHECK_STRING(message, 82);
    CHECK_STRING(initial_folder, 83);
    if (val_is_object(filters))
        read_filters(&record, filters, 90, 91, 92);
    const char *title_text = val_string(title);
    const char *message_text = val_string(message);
    const char *folder_text = val_string(initial_folder);
    char *path = vantorel_dialogs_save_file(title_text, message_text, folder_text,
                                            record.count ? &record : nullptr);
    if (path)
        result = host_string(path);
    if (val_is_object(filters)) {
        free(record.descriptions);
        free(record.extensions);
    }
    return result;
}

// Asks for files to open: a host array of the chosen paths, element i from the platform's entry
// i, or host null when nothing was chosen (never an empty array).
static value dialogs_open_file(value title, value message, value filters) {
    value result = alloc_null();
    dialog_filters record = {};
    CHECK_STRING(title, 130);
    CHECK_STRING(message, 131);
    if (val_is_object(filters))
        read_filters(&record, filters, 138, 139, 140);
    const char *title_text = val_string(title);
    const char *message_text = val_string(message);
    dialog_paths chosen; // the platform sets count in every case, and paths when count is not 0
    vantorel_dialogs_open_file(title_text, message_text, record.count ? &record : nullptr, &chosen);
    if (chosen.count > 0) {
        result = alloc_array(chosen.count);
        for (int i = chosen.count - 1; i >= 0; i--) {
            char *path = chosen.paths[i];
            val_array_set_i(result, i, path ? alloc_string(path) : alloc_null());
            free(path);
        }
        free(chosen.paths);
    }
    if (val_is_object(filters)) {
        free(record.descriptions);
        free(record.extensions);
    }
    return result;
}

// Copies a heap string from the platform into a host string, then frees it.
static value host_string(char *heap_string) {
    value copy = alloc_string(heap_string);
    free(heap_string);
    return copy;
}

// Asks for a folder: its path, or host null.
static value dialogs_folder(value title, value message) {
    CHECK_STRING(title, 179);
    CHECK_STRING(message, 180);
    const char *title_text = val_string(title);
    const char *message_text = val_string(message);
    char *path = vantorel_dialogs_folder(title_text, message_text);
    return path ? host_string(path) : alloc_null();
}

// Puts text on the clipboard; the platform's status comes back as a host int, unchanged.
static value clipboard_set_text(value text) {
    CHECK_STRING(text, 197);
    return alloc_int(vantorel_clipboard_set_text(val_string(text)));
}

// The clipboard's text, or host null when it holds none (an empty text stays an empty string).
static value clipboard_get_text() {
    value result = alloc_null();
    char *text = vantorel_clipboard_get_text();
    if (text)
        result = host_string(text);
    return result;
}

// Empties the clipboard.
static value clipboard_clear() {
    vantorel_clipboard_clear();
    return alloc_null();
}

// The state of a key, as the platform reports it, as a host int.
static value misc_get_key_state(value key_code) {
    CHECK_INT(key_code, 227);
    return alloc_int(vantorel_misc_get_key_state(val_int(key_code)));
}

// Opens url in the user's browser: host true when the system took it.
static value browser_launch(value url) {
    CHECK_STRING(url, 238);
    return alloc_bool(vantorel_browser_launch(val_string(url)) != 0);
}

// The folder for temporary files, or host null.
static value fileutils_get_temp_folder() {
    value result = alloc_null();
    char *folder = vantorel_fileutils_get_temp_folder();
    if (folder)
        result = host_string(folder);
    return result;
}

// The main screen's size as an object with the int fields w then h.
static value display_get_screen_size() {
    value result = alloc_empty_object();
    screen_size size;
    vantorel_display_get_screen_size(&size);
    value width = alloc_int(size.width);
    value height = alloc_int(size.height);
    alloc_field(result, val_id("w"), width);
    alloc_field(result, val_id("h"), height);
    return result;
}

// The settings store is addressed like a registry: a root key, a sub-key path and a value name.
// The address goes down unchanged; what each part means is the platform's.

// Stores data at the address.
static value registry_set_value(value root_key, value sub_key, value value_name, value data) {
    CHECK_INT(root_key, 289);
    CHECK_STRING(sub_key, 290);
    CHECK_STRING(value_name, 291);
    CHECK_STRING(data, 292);
    int root = val_int(root_key);
    const char *sub_key_text = val_string(sub_key);
    const char *name_text = val_string(value_name);
    vantorel_registry_set_value(root, sub_key_text, name_text, val_string(data));
    return alloc_null();
}

// The value stored at the address, or host null when there is none.
static value registry_get_value(value root_key, value sub_key, value value_name) {
    CHECK_INT(root_key, 301);
    CHECK_STRING(sub_key, 302);
    CHECK_STRING(value_name, 303);
    value result = alloc_null();
    int root = val_int(root_key);
    const char *sub_key_text = val_string(sub_key);
    char *data = vantorel_registry_get_value(root, sub_key_text, val_string(value_name));
    if (data)
        result = host_string(data);
    return result;
}

// Asks for a key to be deleted.
static value registry_delete_key(value root_key, value sub_key) {
    CHECK_INT(root_key, 315);
    CHECK_STRING(sub_key, 316);
    int root = val_int(root_key);
    vantorel_registry_delete_key(root, val_string(sub_key));
    return alloc_null();
}

// Reads a filter object into record, borrowing its texts from the host arrays. Its fields are
// tested like arguments, each failure reported with the line the primitive gives for it: all
// three are fetched before any is tested, a missing one reads as host null and fails, and the
// array tests run whatever the count.
//
// A count of 0 leaves the record empty. The count is also held to what the host arrays can give:
// a negative count means no filters, and a count beyond the shorter array is cut to its length,
// so nothing outside either array is read. Every element in use must be a string; that is tested
// before anything is allocated, like every other test, and reported as "type not string" with the
// line of its array's test.
//
// Entries are filled from the last index down to the first, both arrays at the same index in
// each step.
static void read_filters(dialog_filters *record, value filters, int count_line,
                         int descriptions_line, int extensions_line) {
    value count = val_field(filters, val_id("count"));
    value descriptions = val_field(filters, val_id("descriptions"));
    value extensions = val_field(filters, val_id("extensions"));
    CHECK_INT(count, count_line);
    CHECK_ARRAY(descriptions, descriptions_line);
    CHECK_ARRAY(extensions, extensions_line);
    int wanted = val_int(count);
    int available = val_array_size(descriptions);
    if (val_array_size(extensions) < available)
        available = val_array_size(extensions);
    int n = wanted < available ? wanted : available;
    if (n <= 0)
        return;
    for (int i = n - 1; i >= 0; i--) {
        CHECK_STRING(val_array_i(descriptions, i), descriptions_line);
        CHECK_STRING(val_array_i(extensions, i), extensions_line);
    }
    const char **description_texts = static_cast<const char **>(malloc(n * sizeof(char *)));
    const char **extension_texts = static_cast<const char **>(malloc(n * sizeof(char *)));
    if (!description_texts || !extension_texts) {
        free(description_texts);
        free(extension_texts);
        hx_fail("out of memory", "./src/api", __LINE__);
    }
    for (int i = n - 1; i >= 0; i--) {
        description_texts[i] = val_string(val_array_i(descriptions, i));
        extension_texts[i] = val_string(val_array_i(extensions, i));
    }
    record->count = n;
    record->descriptions = description_texts;
    record->extensions = extension_texts;
}

// The getter through which a host finds a primitive: name__arity, returning its address.
#define PRIMITIVE(name, arity)                                                                     \
    extern "C" __attribute__((visibility("default"))) void *name##__##arity() {                    \
        return reinterpret_cast<void *>(name);                                                     \
    }

PRIMITIVE(vantorel_init, 0)
PRIMITIVE(dialogs_message_box, 3)
PRIMITIVE(dialogs_dialog_box, 3)
PRIMITIVE(dialogs_save_file, 4)
PRIMITIVE(dialogs_open_file, 3)
PRIMITIVE(dialogs_folder, 2)
PRIMITIVE(clipboard_set_text, 1)
PRIMITIVE(clipboard_get_text, 0)
PRIMITIVE(clipboard_clear, 0)
PRIMITIVE(misc_get_key_state, 1)
PRIMITIVE(browser_launch, 1)
PRIMITIVE(fileutils_get_temp_folder, 0)
PRIMITIVE(display_get_screen_size, 0)
PRIMITIVE(registry_set_value, 4)
PRIMITIVE(registry_get_value, 3)
PRIMITIVE(registry_delete_key, 2)

#undef PRIMITIVE

// The library's main function, which the host calls right after loading it: its one CFFI call
// binds the CFFI layer to the host now rather than at the first primitive.
extern "C" VANTOREL_HIDDEN void vantorel_main() {
    val_int(nullptr);
}

// The registration hook: nothing to register, since hosts find primitives by their getters.
extern "C" VANTOREL_HIDDEN int vantorel_register_prims() {
    return 0;
}

// What a host calls first: the address of the main function.
extern "C" __attribute__((visibility("default"))) void *__neko_entry_point() {
    return reinterpret_cast<void *>(vantorel_main);
}
