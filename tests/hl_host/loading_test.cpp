// The hdll as hl's module loader finds its natives: an hlp_ entry for each, whose signature is
// the one the program's declaration of it requires, and a load that hl refuses when the two
// differ.
#include "fixture.h"
#include "primitives.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

using namespace hl_standin;

namespace {

// The natives the Haxe side declares (HashLink.hx), each with its parameter and result types as
// written there: what a program compiled with the package asks hl to find.
struct Declared {
    std::string name;
    std::vector<std::string> parameters;
    std::string result;
};
std::vector<Declared> declared_natives() {
    std::ifstream file(VANTOREL_HASHLINK_HX);
    std::stringstream content;
    content << file.rdbuf();
    std::string haxe = content.str();
    std::regex declaration("@:hlNative\\(\"vantorel\", \"(\\w+)\"\\)\\s*static function \\w+"
                           "\\(([^)]*)\\):([\\w<>]+)");
    std::regex parameter(":\\s*([\\w<>]+)");
    std::vector<Declared> natives;
    for (std::sregex_iterator m(haxe.begin(), haxe.end(), declaration), end; m != end; ++m) {
        Declared d{(*m)[1], {}, (*m)[3]};
        std::string parameters = (*m)[2];
        for (std::sregex_iterator p(parameters.begin(), parameters.end(), parameter), pend;
             p != pend; ++p)
            d.parameters.push_back((*p)[1]);
        natives.push_back(d);
    }
    return natives;
}

TEST_F(ScriptedTest, EveryNativeHasAnEntryWithItsDeclaredSignature) {
    // The Haxe side declares every primitive of the table in both forms, and hashlink_init; the
    // Dynamic form takes Dynamics only, so that the library tests every argument.
    auto natives = declared_natives();
    std::vector<std::pair<std::string, int>> names, table = {{"hashlink_init", 2}};
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    table.emplace_back(#name, arity);                                                              \
    table.emplace_back(#name "_typed", arity);
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    for (auto &n : natives)
        names.emplace_back(n.name, static_cast<int>(n.parameters.size()));
    std::sort(names.begin(), names.end());
    std::sort(table.begin(), table.end());
    EXPECT_EQ(names, table);
    for (auto &n : natives) {
        SCOPED_TRACE(n.name);
        std::string required = declared_signature(n.parameters, n.result);
        ASSERT_NE(required, "") << "a type hl spells otherwise";
        bool typed = n.name.size() > 6 && n.name.compare(n.name.size() - 6, 6, "_typed") == 0;
        if (!typed) {
            EXPECT_EQ(required, dynamic_signature(static_cast<int>(n.parameters.size())));
        }
        std::string signature;
        EXPECT_NE(library().entry(n.name, &signature), nullptr);
        EXPECT_EQ(signature, required);
        EXPECT_NO_THROW(library().native(n.name, required));
    }
}

// The signatures the table writes for each primitive's two natives (primitives.h) are its
// argument kinds and result as hl spells them, and are what the hdll's entries write.
TEST_F(ScriptedTest, SignaturesSpellTheTablesKinds) {
    // The Haxe type of each kind of argument and of each result.
    const std::map<std::string, std::string> argument_types = {
        {"shown", "String"}, {"folder", "String"}, {"exact", "String"},
        {"int", "Int"},      {"bool", "Bool"},     {"filters", "Dynamic"}};
    const std::map<std::string, std::string> result_types = {{"none", "Void"},
                                                             {"bool", "Bool"},
                                                             {"int", "Int"},
                                                             {"string", "String"},
                                                             {"value", "Dynamic"}};
    std::map<std::string, std::vector<std::string>> parameters;
    std::map<std::string, std::string> results;
#define ARGUMENT(primitive, position, name, kind, line)                                            \
    parameters[#primitive].push_back(argument_types.at(#kind));
#define FILTERS(primitive, position, name, count_line, descriptions_line, extensions_line)         \
    parameters[#primitive].push_back(argument_types.at("filters"));
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    results[#name] = result_types.at(#result);
    VANTOREL_ARGUMENTS(ARGUMENT, FILTERS)
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef ARGUMENT
#undef FILTERS
#undef PRIMITIVE
    struct Natives {
        std::string name, signature, typed_signature;
    };
    std::vector<Natives> natives;
#define NATIVES(name, signature, typed_signature, type, result, parameter_list, arguments)         \
    natives.push_back({#name, signature, typed_signature});
    VANTOREL_HASHLINK_NATIVES(NATIVES)
#undef NATIVES
    EXPECT_EQ(natives.size(), results.size());
    for (auto &n : natives) {
        SCOPED_TRACE(n.name);
        auto &types = parameters[n.name];
        EXPECT_EQ(n.signature, dynamic_signature(static_cast<int>(types.size())));
        EXPECT_EQ(n.typed_signature, declared_signature(types, results.at(n.name)));
        std::string written;
        EXPECT_NE(library().entry(n.name, &written), nullptr);
        EXPECT_EQ(written, n.signature);
        EXPECT_NE(library().entry(n.name + "_typed", &written), nullptr);
        EXPECT_EQ(written, n.typed_signature);
    }
}

// What hl says when a program declares a native otherwise, or one the hdll does not have; and
// the hxcpp and Neko entry points are no natives.
TEST_F(ScriptedTest, OtherDeclarationsAreRefusedAsHlRefusesThem) {
    struct Case {
        const char *name;
        int arity;
        const char *error;
    } cases[] = {
        {"clipboard_set_text", 2,
         "Invalid signature for function vantorel@clipboard_set_text : PDD_D required but PD_D "
         "found in hdll"},
        {"clipboard_get_text", 1,
         "Invalid signature for function vantorel@clipboard_get_text : PD_D required but P_D "
         "found in hdll"},
        {"neko_init", 5, "Failed to load function vantorel@neko_init"},
        {"clipboard_set_text__1", 0, "Failed to load function vantorel@clipboard_set_text__1"},
        {"vantorel_main", 0, "Failed to load function vantorel@vantorel_main"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            library().native(c.name, c.arity);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// A second copy of the hdll, whose hashlink_init has not run: its Strings are hl.Bytes until a
// String argument or hashlink_init shows it the class; after that they are Strings.
TEST_F(ScriptedTest, BeforeHashlinkInitTextsComeBackAsBytes) {
    Library copy(VANTOREL_HDLL_COPY);
    answer({"fileutils_get_temp_folder \"/var/tmp/\""});
    Value *before = copy.call("fileutils_get_temp_folder", {});
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->type, &hlt_bytes);
    copy.call("hashlink_init", {text("x"), array({})});
    EXPECT_EQ(utf8_of(copy.call("fileutils_get_temp_folder", {})), "/var/tmp/");
}

} // namespace
