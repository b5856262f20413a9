// A line reaches the terminal as text: its control characters and the bytes that are not
// UTF-8 are shown escaped, a backslash doubled so that no escape shown is ambiguous;
// everything else is printed as it is.
#include "app/Terminal.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(Terminal, ControlCharactersAndBytesThatAreNotUtf8AreShownEscaped) {
    const struct {
        std::string text, shown;
    } cases[] = {
        {"wrote a.png (1080x1080)", "wrote a.png (1080x1080)"},
        {"Moir\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5", "Moir\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5"}, // é, —, a note
        {"x\nerror: forged", "x\\nerror: forged"},
        {"a\rb\tc", "a\\rb\\tc"},
        {"x\x1B]0;t\x07", "x\\x1b]0;t\\x07"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7F", "del\\x7f"},
        {"csi\xC2\x9B" "31m", "csi\\u009b31m"},    // C1 control U+009B
        {"\x80.wav", "\\x80.wav"},                  // a stray continuation byte
        {"\xC3", "\\xc3"},                          // a sequence cut short
        {"\xC0\x8A", "\\xc0\\x8a"},                 // an overlong newline
        {"\xED\xA0\x80", "\\xed\\xa0\\x80"},        // a surrogate
        {"\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"back\\slash", "back\\\\slash"},
        // The four characters of an escape as written, and the escape itself, show apart.
        {"g\\x1b.png", "g\\\\x1b.png"},
        {"g\x1b.png", "g\\x1b.png"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(terminalText(c.text), c.shown) << ::testing::PrintToString(c.text);
}
