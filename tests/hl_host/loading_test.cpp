// The hdll as hl's module loader finds its natives: an hlp_ entry for each, whose signature is
// the one a program declaring it with Dynamic arguments and result requires, and a load that
// hl refuses when the two differ.
#include "fixture.h"
#include "primitives.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

using namespace hl_standin;

namespace {

// The natives the Haxe side declares (HashLink.hx), each with its number of arguments: what a
// program compiled with the package asks hl to find.
std::vector<std::pair<std::string, int>> declared_natives() {
    std::ifstream file(VANTOREL_HASHLINK_HX);
    std::stringstream content;
    content << file.rdbuf();
    std::string haxe = content.str();
    std::regex declaration("@:hlNative\\(\"vantorel\", \"(\\w+)\"\\)\\s*static function \\w+"
                           "\\(([^)]*)\\)");
    std::vector<std::pair<std::string, int>> natives;
    for (std::sregex_iterator m(haxe.begin(), haxe.end(), declaration), end; m != end; ++m) {
        std::string parameters = (*m)[2];
        int arity =
            parameters.find(':') == std::string::npos
                ? 0
                : 1 + static_cast<int>(std::count(parameters.begin(), parameters.end(), ','));
        natives.emplace_back((*m)[1], arity);
    }
    return natives;
}

TEST_F(ScriptedTest, EveryNativeHasAnEntryWithItsDynamicSignature) {
    // The Haxe side declares every primitive of the table with its arity, and hashlink_init.
    auto natives = declared_natives();
    std::vector<std::pair<std::string, int>> table = {{"hashlink_init", 2}};
#define PRIMITIVE(name, arity, lock, region, thread_line) table.emplace_back(#name, arity);
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    auto sorted = [](std::vector<std::pair<std::string, int>> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(natives), sorted(table));
    for (auto &n : natives) {
        SCOPED_TRACE(n.first);
        std::string signature;
        EXPECT_NE(library().entry(n.first, &signature), nullptr);
        EXPECT_EQ(signature, dynamic_signature(n.second));
        EXPECT_NO_THROW(library().native(n.first, n.second));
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
