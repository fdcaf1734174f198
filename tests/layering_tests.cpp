// The layers of docs/architecture.md, kept: every file of the tree includes
// only headers of the layers its own may use, public headers include only
// public headers, and no file sees both forms of the DOS calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/source_tree.h"

namespace {

// A layer: the files under `folder`, which may include the headers named in
// `may_include` (an entry ending in '/' names a folder, else one file) and,
// when `programs` is set, the public headers, as programs built on the
// package do.
struct Layer {
    const char* folder;
    std::vector<std::string> may_include;
    bool programs;
};

// Built on the first call and kept, so violations() may hold a pointer into it. No folder here is
// a prefix of another, so a path belongs to one layer at most.
const std::vector<Layer>& layers() {
    static const std::vector<Layer> all = {
        {"platform/", {"platform/"}, false},
        {"hosts/common/", {"hosts/common/"}, false},
        {"hosts/headless/", {"hosts/headless/", "platform/"}, false},
        {"hosts/window/",
         {"hosts/window/", "hosts/common/", "hosts/headless/", "platform/"},
         false},
        {"hosts/web/", {"hosts/web/", "hosts/common/", "platform/"}, false},
        // The library reaches the machine only through the DOS calls (in
        // line) and the adapter's register map.
        {"graphics/",
         {"graphics/", "platform/dos_inline.h", "platform/dos_common.h", "platform/registers.h",
          "platform/vga_ports.h"},
         false},
        {"editor/", {"editor/", "hosts/web/run_program.h"}, true},
        {"tools/", {"tools/"}, true},
        {"examples/", {"examples/"}, true},
    };
    return all;
}

// compare() cuts the range to the length of s, so a string shorter than the prefix is simply
// unequal.
bool starts_with(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// What is wrong with the includes of `path`, whose text is `text`: one
// message a fault. Files of no layer (tests, benchmarks, fuzz targets) may
// include anything.
std::vector<std::string> violations(const std::string& path, const std::string& text,
                                    const std::vector<std::string>& publics) {
    std::vector<std::string> found;
    const std::vector<std::string> includes = tree::quoted_includes(text);
    // Tested before the layer is looked up, so files of no layer are held to this rule too. The
    // one exempt file may see both forms.
    if (contains(includes, "platform/dos.h") && contains(includes, "platform/dos_inline.h") &&
        path != "platform/dos_calls.cpp") {
        found.push_back(path + ": includes both platform/dos.h and platform/dos_inline.h");
    }
    const bool is_public = contains(publics, path);
    const Layer* layer = nullptr;
    // The folders end in '/', so a match covers a whole folder name and not just the beginning of
    // one.
    for (const Layer& l : layers())
        if (starts_with(path, l.folder)) layer = &l;
    if (layer == nullptr) return found;
    for (const std::string& inc : includes) {
        // A public header is judged by the public list alone, and the continue skips its layer's
        // own list. So graphics/core/graphics.h may not include platform/dos_inline.h, though
        // other files under graphics/ may.
        if (is_public) {
            if (!contains(publics, inc)) {
                found.push_back(path + ": a public header includes " + inc +
                                ", which is not installed");
            }
            continue;
        }
        // Public headers are open only to layers marked as programs; the others need an entry in
        // may_include even for a public header.
        bool allowed = layer->programs && contains(publics, inc);
        for (const std::string& may : layer->may_include) {
            // "platform/" admits platform/vga.h and everything else below it, while
            // "platform/dos_inline.h" admits just that header.
            allowed = allowed || (may.back() == '/' ? starts_with(inc, may) : inc == may);
        }
        if (!allowed) found.push_back(path + ": includes " + inc + ", past its layer");
    }
    return found;
}

TEST(layering, the_installed_headers_are_known) {
    const std::vector<std::string> publics = tree::public_headers();
    // The other tests lean on this list. If it came back too short, proper includes would be
    // reported; if too wide, internal headers would pass as public, so the two checks after the
    // loop name headers that must stay out.
    for (const char* header : {"graphics/core/graphics.h", "platform/dos.h",
                               "hosts/headless/headless.h", "hosts/window/run_program.h"}) {
        EXPECT_TRUE(contains(publics, header)) << header;
    }
    EXPECT_FALSE(contains(publics, "graphics/core/internal.h"));
    EXPECT_FALSE(contains(publics, "platform/machine.h"));
}

TEST(layering, every_file_includes_only_what_its_layer_may_use) {
    const std::vector<std::string> publics = tree::public_headers();
    std::vector<std::string> found;
    size_t files = 0;
    for (const Layer& layer : layers()) {
        for (const std::string& path : tree::sources_under(layer.folder)) {
            ++files;
            // Paths are relative to the root, as the layer folders and include names are; the root
            // is added only to read the file.
            for (const std::string& v : violations(path, tree::read(tree::root() / path), publics))
                found.push_back(v);
        }
    }
    // With no files read there would be no violations either, and the test would pass without
    // having looked at anything.
    EXPECT_GT(files, 100u) << "the tree was not found at " << tree::root();
    // Joined into one message, so a single run shows every fault in the tree.
    std::string all;
    for (const std::string& v : found)
        all += v + "\n";
    EXPECT_TRUE(found.empty()) << all;
}

TEST(layering, an_include_past_the_layer_is_found) {
    // A small list of its own keeps this test independent of what the tree installs.
    const std::vector<std::string> publics = {"graphics/core/graphics.h", "platform/dos.h",
                                              "platform/dos_common.h"};
    struct Case {
        const char* path;
        const char* include;
        bool allowed;
    };
    // The paths are never opened, since violations() gets the text as an argument; they only
    // choose the layer. The last row is a file of no layer, which may include even a header that
    // programs may not.
    const Case cases[] = {
        {"graphics/fill/polygon.cpp", "platform/dos_inline.h", true},
        {"graphics/fill/polygon.cpp", "platform/machine.h", false},
        {"graphics/fill/polygon.cpp", "platform/vga.h", false},
        {"graphics/fill/polygon.cpp", "hosts/headless/headless.h", false},
        {"editor/screen.cpp", "graphics/core/graphics.h", true},
        {"editor/screen.cpp", "graphics/core/internal.h", false},
        {"editor/screen.cpp", "platform/dos.h", true},
        {"editor/screen.cpp", "platform/dos_inline.h", false},
        {"editor/font_file.cpp", "tools/files.h", false},
        {"tools/font.cpp", "editor/font_data.h", false},
        {"tools/font.cpp", "tools/fnt_text.h", true},
        {"platform/vga.cpp", "graphics/core/graphics.h", false},
        {"platform/vga.cpp", "platform/vga_pipeline.h", true},
        {"hosts/headless/headless.cpp", "platform/machine.h", true},
        {"hosts/headless/headless.cpp", "graphics/core/graphics.h", false},
        {"hosts/headless/headless.cpp", "hosts/window/window_host.h", false},
        {"examples/demo.cpp", "platform/vga.h", false},
        {"examples/demo.cpp", "platform/dos.h", true},
        {"graphics/core/graphics.h", "platform/dos_common.h", true},
        {"graphics/core/graphics.h", "platform/dos_inline.h", false},
        {"tests/any_tests.cpp", "platform/vga.h", true},
    };
    for (const Case& c : cases) {
        // The system include and the comment line are there to be ignored; only the quoted include
        // may decide the result.
        const std::string text =
            std::string("// x\n#include <cstdint>\n#include \"") + c.include + "\"\n";
        EXPECT_EQ(violations(c.path, text, publics).empty(), c.allowed)
            << c.path << " including " << c.include;
    }
}

TEST(layering, both_forms_of_the_dos_calls_in_one_file_are_found) {
    // The second directive has blanks before and after its '#', which is still a valid include and
    // must be seen.
    const std::string both =
        "#include \"platform/dos.h\"\n  #  include \"platform/dos_inline.h\"\n";
    // Exactly one message: the file has no layer, so nothing is added to the fault of including
    // both.
    EXPECT_EQ(violations("tests/any_tests.cpp", both, {}).size(), 1u);
    // Its layer admits all of platform/, so once the exemption applies there is nothing left to
    // report.
    EXPECT_TRUE(violations("platform/dos_calls.cpp", both, {}).empty());
}

TEST(layering, includes_are_read_as_the_preprocessor_reads_them) {
    const std::string text =
        "#include <vector>\n"
        "// #include \"commented/out.h\" is no include: the line starts with //\n"
        "  #include \"a/b.h\"  // indented\n"
        "#   include \"c.h\"\n"
        "#define NOT \"an/include.h\"\n";
    // Only quoted names count, in the order they appear: the angle brackets, the commented line
    // and the string in the #define are all passed over.
    EXPECT_EQ(tree::quoted_includes(text), (std::vector<std::string>{"a/b.h", "c.h"}));
}

}  // namespace
