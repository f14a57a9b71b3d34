// The Linux registry store's text form on its own: which texts are stores and
// what tree they give, where a malformed one goes wrong, and that a tree
// written out and read back is the same tree and the same text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "posix/RegistryText.h"

namespace {

using zvds::registry::AddChild;
using zvds::registry::Key;
using zvds::registry::ParseText;
using zvds::registry::SameTree;
using zvds::registry::SerializeText;
using zvds::registry::SetValue;
using zvds::registry::TextError;

const std::string kHead = "ZVDS Registry 1\n";
const std::string kA = "[HKEY_LOCAL_MACHINE\\A]\n";

// Reads `text`, writes the tree out again and reads that: the second tree
// must be the first, and writing it must give the same text.
std::string Rewritten(const std::string& text) {
    Key first;
    EXPECT_TRUE(ParseText(text, first));
    const std::string written = SerializeText(first);
    Key second;
    TextError error;
    // On failure, the message shows where the second parse stopped.
    EXPECT_TRUE(ParseText(written, second, &error)) << error.line << ": " << error.what;
    EXPECT_TRUE(SameTree(first, second));
    EXPECT_EQ(SerializeText(second), written);
    return written;
}

struct GoodText {
    const char* what;
    std::string text;
    // The exact text SerializeText gives for the parsed tree. Rewritten also checks that writing
    // the parsed output again gives this same text.
    std::string written;  // the text the tree is written as
};

// In these cases "hex:" is written back as hex(3), bytes and types in lower-case hex, and the
// empty name as @. A raw tab comes back as \x09, and data without a trailing NUL keeps the hex
// form.
const GoodText kGoodTexts[] = {
    {"nothing at all is an empty store", "", kHead},
    {"the header alone", kHead, kHead},
    {"CR LF, comments, blank lines, any case of the root",
     "ZVDS Registry 1\r\n; a comment\r\n \t\r\n[hkey_local_machine\\A]\r\n\"v\"=hex:0A,Ff\r\n",
     kHead + "\n" + kA + "\"v\"=hex(3):0a,ff\n"},
    {"one trailing backslash in a key path", kHead + "[HKEY_LOCAL_MACHINE\\A\\]\n",
     kHead + "\n" + kA},
    {"a path makes its parents", kHead + "[HKEY_LOCAL_MACHINE\\A\\B]\n",
     kHead + "\n" + kA + "\n[HKEY_LOCAL_MACHINE\\A\\B]\n"},
    {"keys sorted without regard to case, a key named twice is one",
     kHead + "[HKEY_LOCAL_MACHINE\\b]\n\"x\"=\"1\"\n" + kA +
         "[HKEY_LOCAL_MACHINE\\B]\n\"y\"=\"2\"\n",
     kHead + "\n" + kA + "\n[HKEY_LOCAL_MACHINE\\b]\n\"x\"=\"1\"\n\"y\"=\"2\"\n"},
    {"a value given twice keeps its first case and last data",
     kHead + kA + "\"Name\"=\"1\"\n\"other\"=\"2\"\n\"NAME\"=hex(4):2a,00,00,00\n",
     kHead + "\n" + kA + "\"Name\"=hex(4):2a,00,00,00\n\"other\"=\"2\"\n"},
    {"the root's own values, the default value both ways",
     kHead + "[HKEY_LOCAL_MACHINE]\n\"\"=\"d\"\n" + kA + "@=\"e\"\n",
     kHead + "\n[HKEY_LOCAL_MACHINE]\n@=\"d\"\n\n" + kA + "@=\"e\"\n"},
    {"escapes in names and texts, raw control characters escaped on writing",
     kHead + kA + "\"q\\\"\\\\\"=\"\\x41\\x0d\\x7F\tz\"\n",
     kHead + "\n" + kA + "\"q\\\"\\\\\"=\"A\\x0d\\x7f\\x09z\"\n"},
    {"no bytes, and the widest type", kHead + kA + "\"n\"=hex(0):\n\"w\"=hex(FFFFFFFF):01\n",
     kHead + "\n" + kA + "\"n\"=hex(0):\n\"w\"=hex(ffffffff):01\n"},
    {"a text without its NUL stays bytes", kHead + kA + "\"t\"=hex(1):61\n",
     kHead + "\n" + kA + "\"t\"=hex(1):61\n"},
};

class GoodTextTest : public ::testing::TestWithParam<GoodText> {};

TEST_P(GoodTextTest, ParsesAndIsWrittenTheSameWayEachTime) {
    EXPECT_EQ(Rewritten(GetParam().text), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Texts, GoodTextTest, ::testing::ValuesIn(kGoodTexts),
                         [](const ::testing::TestParamInfo<GoodText>& info) {
                             std::string name = info.param.what;
                             for (char& c : name) {
                                 c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

struct BadText {
    const char* what;
    std::string text;
    size_t line;  // the first line at fault
};

const BadText kBadTexts[] = {
    {"no header", kA, 1},
    {"a blank line before the header", "\n" + kHead, 1},
    {"another header", "ZVDS Registry 2\n", 1},
    {"another root", kHead + "[HKEY_CURRENT_USER\\A]\n", 2},
    {"a value before the first key", kHead + "\n; c\n\"v\"=\"x\"\n" + kA, 4},
    {"the root with a backslash alone", kHead + "[HKEY_LOCAL_MACHINE\\]\n", 2},
    {"an empty key name", kHead + "[HKEY_LOCAL_MACHINE\\A\\\\B]\n", 2},
    {"a control character in a key name", kHead + "[HKEY_LOCAL_MACHINE\\A\tB]\n", 2},
    {"no closing bracket", kHead + "[HKEY_LOCAL_MACHINE\\A\n", 2},
    {"a key line after blanks", kHead + " " + kA, 2},
    {"an unquoted name", kHead + kA + "v=\"x\"\n", 3},
    {"no equals sign", kHead + kA + "\"v\" \"x\"\n", 3},
    {"an open quote", kHead + kA + "\"v\"=\"x\n", 3},
    {"a backslash at the end of a text", kHead + kA + "\"v\"=\"x\\\n", 3},
    {"an unknown escape", kHead + kA + "\"v\"=\"\\q\"\n", 3},
    {"a short hex escape", kHead + kA + "\"v\"=\"\\x4\"\n", 3},
    {"text after the value", kHead + kA + "\"v\"=\"x\" \n", 3},
    {"an unknown form", kHead + kA + "\"v\"=dword:1\n", 3},
    {"a type of nine digits", kHead + kA + "\"v\"=hex(000000001):00\n", 3},
    {"a type without digits", kHead + kA + "\"v\"=hex():00\n", 3},
    {"half a byte", kHead + kA + "\"v\"=hex:0\n", 3},
    {"not a byte", kHead + kA + "\"v\"=hex:0g\n", 3},
    {"a leading comma", kHead + kA + "\"v\"=hex:,00\n", 3},
    {"a trailing comma", kHead + kA + "\"v\"=hex:00,\n", 3},
    {"bytes without commas", kHead + kA + "\"v\"=hex:0000\n", 3},
    {"a fault after good lines", kHead + kA + "\"v\"=\"x\"\n\n" + kA + "\"w\"=\n", 6},
};

// Each text must be refused, must report its first faulty line, and must give a non-empty
// description.
TEST(RegistryTextTest, RefusesMalformedTextsAtTheirFirstFaultyLine) {
    for (const BadText& bad : kBadTexts) {
        SCOPED_TRACE(bad.what);
        Key root;
        TextError error;
        EXPECT_FALSE(ParseText(bad.text, root, &error));
        EXPECT_EQ(error.line, bad.line);
        EXPECT_STRNE(error.what, "");
    }
}

TEST(RegistryTextTest, AWrittenTreeReadsBackAsTheSameTree) {
    Key root;
    // An empty name is the default value, which the text form writes as @.
    SetValue(root, "", REG_SZ, std::string("root\0", 5));
    bool created = false;
    // AddChild returns the child by reference and reports through created whether it was new.
    Key& odd = AddChild(root, "say \"hi\" [x]] ;@= M\xc3\xa9tre", created);
    SetValue(odd, "C:\\dir\\", REG_SZ, std::string("C:\\dir\\\"q\"\\\0", 12));
    SetValue(odd, "line\nbreak\x01", REG_SZ, std::string("a\r\n\tb\x7f\0", 7));
    SetValue(odd, "inner", REG_SZ, std::string("a\0b\0", 4));
    SetValue(odd, "empty", REG_SZ, std::string("\0", 1));
    SetValue(odd, "nonul", REG_SZ, "abc");
    SetValue(odd, "none", REG_NONE, "");
    SetValue(odd, "bin", REG_BINARY, std::string("\0\xff\n\"\\", 5));
    // 0xFFFFFFFF is the widest type a hex(...) form can hold.
    SetValue(odd, "\xff", 0xFFFFFFFFu, std::string("\x01\0\0\x80", 4));
    // The returned reference lets a grandchild be added under the new "empty" key in one
    // expression.
    AddChild(AddChild(root, "empty", created), "Deep/er ", created);
    AddChild(root, "Beta", created);

    const std::string written = SerializeText(root);
    Key back;
    TextError error;
    ASSERT_TRUE(ParseText(written, back, &error)) << error.line << ": " << error.what;
    EXPECT_TRUE(SameTree(root, back));
    // Writing the parsed tree again must give the identical text.
    EXPECT_EQ(SerializeText(back), written);

    // The comparison sees a name's case.
    back.children[0]->name = "beta";
    EXPECT_FALSE(SameTree(root, back));
}

}  // namespace
