// The primitive layer, the library's face to its Haxe host. Every primitive tests the host types of
// its arguments in argument order before it uses any of them, reads them into texts of its own,
// ints and records, calls exactly one platform function, turns the answer into a host value and
// frees every block it or the platform allocated before it returns.
//
// Texts. A string argument is read into the primitive's text store (Texts) before anything else
// can allocate: on hxcpp the bytes a host hands out may be freed at its next allocation. How a
// string with an embedded NUL or bytes that are not UTF-8 is taken depends on the argument: a
// shown text (a title, a message, a filter's description) is cut at the NUL and repaired; any
// other text must be exactly what the caller gave, or the primitive does nothing with it.
//
// Platform calls run in the host's blocking region, the dialogs on the main thread only and
// everything else under the services lock (platform_call).
//
// Failures go through hx_fail, which never returns: the host unwinds (hxcpp) or jumps (Neko)
// straight back into Haxe. Nothing is allocated before the last argument test, and the text store
// is released before any failure raised after it.
#include "cffi.h"
#include "texts.h"
#include "threading.h"

#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

#include <stdint.h>
#include <stdlib.h>

#include <type_traits>

// Each failure reports its own fixed line with the source name "./src/api": hosts show both to
// the user and tools match on them, so they stay the same however this file is laid out.
#define FAIL(message, line) hx_fail(message, "./src/api", line)
#define CHECK(test, message, v, line)                                                              \
    do {                                                                                           \
        if (!test(v))                                                                              \
            FAIL(message, line);                                                                   \
    } while (0)
#define CHECK_STRING(v, line) CHECK(val_is_string, "type not string", v, line)
#define CHECK_INT(v, line) CHECK(val_is_int, "type not int", v, line)
#define CHECK_BOOL(v, line) CHECK(val_is_bool, "type not bool", v, line)
#define CHECK_ARRAY(v, line) CHECK(val_is_array, "type not array", v, line)

// A dialog's window may be run on the process's main thread only: elsewhere some platforms hang
// waiting for the main run loop and others forbid it. Made after the argument tests, before any
// text is read.
#define CHECK_MAIN_THREAD(line)                                                                    \
    do {                                                                                           \
        if (!vantorel_on_main_thread())                                                            \
            FAIL("dialogs run on the main thread", line);                                          \
    } while (0)

namespace {

const int out_of_memory_line = 330;
const int not_stored_line = 293;
const int not_deleted_line = 317;

// The texts one primitive reads, kept as its own until release(). It has no destructor (on Neko a
// failure jumps over this frame): release() is called on every path, before any failure.
class Texts {
  public:
    Texts() { vantorel_text_store_init(&store_); }

    // A shown text (a title, a message, a filter's description): the string up to any embedded
    // NUL, with each byte that is not part of valid UTF-8 shown as the Latin-1 character of that
    // byte.
    const char *shown(value v) {
        host_text text = read(v);
        if (text.valid)
            return text.bytes;
        size_t length = vantorel_text_repaired_length(text.bytes, text.length);
        char *repaired = vantorel_text_store_alloc(&store_, length + 1);
        if (!repaired)
            out_of_memory();
        vantorel_text_repair(text.bytes, text.length, repaired);
        return repaired;
    }

    // A text that must be exactly what the caller gave, or null when the string holds a NUL or
    // bytes that are not UTF-8: a cut or mended text would name, store or open something else.
    const char *exact(value v) {
        host_text text = read(v);
        return text.whole && text.valid ? text.bytes : nullptr;
    }

    // Room for count text pointers, released with the texts.
    const char **pointers(int count) {
        if (static_cast<size_t>(count) > SIZE_MAX / sizeof(char *))
            out_of_memory();
        void *room =
            vantorel_text_store_alloc(&store_, static_cast<size_t>(count) * sizeof(char *));
        if (!room)
            out_of_memory();
        return static_cast<const char **>(room);
    }

    void release() {
        if (store_.heap)
            vantorel_text_store_release(&store_);
    }

  private:
    host_text read(value v) {
        host_text text;
        if (!val_text(v, &store_, &text))
            out_of_memory();
        return text;
    }

    [[noreturn]] void out_of_memory() {
        release();
        FAIL("out of memory", out_of_memory_line);
        abort(); // hx_fail does not return; a call must never go on without its texts
    }

    text_store store_;
};

// The stretch in which one platform function runs: inside the host's blocking region, so that its
// wait (a modal dialog, another process, the disk) stops none of the host's other threads, and,
// for every function but the dialogs, under the services lock, taken inside the region so that a
// thread waiting for the lock stops no one either. Nothing in it touches a host value, and
// platform functions neither throw nor call the host.
//
// Written without a destructor, like everything in this file: frames without cleanups need no
// C++ runtime to unwind through, so the library loads without it.
template <bool locked, typename Call> auto platform_call(Call call) -> decltype(call()) {
    gc_enter_blocking();
    if (locked)
        vantorel_services_lock();
    if constexpr (std::is_void_v<decltype(call())>) {
        call();
        if (locked)
            vantorel_services_unlock();
        gc_exit_blocking();
    } else {
        auto result = call();
        if (locked)
            vantorel_services_unlock();
        gc_exit_blocking();
        return result;
    }
}

template <typename Call> auto service(Call call) -> decltype(call()) {
    return platform_call<true>(call);
}

template <typename Call> auto dialog(Call call) -> decltype(call()) {
    return platform_call<false>(call);
}

// The filter arrays of a filter object once their tests have passed, and how many of their
// elements are in use; count 0 when there are no filters.
struct FilterArrays {
    value descriptions;
    value extensions;
    int count;
};

FilterArrays check_filters(value filters, int count_line, int descriptions_line,
                           int extensions_line);
void read_filters(dialog_filters *record, const FilterArrays &arrays, Texts &texts);
value host_string(char *heap_string);

} // namespace

// Calls the platform's set-up hook.
static value vantorel_init() {
    service(vantorel_misc_initialize);
    return alloc_null();
}

// Shows a message with one button; the answer is always host null.
static value dialogs_message_box(value title, value message, value flag) {
    CHECK_STRING(title, 57);
    CHECK_STRING(message, 58);
    CHECK_BOOL(flag, 59);
    CHECK_MAIN_THREAD(56);
    Texts texts;
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    int flag_bit = val_bool(flag) & 1;
    dialog([&] { vantorel_dialogs_message_box(title_text, message_text, flag_bit); });
    texts.release();
    return alloc_null();
}

// Asks an OK/Cancel question: host true when the user confirmed.
static value dialogs_dialog_box(value title, value message, value flag) {
    CHECK_STRING(title, 68);
    CHECK_STRING(message, 69);
    CHECK_BOOL(flag, 70);
    CHECK_MAIN_THREAD(67);
    Texts texts;
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    int flag_bit = val_bool(flag) & 1;
    int confirmed =
        dialog([&] { return vantorel_dialogs_dialog_box(title_text, message_text, flag_bit); });
    texts.release();
    return alloc_bool(confirmed != 0);
}

// Asks for a file name to save under: the chosen path, or host null. A filter object restricts
// the types; any other value for filters means no restriction. An initial folder that is not
// exactly what the caller gave is no folder: the dialog starts where it would by itself.
static value dialogs_save_file(value title, value message, value initial_folder, value filters) {
    dialog_filters record = {};
    value result = alloc_null();
    CHECK_STRING(title, 81);
    CHECK_STRING(message, 82);
    CHECK_STRING(initial_folder, 83);
    FilterArrays arrays = check_filters(filters, 90, 91, 92);
    CHECK_MAIN_THREAD(80);
    Texts texts;
    read_filters(&record, arrays, texts);
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    const char *folder_text = texts.exact(initial_folder);
    if (!folder_text)
        folder_text = "";
    char *path = dialog([&] {
        return vantorel_dialogs_save_file(title_text, message_text, folder_text,
                                          record.count ? &record : nullptr);
    });
    texts.release();
    if (path)
        result = host_string(path);
    return result;
}

// Asks for files to open: a host array of the chosen paths, element i from the platform's entry
// i, or host null when nothing was chosen (never an empty array).
static value dialogs_open_file(value title, value message, value filters) {
    value result = alloc_null();
    dialog_filters record = {};
    CHECK_STRING(title, 130);
    CHECK_STRING(message, 131);
    FilterArrays arrays = check_filters(filters, 138, 139, 140);
    CHECK_MAIN_THREAD(129);
    Texts texts;
    read_filters(&record, arrays, texts);
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    dialog_paths chosen; // the platform sets count in every case, and paths when count is not 0
    dialog([&] {
        vantorel_dialogs_open_file(title_text, message_text, record.count ? &record : nullptr,
                                   &chosen);
    });
    texts.release();
    if (chosen.count > 0) {
        result = alloc_array(chosen.count);
        for (int i = chosen.count - 1; i >= 0; i--) {
            char *path = chosen.paths[i];
            val_array_set_i(result, i, path ? alloc_string(path) : alloc_null());
            free(path);
        }
        free(chosen.paths);
    }
    return result;
}

// Asks for a folder: its path, or host null.
static value dialogs_folder(value title, value message) {
    CHECK_STRING(title, 179);
    CHECK_STRING(message, 180);
    CHECK_MAIN_THREAD(178);
    Texts texts;
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    char *path = dialog([&] { return vantorel_dialogs_folder(title_text, message_text); });
    texts.release();
    return path ? host_string(path) : alloc_null();
}

// Puts text on the clipboard; the platform's status comes back as a host int, unchanged. Text
// that is not exactly what the caller gave leaves the clipboard as it was, with the status -1.
static value clipboard_set_text(value text) {
    CHECK_STRING(text, 197);
    Texts texts;
    const char *bytes = texts.exact(text);
    int status = bytes ? service([&] { return vantorel_clipboard_set_text(bytes); }) : -1;
    texts.release();
    return alloc_int(status);
}

// The clipboard's text, or host null when it holds none (an empty text stays an empty string).
static value clipboard_get_text() {
    value result = alloc_null();
    char *text = service(vantorel_clipboard_get_text);
    if (text)
        result = host_string(text);
    return result;
}

// Empties the clipboard.
static value clipboard_clear() {
    service(vantorel_clipboard_clear);
    return alloc_null();
}

// The state of a key, as the platform reports it, as a host int.
static value misc_get_key_state(value key_code) {
    CHECK_INT(key_code, 227);
    int code = val_int(key_code);
    int state = service([&] { return vantorel_misc_get_key_state(code); });
    return alloc_int(state);
}

// Opens url in the user's browser: host true when the system took it. A url that is not exactly
// what the caller gave is not opened.
static value browser_launch(value url) {
    CHECK_STRING(url, 238);
    Texts texts;
    const char *url_text = texts.exact(url);
    int launched = url_text ? service([&] { return vantorel_browser_launch(url_text); }) : 0;
    texts.release();
    return alloc_bool(launched != 0);
}

// The folder for temporary files, or host null.
static value fileutils_get_temp_folder() {
    value result = alloc_null();
    char *folder = service(vantorel_fileutils_get_temp_folder);
    if (folder)
        result = host_string(folder);
    return result;
}

// The main screen's size as an object with the int fields w then h.
static value display_get_screen_size() {
    value result = alloc_empty_object();
    screen_size size;
    service([&] { vantorel_display_get_screen_size(&size); });
    value width = alloc_int(size.width);
    value height = alloc_int(size.height);
    alloc_field(result, val_id("w"), width);
    alloc_field(result, val_id("h"), height);
    return result;
}

// The settings store is addressed like a registry: a root key, a sub-key path and a value name.
// The address goes down unchanged; what each part means is the platform's. A text of the address
// or of the data that is not exactly what the caller gave addresses nothing: a store raises, a
// read finds nothing, a deletion deletes nothing.

// Stores data at the address; a setting that was not stored raises "setting not stored".
static value registry_set_value(value root_key, value sub_key, value value_name, value data) {
    CHECK_INT(root_key, 289);
    CHECK_STRING(sub_key, 290);
    CHECK_STRING(value_name, 291);
    CHECK_STRING(data, 292);
    int root = val_int(root_key);
    Texts texts;
    const char *sub_key_text = texts.exact(sub_key);
    const char *name_text = texts.exact(value_name);
    const char *data_text = texts.exact(data);
    int stored = sub_key_text && name_text && data_text && service([&] {
                     return vantorel_registry_set_value(root, sub_key_text, name_text, data_text);
                 });
    texts.release();
    if (!stored)
        FAIL("setting not stored", not_stored_line);
    return alloc_null();
}

// The value stored at the address, or host null when there is none.
static value registry_get_value(value root_key, value sub_key, value value_name) {
    CHECK_INT(root_key, 301);
    CHECK_STRING(sub_key, 302);
    CHECK_STRING(value_name, 303);
    value result = alloc_null();
    int root = val_int(root_key);
    Texts texts;
    const char *sub_key_text = texts.exact(sub_key);
    const char *name_text = texts.exact(value_name);
    char *data = nullptr;
    if (sub_key_text && name_text)
        data = service([&] { return vantorel_registry_get_value(root, sub_key_text, name_text); });
    texts.release();
    if (data)
        result = host_string(data);
    return result;
}

// Deletes a key; a deletion that did not happen raises "setting not stored", as a failed store.
static value registry_delete_key(value root_key, value sub_key) {
    CHECK_INT(root_key, 315);
    CHECK_STRING(sub_key, 316);
    int root = val_int(root_key);
    Texts texts;
    const char *sub_key_text = texts.exact(sub_key);
    int deleted =
        !sub_key_text || service([&] { return vantorel_registry_delete_key(root, sub_key_text); });
    texts.release();
    if (!deleted)
        FAIL("setting not stored", not_deleted_line);
    return alloc_null();
}

namespace {

// Copies a heap string from the platform into a host string, then frees it.
value host_string(char *heap_string) {
    value copy = alloc_string(heap_string);
    free(heap_string);
    return copy;
}

// Tests a filter object's fields like arguments, each failure reported with the line the
// primitive gives for it: all three are fetched before any is tested, a missing one reads as
// host null and fails, and the array tests run whatever the count. Anything but an object means
// no filters.
//
// The count is held to what the host arrays can give: a negative count means no filters, and a
// count beyond the shorter array is cut to its length, so nothing outside either array is read.
// Every element in use must be a string, reported as "type not string" with the line of its
// array's test.
FilterArrays check_filters(value filters, int count_line, int descriptions_line,
                           int extensions_line) {
    FilterArrays arrays = {nullptr, nullptr, 0};
    if (!val_is_object(filters))
        return arrays;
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
        return arrays;
    for (int i = n - 1; i >= 0; i--) {
        CHECK_STRING(val_array_i(descriptions, i), descriptions_line);
        CHECK_STRING(val_array_i(extensions, i), extensions_line);
    }
    arrays = {descriptions, extensions, n};
    return arrays;
}

// Reads the filters in use into record, from the last index down to the first, both arrays at
// the same index in each step. A description is a shown text; a filter whose pattern is not
// exactly what the caller gave is left out, so the record may hold fewer filters than the count,
// or none.
void read_filters(dialog_filters *record, const FilterArrays &arrays, Texts &texts) {
    int n = arrays.count;
    if (n <= 0)
        return;
    const char **descriptions = texts.pointers(n);
    const char **patterns = texts.pointers(n);
    for (int i = n - 1; i >= 0; i--) {
        descriptions[i] = texts.shown(val_array_i(arrays.descriptions, i));
        patterns[i] = texts.exact(val_array_i(arrays.extensions, i));
    }
    int kept = 0;
    for (int i = 0; i < n; i++) {
        if (patterns[i]) {
            descriptions[kept] = descriptions[i];
            patterns[kept] = patterns[i];
            kept++;
        }
    }
    record->count = kept;
    record->descriptions = descriptions;
    record->extensions = patterns;
}

} // namespace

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
