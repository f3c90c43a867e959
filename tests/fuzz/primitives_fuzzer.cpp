// Drives every primitive through the stand-in hxcpp host, in its collecting mode, with host values
// decoded from the fuzzer's bytes, against the scripted platform, and checks each call against
// what its arguments imply: either the first failing argument test, with its message and line,
// and nothing reaching the platform; or, for a dialog off the main thread on a backend that keeps
// the dialogs to it, the failure that says so and nothing reaching the platform (elsewhere a
// dialog on a worker is checked as on the main thread); or what each text argument's rule makes of
// its bytes (a shown text cut at a NUL and repaired, an initial folder that is not exactly the
// caller's dropped, a filter whose pattern is not left out, any other such text doing nothing,
// which gives the primitive's own answer or "setting not stored", and so does a URL of a scheme the
// library does not hand on); or exactly one platform call with those arguments, and the result that
// the scripted answers imply ("setting not stored" for a store the platform did not make). Any
// difference aborts with both sides printed.
//
// Input layout (every byte string decodes; reads past the end give 0):
//   answers   one mask byte, then the scripted answers it selects (see decode_answers)
//   calls     up to 16 times: a primitive index byte (its bits 4 to 6 all set: the call is made
//             on a thread of its own), then one host value per argument
// Host values (decode_value): null, bools, ints, floats, short and very long strings of any bytes
// (embedded NULs, invalid UTF-8), arrays of mixed elements, objects, class instances and enum
// values with fields, functions. Filter arguments usually decode as filter-like objects whose
// count is anything (negative, zero, huge, past the arrays, not an int) and whose arrays are of any
// length and mix strings with other values (decode_filters).
#include "primitives.h"
#include "standin.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using standin::value;

namespace {

// The fuzzer's bytes, read front to back.
class Bytes {
  public:
    Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool empty() const { return size_ == 0; }
    unsigned byte() {
        if (!size_)
            return 0;
        size_--;
        return *data_++;
    }
    unsigned short16() { return byte() << 8 | byte(); }
    int word() {
        uint32_t w = 0;
        for (int i = 0; i < 4; i++)
            w = w << 8 | byte();
        return static_cast<int>(w);
    }
    std::string text(size_t n) {
        n = n < size_ ? n : size_;
        std::string s(reinterpret_cast<const char *>(data_), n);
        data_ += n;
        size_ -= n;
        return s;
    }

  private:
    const uint8_t *data_;
    size_t size_;
};

// --- host values ---------------------------------------------------------------------------

// Past 65535 bytes, so that a 16-bit length anywhere would show.
const size_t long_text_limit = 70000;

value decode_value(Bytes &in, int depth);

std::string decode_long_text(Bytes &in) {
    std::string chunk = in.text(in.byte() % 8 + 1);
    size_t repeats = size_t(1) << (in.byte() % 17); // lengths spread from a few bytes to the cap
    std::string s;
    while (repeats-- && s.size() < long_text_limit)
        s += chunk;
    return s;
}

value decode_object(Bytes &in, int depth, standin::Type type) {
    std::vector<std::pair<std::string, value>> fields;
    static const char *const names[] = {"count", "descriptions", "extensions", "w", "__s", ""};
    for (unsigned n = in.byte() % 5; n > 0; n--) {
        unsigned pick = in.byte() % 7;
        std::string name = pick < 6 ? names[pick] : in.text(in.byte() % 8);
        fields.emplace_back(name, decode_value(in, depth + 1));
    }
    value v = standin::object(fields);
    v->type = type;
    return v;
}

value decode_value(Bytes &in, int depth) {
    switch (in.byte() % 12) {
    case 0:
        return standin::null();
    case 1:
        return standin::boolean(in.byte() & 1);
    case 2:
        return standin::integer(in.word());
    case 3:
        return standin::integer(static_cast<int>(in.byte() % 7) - 3);
    case 4: {
        // Integral floats in -1..255 become ints, as hxcpp stores them; others stay floats.
        static const double floats[] = {3.0, 0.5, -1.0, 255.0, 256.0, -2.0, 1e300};
        unsigned pick = in.byte() % 8;
        return standin::number(pick < 7 ? floats[pick] : in.word() / 16.0);
    }
    case 5:
        return standin::string(in.text(in.byte() % 40));
    case 6:
        return standin::string(decode_long_text(in));
    case 7: {
        std::vector<value> elements;
        if (depth < 3)
            for (unsigned n = in.byte() % 6; n > 0; n--)
                elements.push_back(decode_value(in, depth + 1));
        return standin::array(elements);
    }
    case 8:
        return decode_object(in, depth < 3 ? depth : 3, standin::type_object);
    case 9:
        return decode_object(in, depth < 3 ? depth : 3, standin::type_class);
    case 10:
        return decode_object(in, depth < 3 ? depth : 3, standin::type_enum);
    default:
        return standin::function();
    }
}

value decode_count(Bytes &in) {
    switch (in.byte() % 8) {
    case 0:
        return standin::integer(0);
    case 1:
        return standin::integer(-1 - static_cast<int>(in.byte()));
    case 2:
        return standin::integer(INT_MIN);
    case 3:
        return standin::integer(INT_MAX);
    case 4:
        return standin::integer(static_cast<int>(in.byte() % 12));
    case 5:
        return standin::integer(in.word());
    case 6:
        return standin::integer(1 << 30);
    default:
        return decode_value(in, 1);
    }
}

// A filter array: mostly strings, sometimes other values, sometimes long, sometimes no array.
value decode_filter_array(Bytes &in) {
    unsigned kind = in.byte() % 8;
    if (kind == 7)
        return decode_value(in, 1);
    std::vector<value> elements;
    if (kind == 6) {
        value shared = standin::string(in.text(in.byte() % 8));
        elements.assign(size_t(1) << (in.byte() % 11), shared); // up to 1024 elements
    } else {
        for (unsigned n = in.byte() % 10; n > 0; n--)
            elements.push_back(in.byte() % 8 < 7 ? standin::string(in.text(in.byte() % 24))
                                                 : decode_value(in, 2));
    }
    return standin::array(elements);
}

value decode_filters(Bytes &in) {
    unsigned kind = in.byte();
    if (kind % 4 == 3)
        return decode_value(in, 0);
    unsigned mask = in.byte();
    std::vector<std::pair<std::string, value>> fields;
    if (mask & 8)
        fields.emplace_back("label", decode_value(in, 1));
    if (mask & 1)
        fields.emplace_back("count", decode_count(in));
    if (mask & 2)
        fields.emplace_back("descriptions", decode_filter_array(in));
    if (mask & 4)
        fields.emplace_back("extensions", decode_filter_array(in));
    if (mask & 16)
        fields.emplace_back("count", decode_count(in)); // a second field of the same name
    value v = standin::object(fields);
    static const standin::Type types[] = {standin::type_object, standin::type_object,
                                          standin::type_class, standin::type_enum};
    v->type = types[(mask >> 5) & 3];
    return v;
}

// --- the scripted answers -------------------------------------------------------------------

// The oracle's byte loops are no input structure worth the fuzzer's attention, and tracing their
// comparisons would cost more than all the rest.
#define NOT_TRACED __attribute__((no_sanitize("coverage")))

// A heap string holds the bytes up to its first NUL.
std::string c_text(const std::string &bytes) {
    return std::string(bytes.c_str());
}

typedef std::optional<std::string> Text; // nullopt: null

const char *const text_functions[] = {"dialogs_save_file", "dialogs_folder", "clipboard_get_text",
                                      "fileutils_get_temp_folder", "registry_get_value"};
const char *const int_functions[] = {"dialogs_dialog_box", "clipboard_set_text",
                                     "misc_get_key_state", "browser_launch"};

// A text a shown argument gives the platform: its bytes up to a NUL, each byte outside valid
// UTF-8 as its Latin-1 character.
std::string shown_text(const std::string &bytes) {
    return standin::latin1_repaired(c_text(bytes));
}

// A text that must be all the caller gave: null when it holds a NUL or is not valid UTF-8.
Text exact_text(const std::string &bytes) {
    if (bytes.find('\0') != std::string::npos || !utf::valid(bytes))
        return std::nullopt;
    return bytes;
}

// What the scripted platform answers for this input, and the file lines that script it.
struct Answers {
    std::map<std::string, Text> texts;
    std::map<std::string, int> ints;
    int width = 0, height = 0;
    std::vector<Text> paths;
    int stored = 1;   // registry_set_value's answer: stored unless scripted otherwise
    std::string file; // the answer lines

    Text text(const std::string &name) const {
        auto found = texts.find(name);
        return found == texts.end() ? std::nullopt : found->second;
    }
    int integer(const std::string &name) const {
        auto found = ints.find(name);
        return found == ints.end() ? 0 : found->second;
    }
};

Answers decode_answers(Bytes &in) {
    Answers a;
    std::ostringstream file;
    unsigned mask = in.byte();
    if (mask & 1)
        for (const char *name : text_functions) {
            unsigned pick = in.byte() % 4;
            if (pick == 1) {
                file << name << " null\n";
            } else if (pick >= 2) {
                std::string bytes = pick == 2 ? "" : in.text(in.byte() % 16);
                file << name << " " << standin::logged(bytes) << "\n";
                a.texts[name] = c_text(bytes);
            }
        }
    if (mask & 2)
        for (const char *name : int_functions) {
            unsigned pick = in.byte() % 3;
            if (pick) {
                a.ints[name] = pick == 1 ? static_cast<int>(in.byte()) - 128 : in.word();
                file << name << " " << a.ints[name] << "\n";
            }
        }
    if (mask & 4) {
        a.width = in.word();
        a.height = in.word();
        file << "display_get_screen_size " << a.width << " " << a.height << "\n";
    }
    if (mask & 8) {
        unsigned pick = in.byte();
        if (pick == 255) {
            // Entries not given are generated by the platform.
            a.paths.resize(600);
            for (size_t i = 0; i < a.paths.size(); i++)
                a.paths[i] = "/scripted/" + std::to_string(i);
            file << "dialogs_open_file 600\n";
        } else {
            file << "dialogs_open_file " << pick % 6;
            for (unsigned i = 0; i < pick % 6; i++) {
                unsigned entry = in.byte() % 3;
                std::string bytes = entry == 1 ? in.text(in.byte() % 16) : "";
                a.paths.push_back(entry == 0 ? Text() : Text(c_text(bytes)));
                file << " " << (entry == 0 ? "null" : standin::logged(bytes));
            }
            file << "\n";
        }
    }
    if (mask & 16) {
        unsigned pick = in.byte() % 3;
        a.stored = pick == 0 ? 0 : pick == 1 ? 1 : in.word();
        file << "registry_set_value " << a.stored << "\n";
    }
    a.file = file.str();
    return a;
}

// --- what each primitive must do ------------------------------------------------------------

// String arguments by their rule: a shown text, an initial folder, a text that must be exact.
enum Arg { shown_arg, folder_arg, exact_arg, int_arg, bool_arg, filters_arg };

struct Primitive {
    const char *name;
    const char *platform; // the platform function it calls, as the scripted log names it
    std::vector<Arg> args;
    std::vector<int> lines; // of each argument's test; for filters: count, descriptions, extensions
    int thread_line;        // a dialog's: of its main-thread failure; 0 for the others
    const char *refused;    // the result when an exact text is refused, "fail" for a failure
};

#define FAILURE(name, message, line) [[maybe_unused]] const int name##_line = line;
VANTOREL_FAILURES(FAILURE)
#undef FAILURE

// A URL as the browser is handed it: each byte that cannot stand in a URL (controls, space, DEL,
// the quote, < > \ ^ ` { | }) as %XX, every other byte as it is.
std::string url_as_sent(const std::string &url) {
    std::string sent;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f ||
            std::string("\"<>\\^`{|}").find(char(c)) != std::string::npos) {
            static const char hex[] = "0123456789ABCDEF";
            sent += '%';
            sent += hex[c >> 4];
            sent += hex[c & 15];
        } else {
            sent += char(c);
        }
    }
    return sent;
}

// Whether the library hands a URL on: its scheme is http, https, mailto or file, in any case,
// followed by its ":". Any other URL, or text that is no URL, is refused as a broken text is.
bool scheme_handed_on(const std::string &url) {
    for (std::string scheme : {"http", "https", "mailto", "file"}) {
        if (url.size() <= scheme.size() || url[scheme.size()] != ':')
            continue;
        bool same = true;
        for (size_t i = 0; i < scheme.size(); i++)
            same = same && std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
        if (same)
            return true;
    }
    return false;
}

// What a refused exact text makes of each primitive that has one: the result, or "fail" for the
// failure "setting not stored".
const char *refused_result(const std::string &name) {
    if (name == "clipboard_set_text")
        return "-1";
    if (name == "browser_launch")
        return "false";
    if (name == "registry_set_value")
        return "fail";
    if (name == "registry_get_value" || name == "registry_delete_key")
        return "null";
    return nullptr;
}

// Every primitive of the table, with its arguments' rules and lines.
std::set<std::string> platform_names; // the platform functions' names, kept for the table
std::vector<Primitive> table_primitives() {
    std::vector<Primitive> all;
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    all.push_back({#name, #name, {}, {}, thread_line, refused_result(#name)});
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    auto add = [&](const char *name, Arg arg, std::vector<int> lines) {
        for (auto &p : all)
            if (std::string(p.name) == name) {
                p.args.push_back(arg);
                p.lines.insert(p.lines.end(), lines.begin(), lines.end());
            }
    };
#define ARGUMENT(primitive, position, name, kind, line) add(#primitive, kind##_arg, {line});
#define FILTERS(primitive, position, name, count_line, descriptions_line, extensions_line)         \
    add(#primitive, filters_arg, {count_line, descriptions_line, extensions_line});
    VANTOREL_ARGUMENTS(ARGUMENT, FILTERS)
#undef ARGUMENT
#undef FILTERS
    for (auto &p : all)
        p.platform = platform_names.insert(standin::platform_function(p.name)).first->c_str();
    return all;
}

const std::vector<Primitive> primitives = table_primitives();

bool is(value v, standin::Type type) {
    return v && v->type == type;
}
bool is_objectlike(value v) {
    return is(v, standin::type_object) || is(v, standin::type_class) || is(v, standin::type_enum);
}

// What a call must give: a failure, or one platform call with these arguments, or (for a refused
// text) a result without the platform.
struct Expected {
    bool fails = false;
    std::string message;
    int line = 0;
    bool calls_platform = true;
    std::optional<std::string> result; // set when the answers do not decide it
    std::string platform_call;
    // The filter arrays and how many of their elements may be read (the count held to them).
    value descriptions = nullptr, extensions = nullptr;
    long readable = 0;
};

Expected failing(const char *message, int line) {
    Expected e;
    e.fails = true;
    e.message = message;
    e.line = line;
    e.calls_platform = false;
    return e;
}

// The filter record the platform must see, as the scripted log writes it, or the failure that
// reading the filter argument must raise. Elements of the arrays are read only below the count,
// which is held to the shorter array; they are tested from the last index down, descriptions
// before extensions at each index. A description is a shown text; a filter whose pattern is not
// exact is left out, and with none left there is no record.
Expected expect_filters(value filters, const int *lines) {
    Expected e;
    if (!is_objectlike(filters)) {
        e.platform_call = " null";
        return e;
    }
    value count = standin::field(filters, "count");
    value descriptions = standin::field(filters, "descriptions");
    value extensions = standin::field(filters, "extensions");
    if (!is(count, standin::type_int))
        return failing("type not int", lines[0]);
    if (!is(descriptions, standin::type_array))
        return failing("type not array", lines[1]);
    if (!is(extensions, standin::type_array))
        return failing("type not array", lines[2]);
    long n = count->int_value;
    n = std::min<long>(n, static_cast<long>(descriptions->elements.size()));
    n = std::min<long>(n, static_cast<long>(extensions->elements.size()));
    e.descriptions = descriptions;
    e.extensions = extensions;
    e.readable = n;
    if (n <= 0) {
        e.platform_call = " null";
        return e;
    }
    for (long i = n - 1; i >= 0; i--) {
        Expected failure;
        if (!is(descriptions->elements[i], standin::type_string))
            failure = failing("type not string", lines[1]);
        else if (!is(extensions->elements[i], standin::type_string))
            failure = failing("type not string", lines[2]);
        if (failure.fails) {
            failure.descriptions = descriptions;
            failure.extensions = extensions;
            failure.readable = n;
            return failure;
        }
    }
    std::string record;
    int kept = 0;
    for (long i = 0; i < n; i++) {
        Text pattern = exact_text(extensions->elements[i]->bytes);
        if (!pattern)
            continue;
        record += " " + standin::logged(shown_text(descriptions->elements[i]->bytes)) + ":" +
                  standin::logged(*pattern);
        kept++;
    }
    e.platform_call = kept ? " {" + std::to_string(kept) + record + "}" : " null";
    return e;
}

Expected expect(const Primitive &p, const std::vector<value> &args, bool on_worker) {
    // The plain arguments first, in order; the filter argument is never reported itself.
    for (size_t i = 0; i < args.size(); i++) {
        value v = args[i];
        switch (p.args[i]) {
        case shown_arg:
        case folder_arg:
        case exact_arg:
            if (!is(v, standin::type_string))
                return failing("type not string", p.lines[i]);
            break;
        case int_arg:
            if (!is(v, standin::type_int))
                return failing("type not int", p.lines[i]);
            break;
        case bool_arg:
            if (!is(v, standin::type_bool))
                return failing("type not bool", p.lines[i]);
            break;
        case filters_arg:
            break;
        }
    }
    Expected e;
    bool refused = false;
    e.platform_call = p.platform;
    for (size_t i = 0; i < args.size(); i++) {
        value v = args[i];
        switch (p.args[i]) {
        case shown_arg:
            e.platform_call += " " + standin::logged(shown_text(v->bytes));
            break;
        case folder_arg:
            e.platform_call += " " + standin::logged(exact_text(v->bytes).value_or(""));
            break;
        case exact_arg: {
            Text text = exact_text(v->bytes);
            bool url = p.name == std::string("browser_launch");
            refused = refused || !text || (url && !scheme_handed_on(*text));
            std::string sent = text.value_or("");
            e.platform_call += " " + standin::logged(url ? url_as_sent(sent) : sent);
            break;
        }
        case int_arg:
            e.platform_call += " " + std::to_string(v->int_value);
            break;
        case bool_arg:
            e.platform_call += v->bool_value ? " 1" : " 0";
            break;
        case filters_arg: {
            Expected filters = expect_filters(v, &p.lines[i]);
            if (filters.fails)
                return filters;
            e.platform_call += filters.platform_call;
            e.descriptions = filters.descriptions;
            e.extensions = filters.extensions;
            e.readable = filters.readable;
            break;
        }
        }
    }
    // After every test: a dialog off the main thread, where the backend keeps the dialogs to it,
    // fails before any text is read.
    if (VANTOREL_MAIN_THREAD_DIALOGS && p.thread_line && on_worker) {
        Expected off = failing("dialogs run on the main thread", p.thread_line);
        off.descriptions = e.descriptions;
        off.extensions = e.extensions;
        off.readable = e.readable;
        return off;
    }
    if (refused) {
        e.calls_platform = false;
        if (std::string(p.refused) == "fail") {
            e.fails = true;
            e.message = "setting not stored";
            e.line = not_stored_line;
        } else {
            e.result = p.refused;
        }
    }
    return e;
}

// --- checking results -----------------------------------------------------------------------

NOT_TRACED std::string describe(value v) {
    if (!v)
        return "null";
    switch (v->type) {
    case standin::type_bool:
        return v->bool_value ? "true" : "false";
    case standin::type_int:
        return std::to_string(v->int_value);
    case standin::type_string:
        return standin::logged(v->bytes);
    case standin::type_array: {
        std::string s = "[";
        for (value e : v->elements)
            s += (s.size() > 1 ? "," : "") + describe(e);
        return s + "]";
    }
    case standin::type_object: {
        std::string s = "{";
        for (auto &name : standin::field_names(v))
            s += (s.size() > 1 ? "," : "") + name + ":" + describe(standin::field(v, name));
        return s + "}";
    }
    default:
        return "<value of type " + std::to_string(v->type) + ">";
    }
}

value make_text(const Text &t) {
    return t ? standin::string(*t) : standin::null();
}

// The result the scripted answers imply, described as describe() writes it.
std::string expected_result(const std::string &name, const Answers &a) {
    for (const char *f : text_functions)
        if (name == f)
            return describe(make_text(a.text(name)));
    if (name == "dialogs_dialog_box" || name == "browser_launch")
        return a.integer(name) ? "true" : "false";
    if (name == "clipboard_set_text" || name == "misc_get_key_state")
        return std::to_string(a.integer(name));
    if (name == "display_get_screen_size")
        return "{w:" + std::to_string(a.width) + ",h:" + std::to_string(a.height) + "}";
    if (name == "registry_set_value")
        return "null";
    if (name == "dialogs_open_file") {
        if (a.paths.empty())
            return "null";
        std::vector<value> elements;
        for (auto &p : a.paths)
            elements.push_back(make_text(p));
        return describe(standin::array(elements));
    }
    return "null";
}

// --- the target -----------------------------------------------------------------------------

std::string folder;
const standin::Library *library;

// The scripted answers of the current input, held in the environment rather than in a file that
// the platform would read at every call. putenv keeps the very buffer it is given: a new one is
// put before the old one goes, and the last one stays for the life of the process.
void set_answers(const std::string &lines) {
    static std::string *current = new std::string;
    std::string next = "VANTOREL_SCRIPTED_ANSWER_TEXT=" + lines;
    putenv(&next[0]);
    current->swap(next);
}

std::string log_path() {
    return folder + "/log";
}

NOT_TRACED std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

[[noreturn]] void mismatch(const Primitive &p, const std::vector<value> &args, const char *what,
                           const std::string &expected, const std::string &actual) {
    fprintf(stderr, "\n%s(", p.name);
    for (size_t i = 0; i < args.size(); i++) {
        std::string d = describe(args[i]);
        if (d.size() > 300)
            d = d.substr(0, 300) + "...";
        fprintf(stderr, "%s%s", i ? ", " : "", d.c_str());
    }
    fprintf(stderr, "): %s\n  expected: %s\n  actual:   %s\n", what, expected.c_str(),
            actual.c_str());
    abort();
}

void check_call(const Primitive &p, const std::vector<value> &args, const Answers &answers,
                bool on_worker) {
    Expected expected = expect(p, args, on_worker);
    // A store made the platform did not make raises once the platform has answered.
    if (!expected.fails && expected.calls_platform && std::string(p.name) == "registry_set_value" &&
        answers.stored == 0) {
        expected.fails = true;
        expected.message = "setting not stored";
        expected.line = not_stored_line;
    }
    unlink(log_path().c_str());
    value result = nullptr;
    std::optional<standin::Failure> failure;
    auto call = [&] {
        try {
            switch (args.size()) {
            case 0:
                result = library->call(p.name);
                break;
            case 1:
                result = library->call(p.name, args[0]);
                break;
            case 2:
                result = library->call(p.name, args[0], args[1]);
                break;
            case 3:
                result = library->call(p.name, args[0], args[1], args[2]);
                break;
            default:
                result = library->call(p.name, args[0], args[1], args[2], args[3]);
                break;
            }
        } catch (const standin::Failure &f) {
            failure = f;
        }
    };
    if (on_worker) {
        std::thread worker(call);
        worker.join();
    } else {
        call();
    }
    std::string calls = read_file(log_path());
    if (standin::misuse_count())
        mismatch(p, args, "the library misused the host", "no misuse", standin::misuse_log());

    for (auto &read : standin::array_reads()) {
        bool filter_array =
            read.first == expected.descriptions || read.first == expected.extensions;
        if (!filter_array || read.second < 0 || read.second >= expected.readable)
            mismatch(p, args, "array element read",
                     "only filter elements below " + std::to_string(expected.readable),
                     "index " + std::to_string(read.second) +
                         (filter_array ? " of a filter array" : " of another array"));
    }

    std::string expected_failure =
        expected.fails ? expected.message + " ./src/api:" + std::to_string(expected.line) : "none";
    std::string actual_failure =
        failure ? failure->message + " " + failure->source + ":" + std::to_string(failure->line)
                : "none";
    if (expected_failure != actual_failure)
        mismatch(p, args, "failure report", expected_failure, actual_failure);
    std::string expected_calls = expected.calls_platform ? expected.platform_call + "\n" : "";
    if (calls != expected_calls)
        mismatch(p, args, "what reached the platform", expected_calls, calls);
    if (!failure) {
        std::string wanted = expected.result.value_or(expected_result(p.name, answers));
        std::string got = describe(result);
        if (wanted != got)
            mismatch(p, args, "result", wanted, got);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantorel-fuzz-XXXXXX";
    if (!mkdtemp(&pattern[0])) {
        perror("mkdtemp");
        exit(1);
    }
    folder = pattern;
    unsetenv("VANTOREL_SCRIPTED_ANSWERS");
    setenv("VANTOREL_SCRIPTED_LOG", log_path().c_str(), 1);
    standin::set_collecting(true);
    library = new standin::Library(VANTOREL_NDLL);
    atexit([] {
        unlink(log_path().c_str());
        rmdir(folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Bytes in(data, size);
    Answers answers = decode_answers(in);
    set_answers(answers.file);
    for (int calls = 0; calls < 16 && !in.empty(); calls++) {
        unsigned pick = in.byte();
        const Primitive &p = primitives[pick % primitives.size()];
        bool on_worker = (pick & 0x70) == 0x70;
        std::vector<value> args;
        for (Arg kind : p.args)
            args.push_back(kind == filters_arg ? decode_filters(in) : decode_value(in, 0));
        check_call(p, args, answers, on_worker);
        standin::collect(); // also forgets the array reads and misuses of this call
    }
    return 0;
}
