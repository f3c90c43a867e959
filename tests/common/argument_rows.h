// The table's argument tests as the stand-in hosts' check suites run them: each primitive's
// arguments by kind (the host type each is tested for), in argument order, and every test with
// its message and line, a filter object's three fields as three rows.
#ifndef VANTOREL_TEST_ARGUMENT_ROWS_H
#define VANTOREL_TEST_ARGUMENT_ROWS_H

#include "primitives.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace argument_rows {

enum class Kind { string, integer, boolean, filters };

const Kind kind_shown = Kind::string, kind_folder = Kind::string, kind_exact = Kind::string,
           kind_int = Kind::integer, kind_bool = Kind::boolean;

// Each primitive with arguments, and their kinds in argument order.
inline std::map<std::string, std::vector<Kind>> table_kinds() {
    std::map<std::string, std::vector<Kind>> all;
#define ARGUMENT(primitive, position, name, kind, line) all[#primitive].push_back(kind_##kind);
#define FILTERS(primitive, position, name, count_line, descriptions_line, extensions_line)         \
    all[#primitive].push_back(Kind::filters);
    VANTOREL_ARGUMENTS(ARGUMENT, FILTERS)
#undef ARGUMENT
#undef FILTERS
    return all;
}

// One row of the argument tests: a primitive, the argument tested, its message and line.
struct Check {
    const char *primitive;
    int position;      // 0-based
    const char *field; // the field of the filter object tested, or null for a plain argument
    const char *message;
    int line;
};

inline std::ostream &operator<<(std::ostream &out, const Check &c) {
    return out << c.primitive << " argument " << c.position + 1 << (c.field ? " field " : "")
               << (c.field ? c.field : "") << " line " << c.line;
}

inline const char *message_for(Kind kind) {
    return kind == Kind::string    ? "type not string"
           : kind == Kind::integer ? "type not int"
                                   : "type not bool";
}

// Every argument test of the table.
inline std::vector<Check> table_checks() {
    std::vector<Check> all;
#define ARGUMENT(primitive, position, name, kind, line)                                            \
    all.push_back({#primitive, position, nullptr, message_for(kind_##kind), line});
#define FILTERS(primitive, position, name, count_line, descriptions_line, extensions_line)         \
    all.push_back({#primitive, position, "count", "type not int", count_line});                    \
    all.push_back({#primitive, position, "descriptions", "type not array", descriptions_line});    \
    all.push_back({#primitive, position, "extensions", "type not array", extensions_line});
    VANTOREL_ARGUMENTS(ARGUMENT, FILTERS)
#undef ARGUMENT
#undef FILTERS
    return all;
}

} // namespace argument_rows

#endif
