/*
 * Pins the JSON writer's output byte for byte, the readers' limits and refusal messages, the text
 * form of identifiers, and file writes and reads on a real disk. Writer tests build a value,
 * encode it, compare the text, and in several cases parse that text again to show nothing was
 * lost. Reader tests pass the same text to validateJson and to the pull reader in many cases,
 * because the two must agree on what is acceptable. An empty string from validateJson means the
 * text was accepted; otherwise it holds the reason. File tests work inside a temporary folder that
 * is removed when the test ends.
 */
#include "FuzzEntries.h"

#include "document/Document.h"
#include "document/FileIO.h"
#include "document/Json.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <string>

using namespace orvane;

namespace {

// A failed encoding is reported here with its error but does not stop the test, so the caller's
// own comparison still runs on whatever text came back.
std::string encoded(const JsonValue& v, JsonStyle style = JsonStyle::pretty) {
    const JsonEncoded e = encodeJson(v, style);
    EXPECT_TRUE(e.ok()) << e.error;
    return e.text;
}

// What a text holds, to compare what the writer wrote with what it was given.
JsonValue parsed(std::string_view text) { return JsonValue::parse(text.begin(), text.end(), nullptr, true, false); }

// A text both readers refuse, and validateJson's reason.
std::string refusal(std::string_view text) {
    const std::string reason = validateJson(text);
    // This checks the pull reader alone. If validateJson accepted the text, the returned reason is
    // empty, so callers have to check the reason to prove that both refused.
    EXPECT_FALSE(fuzz::pullReaderAccepts(text)) << text;
    return reason;
}

} // namespace

// --- Writer -----------------------------------------------------------------------

TEST(JsonWriter, KeysInByteOrderAtEveryDepthWithFixedLayout) {
    // Keys go in out of order on purpose. Byte order puts "B" (0x42) before "a" (0x61), and empty
    // containers stay on one line even in the pretty style.
    JsonValue v;
    v["b"] = 1;
    v["a"]["z"] = true;
    v["a"]["B"] = nullptr;
    v["a"]["\xC3\xA9"] = "e"; // é sorts after every ASCII key
    v["a"]["a"] = JsonValue::array({JsonValue{{"y", 1}, {"x", 2}}, JsonValue::array()});
    v["a"]["e"] = JsonValue::object();
    EXPECT_EQ(encoded(v),
              "{\n"
              "  \"a\" : {\n"
              "    \"B\" : null,\n"
              "    \"a\" : [\n"
              "      {\n"
              "        \"x\" : 2,\n"
              "        \"y\" : 1\n"
              "      },\n"
              "      []\n"
              "    ],\n"
              "    \"e\" : {},\n"
              "    \"z\" : true,\n"
              "    \"\xC3\xA9\" : \"e\"\n"
              "  },\n"
              "  \"b\" : 1\n"
              "}");
    // Compact style drops the whitespace but must keep the same key order.
    EXPECT_EQ(encoded(v, JsonStyle::compact),
              "{\"a\":{\"B\":null,\"a\":[{\"x\":2,\"y\":1},[]],\"e\":{},\"z\":true,\"\xC3\xA9\":\"e\"},\"b\":1}");
}

TEST(JsonWriter, NumberForms) {
    struct Case {
        JsonValue value;
        const char* text;
    };
    // Whole doubles lose their fraction and negative zero its sign, while other doubles get just
    // enough digits to read back exactly: 1/3 needs sixteen. The 64-bit extremes must not pass
    // through double, which would round them.
    const Case cases[] = {
        {10.0, "10"},
        {-3.0, "-3"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {1e21, "1e+21"},
        {1.5e-7, "1.5e-07"},
        {123456789.125, "123456789.125"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
        {2, "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoded(c.value), c.text);
        // What we write reads back as the same number.
        ASSERT_TRUE(validateJson(c.text).empty()) << c.text;
        // The type tested is that of the original value: 10.0 is written as "10" and reads back as
        // an integer, so get<double>() converts it before comparing. Negative zero passes because
        // -0.0 == 0.0.
        if (c.value.is_number_float()) {
            EXPECT_EQ(parsed(c.text).get<double>(), c.value.get<double>()) << c.text;
        }
    }
}

TEST(JsonWriter, StringEscapes) {
    struct Case {
        std::string in;
        const char* out;
    };
    const Case cases[] = {
        {"/Users/a/b.wav", "\"/Users/a/b.wav\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a\nb\tc\rd\be\ff", "\"a\\nb\\tc\\rd\\be\\ff\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x7f", "\"\x7f\""},
        {"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xE2\x80\xA8 \xF0\x9F\x8E\xB5\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(encoded(JsonValue(c.in)), c.out);
        ASSERT_TRUE(validateJson(c.out).empty()) << c.out;
        EXPECT_EQ(parsed(c.out).get<std::string>(), c.in);
    }
}

TEST(JsonWriter, UnencodableValuesFailWithTheirPath) {
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        JsonValue v;
        v["version"] = 2;
        v["layers"] = JsonValue::array({JsonValue::object(), JsonValue::object()});
        // Indexing a null value turns it into an object, so this line also creates "base". In the
        // error path, array positions appear in brackets and member names after dots.
        v["layers"][1]["base"]["posX"] = bad;
        // A valid sibling that sorts before "posX": the error must still name the bad member, and
        // no partial text may be returned.
        v["layers"][1]["base"]["a b"] = 1;
        const JsonEncoded e = encodeJson(v);
        EXPECT_FALSE(e.ok());
        EXPECT_TRUE(e.text.empty());
        EXPECT_EQ(e.error, "layers[1].base.posX: cannot encode a number that is not finite");
        EXPECT_FALSE(encodeJson(v, JsonStyle::compact).ok());
    }

    // 0xC3 opens a two-byte sequence, but "(" is no continuation byte. A path that starts at a
    // root array has no leading dot.
    JsonValue badString = JsonValue::array({"ok", std::string("\xC3(", 2)});
    EXPECT_EQ(encodeJson(badString).error, "[1]: cannot encode a string that is not UTF-8");
    // In turn: an overlong form of "/", a surrogate (U+D800), a code point above U+10FFFF, and a
    // sequence cut short. Keys must be checked as strictly as values.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(encodeJson(JsonValue(std::string(bad))).ok()) << bad;
        JsonValue key;
        key[std::string(bad)] = 1;
        EXPECT_FALSE(encodeJson(key).ok()) << bad;
    }
    // Binary values have no JSON form, so they must fail rather than be written as something else.
    EXPECT_FALSE(encodeJson(JsonValue::binary({1, 2})).ok());
}

TEST(JsonWriter, OwnOutputRoundTripsByteForByte) {
    const char* text = R"({"z":[1,2.5,-0.0,1e300,"x\/y",{"q":null,"p":[[]]}],"A":{"k":false,"j":"\u00e9\n"},
                           "m":0.1,"n":-12,"big":18446744073709551615})";
    const JsonValue value = parsed(text);
    for (const JsonStyle style : {JsonStyle::pretty, JsonStyle::compact}) {
        const std::string once = encoded(value, style);
        ASSERT_TRUE(validateJson(once).empty()) << once;
        EXPECT_TRUE(fuzz::pullReaderAccepts(once)) << once;
        const JsonValue again = parsed(once);
        EXPECT_EQ(again, value);
        EXPECT_EQ(encoded(again, style), once);
    }
}

// --- Reader -----------------------------------------------------------------------

TEST(JsonReader, RefusesTextsAboveTheSizeBound) {
    // The bound is inclusive, and trailing whitespace counts: five bytes pass a limit of 5, six do
    // not.
    EXPECT_TRUE(validateJson("[1,2]", 5).empty());
    EXPECT_NE(validateJson("[1,2] ", 5).find("too large"), std::string::npos);
    EXPECT_EQ(kMaxJsonBytes, std::size_t{256} * 1024 * 1024);
    // One byte over 256 MB is reported as 257 because the size is rounded up; otherwise the
    // message would contradict itself. The size reason also wins over the syntax error that blank
    // text would give.
    EXPECT_EQ(validateJson(std::string(kMaxJsonBytes + 1, ' ')), "the text is too large (257 MB; the limit is 256 MB)");
}

TEST(JsonReader, BoundsNestingDepth) {
    // Builds all the openings, then all the closings: depth 3 gives "[[[]]]".
    const auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_TRUE(validateJson(nested(kMaxJsonDepth, '[', ']')).empty());
    EXPECT_TRUE(fuzz::pullReaderAccepts(nested(kMaxJsonDepth, '[', ']')));
    EXPECT_NE(refusal(nested(kMaxJsonDepth + 1, '[', ']')).find("64 levels"), std::string::npos);
    // Brackets inside strings are text, not nesting.
    const std::string inString = "[\"" + nested(1000, '[', '{') + "\\\"[[[\"]";
    EXPECT_TRUE(validateJson(inString).empty());
    EXPECT_TRUE(fuzz::pullReaderAccepts(inString));
    // A million unclosed brackets are refused quickly instead of built.
    EXPECT_FALSE(refusal(std::string(1'000'000, '[')).empty());
    // The second brace stands where a key belongs, so this text breaks the syntax as well as the
    // depth limit; just a refusal is required, not a particular reason.
    EXPECT_FALSE(refusal(std::string(1'000'000, '{')).empty());
}

TEST(JsonReader, StrictSyntax) {
    // "[1e999]" follows the number grammar but overflows a double, so it must be refused too
    // rather than become infinity.
    const char* bad[] = {
        "",        "{",          "[1,]",          "{\"a\":1,}", "// c\n{}",  "{} x",     "NaN",
        "[Infinity]", "{'a':1}", "[01]",          "[1e999]",    "[\"\t\"]", "[\"\\x\"]", "\"\xC3(\"",
        "[.5]",    "[+1]",       "{\"a\" 1}",
    };
    for (const char* text : bad) {
        const std::string reason = refusal(text);
        // rfind with position 0 can match just at the start, so this is a prefix test. The next
        // check keeps the library's own exception tag out of the message.
        EXPECT_EQ(reason.rfind("not valid JSON: ", 0), 0u) << reason;
        EXPECT_EQ(reason.find("[json.exception"), std::string::npos) << reason;
    }
    // A NUL byte is no end of the text: a value followed by one is refused, saying where.
    EXPECT_EQ(refusal(std::string("[1]\n \0 x", 7)), "not valid JSON: parse error at line 2, column 2: a NUL byte after the value");
    // Here the NUL interrupts an unfinished array; it is the third byte, hence column 3.
    EXPECT_EQ(refusal(std::string("[1\0]", 4)).rfind("not valid JSON: parse error at line 1, column 3", 0), 0u);
    EXPECT_TRUE(validateJson(" \n{\"a\" : [1, -2.5e3, true, null]}\n").empty());
    EXPECT_TRUE(fuzz::pullReaderAccepts(" \n{\"a\" : [1, -2.5e3, true, null]}\n"));
}

// --- Identifiers ---------------------------------------------------------------------

TEST(JsonIdentifiers, WrittenUpperCaseReadInEitherCase) {
    const QUuid id("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");
    EXPECT_EQ(uuidToText(id), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(uuidFromText("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), id);
    EXPECT_EQ(uuidFromText("6BA7B810-9dad-11D1-80b4-00C04FD430C8"), id);
    // The null identifier is a valid result. An empty optional would not compare equal to QUuid(),
    // so this also proves that parsing succeeded.
    EXPECT_EQ(uuidFromText("00000000-0000-0000-0000-000000000000"), QUuid());
    // Reading is strict about everything but letter case: no braces, no missing or replaced
    // hyphens, no non-hex digit, no trailing space.
    for (const char* bad : {"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", "6ba7b8109dad11d180b400c04fd430c8",
                            "6ba7b810-9dad-11d1-80b4-00c04fd430cg", "6ba7b810-9dad-11d1-80b4-00c04fd430c8 ",
                            "6ba7b810+9dad-11d1-80b4-00c04fd430c8", ""})
        EXPECT_FALSE(uuidFromText(bad).has_value()) << bad;
    const QUuid fresh = QUuid::createUuid();
    EXPECT_EQ(uuidFromText(uuidToText(fresh)), fresh);
}

// --- Files ---------------------------------------------------------------------------

TEST(FileIO, AtomicWriteReplacesWholeOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("sub/folder/a.json");
    std::string error;
    // Neither folder exists yet, so the first write has to create both; the second replaces an
    // existing file.
    ASSERT_EQ(writeFileAtomically(path, QByteArrayView("first"), &error), WriteOutcome::done) << error;
    ASSERT_EQ(writeFileAtomically(path, QByteArrayView("second"), &error), WriteOutcome::done) << error;
    QByteArray bytes;
    ASSERT_TRUE(readFileBounded(path, 100, bytes, &error)) << error;
    EXPECT_EQ(bytes, "second");
    // Hidden files are counted so that a leftover temporary file would show up.
    EXPECT_EQ(QDir(dir.filePath("sub/folder")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A target whose folder cannot exist (its parent is a file) fails and changes nothing.
    EXPECT_EQ(writeFileAtomically(dir.filePath("sub/folder/a.json/b.json"), QByteArrayView("x"), &error), WriteOutcome::notReplaced);
    EXPECT_FALSE(error.empty());
    // The failed write used this file's path as a folder, so its content is read again to show it
    // survived. The error pointer may be null.
    ASSERT_TRUE(readFileBounded(path, 100, bytes, nullptr));
    EXPECT_EQ(bytes, "second");
}

TEST(FileIO, BoundedReadRefusesLargeAndIrregularFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("big.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(3 * 1024 * 1024)); // sparse: nothing is written
    f.close();
    QByteArray bytes;
    std::string error;
    EXPECT_FALSE(readFileBounded(path, 2 * 1024 * 1024, bytes, &error));
    EXPECT_EQ(error, "the file is too large (3 MB; the limit is 2 MB)");
    // A refusal for size must not hand back the part that would have fitted.
    EXPECT_TRUE(bytes.isEmpty());
    // A file of exactly the limit is accepted.
    EXPECT_TRUE(readFileBounded(path, 3 * 1024 * 1024, bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 3 * 1024 * 1024);
    // A folder is refused like a missing file, not read as empty.
    EXPECT_FALSE(readFileBounded(dir.path(), 100, bytes, &error));
    EXPECT_FALSE(readFileBounded(dir.filePath("nope"), 100, bytes, &error));
}
