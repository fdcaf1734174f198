// docs/api.md names every routine, variable and type that the public headers
// declare, so that the reference cannot fall behind the interface.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/source_tree.h"

namespace {

// Names declared at namespace level in a header formatted as the tree is
// (declarations at column 0; class members indented): functions, extern
// variables, constants and types.
std::vector<std::string> declared_names(const std::string& text) {
    // The alias branch needs ` =` after a plain name, so `using StrokeCode = uint16_t;` gives a
    // name and `using pc::Registers;` gives none.
    static const std::regex type(
        R"(^(?:(?:struct|class|enum(?: class)?) ([A-Za-z_]\w*)|using ([A-Za-z_]\w*) =))");
    static const std::regex forward(R"(^(?:struct|class) \w+;)");
    // Only a capitals-only name followed by ` =` counts, which leaves a constexpr function such as
    // `make_stroke` to the function pattern.
    static const std::regex constant(R"(^constexpr [\w:]+ ([A-Z][A-Z0-9_]*) =)");
    // The second group keeps what lies between the first name and the line's last semicolon: for
    // `extern int16_t text_x, text_y;` that is `, text_y`.
    static const std::regex variable(R"(^extern (?:const )?[\w:<>]+[\s\*&]+([A-Za-z_]\w*)(.*);)");
    // The name must stand directly before the opening parenthesis, so the first line of a wrapped
    // parameter list is enough. The attribute may hold only word characters: `[[noreturn]]` is
    // accepted, while a line opening with `[[gnu::always_inline]]` yields no name.
    static const std::regex function(
        R"(^(?:\[\[\w+\]\] )?(?:constexpr |inline )*(?:const )?[A-Za-z_][\w:<>]*(?: const)?[\s\*&]+([A-Za-z_]\w*)\()");
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        // Indentation alone tells members, function bodies and wrapped parameters from
        // declarations, so a header that indents its namespace contents would yield nothing for
        // them.
        if (line.empty() || line[0] == ' ' || line[0] == '#' || line[0] == '/') continue;
        if (std::regex_search(line, m, type)) {
            // A forward declaration also matches `type`, so it is dropped here and never reaches
            // the patterns below. Group 1 is set for a struct, class or enum, group 2 for an
            // alias.
            if (!std::regex_search(line, forward)) out.push_back(m[1].matched ? m[1] : m[2]);
        } else if (std::regex_search(line, m, constant)) {
            out.push_back(m[1]);
        } else if (std::regex_search(line, m, variable)) {
            out.push_back(m[1]);
            // More names in one declaration: "extern int16_t text_x, text_y;".
            static const std::regex more(R"(,\s*([A-Za-z_]\w*))");
            // The iterators below point into this string, so it has to be a named copy that
            // outlives the loop.
            const std::string rest = m[2];
            for (std::sregex_iterator i(rest.begin(), rest.end(), more), end; i != end; ++i)
                out.push_back((*i)[1]);
        } else if (line.compare(0, 6, "using ") != 0 && line.compare(0, 7, "return ") != 0 &&
                   std::regex_search(line, m, function)) {
            out.push_back(m[1]);
        }
    }
    return out;
}

// Named in the reference: in backticks, alone or as the start of a call,
// also with its namespace (`dos::FarPtr`).
bool documented(const std::string& doc, const std::string& name) {
    // The name goes into the pattern unescaped, which works because `declared_names` captures word
    // characters only. The closing backtick or parenthesis stops a name from matching as the
    // beginning of a longer one.
    const std::regex mention("(`|::)" + name + "(`|\\()");
    return std::regex_search(doc, mention);
}

TEST(api_reference, declarations_are_found_as_the_headers_write_them) {
    const std::string header =
        "#pragma once\n"
        "// void commented_out(int);\n"
        "struct ClipRect {\n"
        "    int16_t x0, y0, x1, y1;\n"
        "    void member();\n"
        "};\n"
        "struct PixelAddress;\n"
        "enum WriteOp : uint8_t {\n"
        "using StrokeCode = uint16_t;\n"
        "using pc::Registers;\n"
        "extern GraphStateRecord GraphState;\n"
        "extern int16_t text_x, text_y;  // cursor\n"
        "void clear_screen();\n"
        "uint16_t ellipse_arc_points(float cx, float cy,\n"
        "                            float* xs);\n"
        "dos::FarPtr font_buffer();\n"
        "const std::vector<pc::Tone>& tones();\n"
        "int16_t* find(int16_t& x);\n"
        "constexpr StrokeCode make_stroke(int ax, int ay, int bx, int by) {\n"
        "    return static_cast<StrokeCode>(ax);\n"
        "}\n"
        "[[gnu::always_inline]] inline uint8_t inp(uint16_t port) {\n"
        "[[noreturn]] void run_program(const char* name);\n"
        "constexpr int FONT_GLYPHS = 128;\n";
    // The comparison covers order as well as content. `PixelAddress`, `Registers`, `inp` and both
    // kinds of member must be absent.
    EXPECT_EQ(
        declared_names(header),
        (std::vector<std::string>{"ClipRect", "WriteOp", "StrokeCode", "GraphState", "text_x",
                                  "text_y", "clear_screen", "ellipse_arc_points", "font_buffer",
                                  "tones", "find", "make_stroke", "run_program", "FONT_GLYPHS"}));
}

TEST(api_reference, a_name_counts_only_in_backticks) {
    const std::string doc =
        "Use `clear_screen()`, `GraphState` and `dos::FarPtr`; set_clip is not marked, nor "
        "`headless::HeadlessPC pc`.";
    EXPECT_TRUE(documented(doc, "clear_screen"));
    EXPECT_TRUE(documented(doc, "GraphState"));
    EXPECT_TRUE(documented(doc, "FarPtr"));
    EXPECT_FALSE(documented(doc, "set_clip"));
    // In the text `clear` is followed by `_screen`, not by a backtick or parenthesis.
    EXPECT_FALSE(documented(doc, "clear"));
    EXPECT_FALSE(documented(doc, "HeadlessPC"));
}

TEST(api_reference, names_every_declaration_of_the_public_headers) {
    const std::string doc = tree::read(tree::root() / "docs/api.md");
    // Stops here, as an empty text would report every declared name as missing.
    ASSERT_FALSE(doc.empty()) << "docs/api.md is missing";
    std::string missing;
    size_t names = 0;
    for (const std::string& header : tree::public_headers()) {
        for (const std::string& name : declared_names(tree::read(tree::root() / header))) {
            ++names;
            // Gathered rather than asserted one by one, so a single run lists every gap with its
            // header.
            if (!documented(doc, name)) missing += header + ": " + name + "\n";
        }
    }
    // Without a lower bound, patterns that no longer matched the headers would find no names, and
    // the check below would pass on an empty list.
    EXPECT_GT(names, 100u);
    EXPECT_TRUE(missing.empty()) << "not in docs/api.md:\n" << missing;
}

}  // namespace
