// The primitive layer, the library's face to its Haxe host. Every primitive tests the host types of
// its arguments in argument order before it uses any of them, reads them into texts of its own,
// ints and records, calls exactly one platform function, raises the backend's reason when that
// function cannot work in this install (CHECK_INSTALLED), turns the answer into a host value and
// frees every block it or the platform allocated before it returns.
//
// Texts. A string argument is read into the primitive's text store (Texts) before anything else
// can allocate: on hxcpp the bytes a host hands out may be freed at its next allocation. How a
// string with an embedded NUL or bytes that are not UTF-8 is taken depends on the argument: a
// shown text (a title, a message, a filter's description) is cut at the NUL and repaired; any
// other text must be exactly what the caller gave, or the primitive does nothing with it.
//
// Platform calls that may wait run in the host's blocking region, the dialogs one at a time (on
// the main thread only where the backend keeps them to it) and the calls of a service group under
// its group's lock (platform_call).
//
// Failures go through hx_fail, which never returns: the host unwinds (hxcpp) or jumps (Neko)
// straight back into Haxe. Nothing is allocated before the last argument test, and the text store
// is released before any failure raised after it.
#include "cffi.h"
#include "hashlink.h"
#include "primitives.h"
#include "text_store.h"
#include "texts.h"
#include "threading.h"
#include "url.h"

#include "browser.h"
#include "clipboard.h"
#include "dialogs.h"
#include "display.h"
#include "fileutils.h"
#include "misc.h"
#include "registry.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

// Each failure reports its own fixed line (primitives.h) with the source name "./src/api".
#define FAIL(message, line) hx_fail(message, "./src/api", line)

#define CHECK_TYPE(type, v, line)                                                                  \
    do {                                                                                           \
        if (!val_is_##type(v))                                                                     \
            FAIL("type not " #type, line);                                                         \
    } while (0)
// The same, with type first expanded from a kind of argument.
#define CHECK_HOST_TYPE(type, v, line) CHECK_TYPE(type, v, line)

namespace {

// Each argument's test, check_<primitive>_<argument>, from its row: the host type its kind needs,
// failing with "type not <host type>" at the row's line.
#define ARGUMENT_TEST(primitive, position, name, kind, line)                                       \
    inline void check_##primitive##_##name(value v) {                                              \
        CHECK_HOST_TYPE(VANTOREL_HOST_TYPE_##kind, v, line);                                       \
    }
// A filter object's lines, <primitive>_<argument>_lines.
struct FilterLines {
    int count;
    int descriptions;
    int extensions;
};
#define FILTER_LINES(primitive, position, name, count_line, descriptions_line, extensions_line)    \
    constexpr FilterLines primitive##_##name##_lines = {count_line, descriptions_line,             \
                                                        extensions_line};
VANTOREL_ARGUMENTS(ARGUMENT_TEST, FILTER_LINES)
#undef ARGUMENT_TEST
#undef FILTER_LINES

// How each primitive's platform call runs, <primitive>_rule, from its row: under no lock, or its
// group's; in the host's blocking region when it may wait on this backend (the table gives the
// region this backend has, primitives.h). The row's index names the call to the seam.
enum class Lock { dialog, none, clipboard, registry, browser };
enum class Region { blocking, at_once };
struct CallRule {
    Lock lock;
    Region region;
    int thread_line;
    int row;
};

enum Row {
#define ROW(name, arity, lock, region, thread_line, result) name##_row,
    VANTOREL_PRIMITIVES(ROW)
#undef ROW
};

#define CALL_RULE(name, arity, lock, region, thread_line, result)                                  \
    constexpr CallRule name##_rule = {Lock::lock, Region::region, thread_line, name##_row};
VANTOREL_PRIMITIVES(CALL_RULE)
#undef CALL_RULE

// The other failures, <name>_failure.
struct Failure {
    const char *message;
    int line;
};
#define FAILURE(name, message, line) constexpr Failure name##_failure = {message, line};
VANTOREL_FAILURES(FAILURE)
#undef FAILURE

} // namespace

// The test of argument a of primitive p, as its row says.
#define CHECK(p, a) check_##p##_##a(a)
#define RAISE(name) FAIL(name##_failure.message, name##_failure.line)

// A platform function that cannot work in this install (a file the backend loads beside the
// library is missing or cannot be loaded) has given its empty answer: the primitive raises the
// backend's reason instead, after the platform call that found it out (which made it inside the
// blocking region, where it may take its time), with the primitive's texts released and before
// it makes any host value.
#define CHECK_INSTALLED(p)                                                                         \
    do {                                                                                           \
        if (const char *fault = vantorel_misc_install_fault(p##_rule.row))                         \
            FAIL(fault, not_loaded_failure.line);                                                  \
    } while (0)

// A backend whose platform runs windows on the process's main thread only keeps the dialogs to
// it (VANTOREL_MAIN_THREAD_DIALOGS, include/seam.h): elsewhere its dialog would wait for the main
// run loop, or be refused. Made after the argument tests, before any text is read.
#define CHECK_THREAD(p)                                                                            \
    do {                                                                                           \
        if (VANTOREL_MAIN_THREAD_DIALOGS && !vantorel_on_main_thread())                            \
            FAIL("dialogs run on the main thread", p##_rule.thread_line);                          \
    } while (0)

namespace {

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
    // A string read into the store: its bytes up to the first NUL, terminated, and what the host
    // string holds beyond what they say.
    struct host_text {
        const char *bytes; // the store's copy, or the string's own bytes where the host keeps them
        size_t length;     // bytes before the terminator
        bool whole;        // false when the host string goes on past an embedded NUL
        bool valid;        // the bytes are valid UTF-8
    };

    // Copies what the host may free at its next allocation before anything else can allocate.
    host_text read(value v) {
        host_bytes raw;
        val_bytes(v, &raw);
        const char *bytes = raw.bytes;
        if (raw.transient) {
            char *copy = vantorel_text_store_alloc(&store_, raw.length + 1);
            if (!copy)
                out_of_memory();
            memcpy(copy, raw.bytes, raw.length + 1);
            bytes = copy;
        }
        text_scan scan;
        vantorel_text_scan(bytes, raw.length, &scan);
        bool whole = raw.counted_in_units
                         ? raw.units >= 0 && scan.utf16_length == static_cast<size_t>(raw.units)
                         : !scan.cut;
        return {bytes, scan.length, whole, scan.valid != 0};
    }

    [[noreturn]] void out_of_memory() {
        release();
        RAISE(out_of_memory);
        abort(); // hx_fail does not return; a call must never go on without its texts
    }

    text_store store_;
};

// The stretch in which one platform function runs. One that may wait (a modal dialog, another
// process, the disk) runs inside the host's blocking region, so that its wait stops none of the
// host's other threads; one that returns at once spares the region's cost. A call of a service
// group runs under its group's lock, and a dialog in the dialogs' turn, taken inside the region
// so that a thread waiting for either stops no one either (a host's collector waits for none of
// them). Nothing in it touches a host value, and platform functions neither
// throw nor call the host.
//
// Written without a destructor, like everything in this file: frames without cleanups need no
// C++ runtime to unwind through, so the library loads without it.
constexpr vantorel_service_lock service_lock(Lock lock) {
    return lock == Lock::clipboard  ? vantorel_clipboard_lock
           : lock == Lock::registry ? vantorel_registry_lock
                                    : vantorel_browser_lock;
}

template <const CallRule &rule> void enter() {
    static_assert(rule.lock != Lock::dialog || rule.region == Region::blocking,
                  "a dialog waits its turn inside the blocking region");
    if constexpr (rule.region == Region::blocking)
        gc_enter_blocking();
    if constexpr (rule.lock == Lock::dialog)
        vantorel_dialog_turn_take();
    else if constexpr (rule.lock != Lock::none)
        vantorel_lock(service_lock(rule.lock));
}

template <const CallRule &rule> void leave() {
    if constexpr (rule.lock == Lock::dialog)
        vantorel_dialog_turn_give();
    else if constexpr (rule.lock != Lock::none)
        vantorel_unlock(service_lock(rule.lock));
    if constexpr (rule.region == Region::blocking)
        gc_exit_blocking();
}

template <const CallRule &rule, typename Result, typename... Parameters, typename... Arguments>
Result platform_call(Result (*function)(Parameters...), Arguments... arguments) {
    enter<rule>();
    if constexpr (std::is_void_v<Result>) {
        function(arguments...);
        leave<rule>();
    } else {
        Result result = function(arguments...);
        leave<rule>();
        return result;
    }
}

// Calls the platform function with the arguments as primitive p's row says:
// PLATFORM(p, function, arguments...).
#define PLATFORM(p, ...) platform_call<p##_rule>(__VA_ARGS__)

// The filter arrays of a filter object once their tests have passed, and how many of their
// elements are in use; count 0 when there are no filters.
struct FilterArrays {
    value descriptions;
    value extensions;
    int count;
};

FilterArrays check_filters(value filters, const FilterLines &lines);
void read_filters(dialog_filters *record, const FilterArrays &arrays, Texts &texts);
value host_string(char *heap_string);

} // namespace

// Calls the platform's set-up hook.
static value vantorel_init() {
    PLATFORM(vantorel_init, vantorel_misc_initialize);
    return alloc_null();
}

// Shows a message with one button; the answer is always host null.
static value dialogs_message_box(value title, value message, value flag) {
    CHECK(dialogs_message_box, title);
    CHECK(dialogs_message_box, message);
    CHECK(dialogs_message_box, flag);
    CHECK_THREAD(dialogs_message_box);
    Texts texts;
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    int flag_bit = val_bool(flag) & 1;
    PLATFORM(dialogs_message_box, vantorel_dialogs_message_box, title_text, message_text, flag_bit);
    texts.release();
    CHECK_INSTALLED(dialogs_message_box);
    return alloc_null();
}

// Asks an OK/Cancel question: host true when the user confirmed.
static value dialogs_dialog_box(value title, value message, value flag) {
    CHECK(dialogs_dialog_box, title);
    CHECK(dialogs_dialog_box, message);
    CHECK(dialogs_dialog_box, flag);
    CHECK_THREAD(dialogs_dialog_box);
    Texts texts;
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    int flag_bit = val_bool(flag) & 1;
    int confirmed = PLATFORM(dialogs_dialog_box, vantorel_dialogs_dialog_box, title_text,
                             message_text, flag_bit);
    texts.release();
    CHECK_INSTALLED(dialogs_dialog_box);
    return alloc_bool(confirmed != 0);
}

// Asks for a file name to save under: the chosen path, or host null. A filter object restricts
// the types; any other value for filters means no restriction. An initial folder that is not
// exactly what the caller gave is no folder: the dialog starts where it would by itself.
static value dialogs_save_file(value title, value message, value initial_folder, value filters) {
    dialog_filters record = {};
    CHECK(dialogs_save_file, title);
    CHECK(dialogs_save_file, message);
    CHECK(dialogs_save_file, initial_folder);
    FilterArrays arrays = check_filters(filters, dialogs_save_file_filters_lines);
    CHECK_THREAD(dialogs_save_file);
    Texts texts;
    read_filters(&record, arrays, texts);
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    const char *folder_text = texts.exact(initial_folder);
    if (!folder_text)
        folder_text = "";
    char *path = PLATFORM(dialogs_save_file, vantorel_dialogs_save_file, title_text, message_text,
                          folder_text, record.count ? &record : nullptr);
    texts.release();
    CHECK_INSTALLED(dialogs_save_file);
    return path ? host_string(path) : alloc_null();
}

// Asks for files to open: a host array of the chosen paths, element i from the platform's entry
// i, or host null when nothing was chosen (never an empty array).
static value dialogs_open_file(value title, value message, value filters) {
    dialog_filters record = {};
    CHECK(dialogs_open_file, title);
    CHECK(dialogs_open_file, message);
    FilterArrays arrays = check_filters(filters, dialogs_open_file_filters_lines);
    CHECK_THREAD(dialogs_open_file);
    Texts texts;
    read_filters(&record, arrays, texts);
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    dialog_paths chosen; // the platform sets count in every case, and paths when count is not 0
    PLATFORM(dialogs_open_file, vantorel_dialogs_open_file, title_text, message_text,
             record.count ? &record : nullptr, &chosen);
    texts.release();
    CHECK_INSTALLED(dialogs_open_file);
    value result = alloc_null();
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
    CHECK(dialogs_folder, title);
    CHECK(dialogs_folder, message);
    CHECK_THREAD(dialogs_folder);
    Texts texts;
    const char *title_text = texts.shown(title);
    const char *message_text = texts.shown(message);
    char *path = PLATFORM(dialogs_folder, vantorel_dialogs_folder, title_text, message_text);
    texts.release();
    CHECK_INSTALLED(dialogs_folder);
    return path ? host_string(path) : alloc_null();
}

// Puts text on the clipboard; the platform's status comes back as a host int, unchanged. Text
// that is not exactly what the caller gave leaves the clipboard as it was, with the status -1.
static value clipboard_set_text(value text) {
    CHECK(clipboard_set_text, text);
    Texts texts;
    const char *bytes = texts.exact(text);
    int status = bytes ? PLATFORM(clipboard_set_text, vantorel_clipboard_set_text, bytes) : -1;
    texts.release();
    CHECK_INSTALLED(clipboard_set_text);
    return alloc_int(status);
}

// The clipboard's text, or host null when it holds none (an empty text stays an empty string).
static value clipboard_get_text() {
    char *text = PLATFORM(clipboard_get_text, vantorel_clipboard_get_text);
    CHECK_INSTALLED(clipboard_get_text);
    return text ? host_string(text) : alloc_null();
}

// Empties the clipboard.
static value clipboard_clear() {
    PLATFORM(clipboard_clear, vantorel_clipboard_clear);
    CHECK_INSTALLED(clipboard_clear);
    return alloc_null();
}

// The state of a key, as the platform reports it, as a host int.
static value misc_get_key_state(value key_code) {
    CHECK(misc_get_key_state, key_code);
    int code = val_int(key_code);
    int state = PLATFORM(misc_get_key_state, vantorel_misc_get_key_state, code);
    CHECK_INSTALLED(misc_get_key_state);
    return alloc_int(state);
}

// Opens url in the user's browser: host true when the system took it. A url that is not exactly
// what the caller gave is not opened.
static value browser_launch(value url) {
    CHECK(browser_launch, url);
    Texts texts;
    const char *url_text = texts.exact(url);
    int launched = url_text ? PLATFORM(browser_launch, vantorel_url_open, url_text) : 0;
    texts.release();
    CHECK_INSTALLED(browser_launch);
    return alloc_bool(launched != 0);
}

// The folder for temporary files, or host null.
static value fileutils_get_temp_folder() {
    char *folder = PLATFORM(fileutils_get_temp_folder, vantorel_fileutils_get_temp_folder);
    CHECK_INSTALLED(fileutils_get_temp_folder);
    return folder ? host_string(folder) : alloc_null();
}

// The main screen's size as an object with the int fields w then h.
static value display_get_screen_size() {
    screen_size size;
    PLATFORM(display_get_screen_size, vantorel_display_get_screen_size, &size);
    CHECK_INSTALLED(display_get_screen_size);
    // Made after the platform call, as every host value: the call may wait in the host's
    // blocking region, where the host collects what it does not see on this thread's stack.
    value result = alloc_empty_object();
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
    CHECK(registry_set_value, root_key);
    CHECK(registry_set_value, sub_key);
    CHECK(registry_set_value, value_name);
    CHECK(registry_set_value, data);
    int root = val_int(root_key);
    Texts texts;
    const char *sub_key_text = texts.exact(sub_key);
    const char *name_text = texts.exact(value_name);
    const char *data_text = texts.exact(data);
    int stored = sub_key_text && name_text && data_text &&
                 PLATFORM(registry_set_value, vantorel_registry_set_value, root, sub_key_text,
                          name_text, data_text);
    texts.release();
    CHECK_INSTALLED(registry_set_value);
    if (!stored)
        RAISE(not_stored);
    return alloc_null();
}

// The value stored at the address, or host null when there is none.
static value registry_get_value(value root_key, value sub_key, value value_name) {
    CHECK(registry_get_value, root_key);
    CHECK(registry_get_value, sub_key);
    CHECK(registry_get_value, value_name);
    int root = val_int(root_key);
    Texts texts;
    const char *sub_key_text = texts.exact(sub_key);
    const char *name_text = texts.exact(value_name);
    char *data = nullptr;
    if (sub_key_text && name_text)
        data = PLATFORM(registry_get_value, vantorel_registry_get_value, root, sub_key_text,
                        name_text);
    texts.release();
    CHECK_INSTALLED(registry_get_value);
    return data ? host_string(data) : alloc_null();
}

// Deletes a key; a deletion that did not happen raises "setting not stored", as a failed store.
static value registry_delete_key(value root_key, value sub_key) {
    CHECK(registry_delete_key, root_key);
    CHECK(registry_delete_key, sub_key);
    int root = val_int(root_key);
    Texts texts;
    const char *sub_key_text = texts.exact(sub_key);
    int deleted = !sub_key_text ||
                  PLATFORM(registry_delete_key, vantorel_registry_delete_key, root, sub_key_text);
    texts.release();
    CHECK_INSTALLED(registry_delete_key);
    if (!deleted)
        RAISE(not_deleted);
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
FilterArrays check_filters(value filters, const FilterLines &lines) {
    FilterArrays arrays = {nullptr, nullptr, 0};
    if (!val_is_object(filters))
        return arrays;
    value count = val_field(filters, val_id("count"));
    value descriptions = val_field(filters, val_id("descriptions"));
    value extensions = val_field(filters, val_id("extensions"));
    CHECK_TYPE(int, count, lines.count);
    CHECK_TYPE(array, descriptions, lines.descriptions);
    CHECK_TYPE(array, extensions, lines.extensions);
    int wanted = val_int(count);
    int available = val_array_size(descriptions);
    if (val_array_size(extensions) < available)
        available = val_array_size(extensions);
    int n = wanted < available ? wanted : available;
    if (n <= 0)
        return arrays;
    for (int i = n - 1; i >= 0; i--) {
        CHECK_TYPE(string, val_array_i(descriptions, i), lines.descriptions);
        CHECK_TYPE(string, val_array_i(extensions, i), lines.extensions);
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
#define GETTER(name, arity, lock, region, thread_line, result)                                     \
    extern "C" __attribute__((visibility("default"))) void *name##__##arity() {                    \
        return reinterpret_cast<void *>(name);                                                     \
    }
VANTOREL_PRIMITIVES(GETTER)
#undef GETTER

// The natives through which HashLink finds each primitive (hashlink.h): <name>, of Dynamic
// arguments and answer, and <name>_typed, of the types its rows give, each with its signature as
// the table spells it (primitives.h).
VANTOREL_HASHLINK_NATIVES(VANTOREL_HASHLINK_NATIVES_OF)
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
