// The streaming project reader: it must read every text exactly as a tree of the text
// would be read (duplicate keys, nulls, escapes, number forms, white space), skip what
// it does not know without keeping it, and count a list before reading any of it.
#include "document/Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace orvane;

namespace {

// The smallest project text, with `extra` members added at the top level.
std::string project(const std::string& extra = {}, const std::string& layers = "[]") {
    return R"({"version":2,"duration":10,"loop":false,"markers":[],"exportResolution":1080,"exportFPS":30,)"
           R"("exportProRes":false,"layers":)" +
           layers + extra + "}";
}

std::string layer(const std::string& name) {
    return R"({"id":"00000000-0000-0000-0000-000000000001","name":)" + name +
           R"(,"visible":true,"mode":"pen","stampShape":"ellipse","base":{},"colors":{},"tracks":{},"loopModes":{},)"
           R"("guideType":"circle","spin":1,"followTangent":false,"decayType":"none","path":[[0,0],[1,2,3]],)"
           R"("pathClosed":true,"pathSmooth":true,"colorMode":"solid","penHead":true,"comet":false,"clipStart":0,)"
           R"("clipEnd":4,"clipEase":"linear","dissolve":false,"outStart":5,"outEnd":9})";
}

} // namespace

TEST(ProjectReader, ReadsWhatATreeWouldRead) {
    // Duplicate keys: the last one counts; null after a value clears an optional key.
    auto d = decodeProject(project(R"(,"duration":2.5,"audioPath":"a.wav","audioPath":null,"canvasW":100,"canvasW":640)"));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.value->duration, 2.5);
    EXPECT_FALSE(d.value->audioPath);
    EXPECT_EQ(d.value->canvasW, 640);

    // Every escape, a surrogate pair and raw UTF-8.
    d = decodeProject(project({}, "[" + layer(R"("q\"b\\s\/\b\f\n\r\t\u00e9\ud83d\ude00 \u00fc\u20ac")") + "]"));
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.value->layers[0].name, QString::fromUtf8("q\"b\\s/\b\f\n\r\t\u00e9\U0001F600 \u00fc\u20ac"));
    EXPECT_EQ(d.value->layers[0].path, (std::vector<std::vector<double>>{{0, 0}, {1, 2, 3}}));

    // White space of every kind between every token.
    std::string spaced;
    for (const char c : project({}, "[" + layer("\"n\"") + "]")) {
        spaced += c;
        if (c == ',' || c == ':' || c == '[' || c == '{') spaced += " \r\n\t";
    }
    d = decodeProject(" \n" + spaced + "\t ");
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.value->layers.size(), 1u);

    // Unknown keys, however deep and whatever they hold, are skipped.
    d = decodeProject(project(R"(,"future":{"a":[[[{"b":"}]\"["}]]],"c":-1.5e-300},"more":"x\"}")"));
    ASSERT_TRUE(d.ok()) << d.error;
}

TEST(ProjectReader, NumberFormsAndTheirMessages) {
    struct Case {
        const char* value; // of exportFPS, a whole number
        std::int64_t fps;
        const char* error;
    };
    const Case cases[] = {
        {"30", 30, nullptr},
        {"-0", 0, nullptr},
        {"3e1", 30, nullptr},
        {"30.0", 30, nullptr},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min(), nullptr},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max(), nullptr},
        {"9223372036854775808", 0, "exportFPS: whole number out of range"},
        {"18446744073709551616", 0, "exportFPS: whole number out of range"},
        {"-1e19", 0, "exportFPS: whole number out of range"},
        {"30.5", 0, "exportFPS: expected a whole number, found a fraction"},
        {"\"30\"", 0, "exportFPS: expected a whole number, found a string"},
        {"true", 0, "exportFPS: expected a whole number, found a boolean"},
        {"[30]", 0, "exportFPS: expected a whole number, found a list"},
        {"1e400", 0, "not valid JSON"},
        {"030", 0, "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text = project();
        text.replace(text.find("\"exportFPS\":30"), 14, std::string("\"exportFPS\":") + c.value);
        const auto d = decodeProject(text);
        if (c.error == nullptr) {
            ASSERT_TRUE(d.ok()) << d.error;
            EXPECT_EQ(d.value->exportFPS, c.fps);
        } else {
            ASSERT_FALSE(d.ok());
            EXPECT_EQ(d.error.rfind(c.error, 0), 0u) << d.error;
        }
    }
    // A big whole number where any number goes reads as the nearest double.
    const auto big = decodeProject(project(R"(,"duration":18446744073709551615)"));
    ASSERT_TRUE(big.ok());
    EXPECT_EQ(big.value->duration, 18446744073709551615.0);
}

TEST(ProjectReader, ListsAreCountedBeforeAnyEntryIsRead) {
    // Entries that would each fail: the count fails first, with the whole count.
    std::string markers = "[";
    for (std::size_t i = 0; i < kMaxFileMarkers + 5; ++i) markers += i == 0 ? "0" : ",0";
    markers += "]";
    std::string text = project();
    text.replace(text.find("\"markers\":[]"), 12, "\"markers\":" + markers);
    EXPECT_EQ(decodeProject(text).error, "markers: too many entries (100005; at most 100000)");
    // Within the bound, the first bad entry is named.
    text = project();
    text.replace(text.find("\"markers\":[]"), 12, R"("markers":[{"id":"00000000-0000-0000-0000-000000000001","time":1},7])");
    EXPECT_EQ(decodeProject(text).error, "markers[1]: expected an object, found a number");
    text.replace(text.find(",7]"), 3, ",null]");
    EXPECT_EQ(decodeProject(text).error, "markers[1]: expected an object, found null");
}

// The reader checks the text as it reads it: it refuses exactly the texts the tree
// parser refuses, wherever they stand (here inside a key that no record knows, so only
// the check can refuse them), and a fault of the text wins over a fault of form.
TEST(ProjectReader, RefusesExactlyTheTextsTheTreeParserRefuses) {
    const std::string deep = std::string(63, '[') + std::string(63, ']');
    const std::string tooDeep = std::string(64, '[') + std::string(64, ']');
    const std::vector<std::string> values = {
        "1", "-0", "0.5e-3", "1E+2", "1e-400", "-1e-400", "18446744073709551616", "123456789012345678901234567890",
        R"("\u00e9\ud83d\ude00")", R"("\/\b\f\n\r\t\"\\")", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"", R"("\u0000")",
        "[]", "{}", "[[[]]]", R"({"a":{"b":[1,{"c":null}]},"a":2})", "true", "false", "null", " [ 1 , 2 ] ", deep,
        // Refused:
        "01", "1.", ".5", "-", "1e", "1e+", "+1", "1e400", "-1e400", "tru", "nul", "[1,]", R"({"a":1,})", R"({"a" 1})",
        "{'a':1}", R"("\x")", R"("\u12")", R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", "\"a\tb\"", "\"\x01\"",
        "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xE2\x82\"", "\"\x80\"", "\"\xFF\"", "[1 2]", "NaN",
        "Infinity", tooDeep, "\"open", R"({"a":1}})", "[", "{", "", "[1]]"};
    for (const std::string& v : values) {
        SCOPED_TRACE(v);
        const std::string text = project(",\"unknown\":" + v);
        const std::string check = validateJson(text);
        const auto d = decodeProject(text);
        EXPECT_EQ(d.ok(), check.empty()) << d.error << " / " << check;
        if (!check.empty()) {
            EXPECT_EQ(d.error, check);
        }
    }
    // A fault of form first, a fault of the text later: the text's fault is named.
    const std::string both = project(R"(,"duration":"x","later":[1,])");
    EXPECT_EQ(decodeProject(both).error.rfind("not valid JSON", 0), 0u) << decodeProject(both).error;
    // Nothing may follow the top-level value.
    EXPECT_EQ(decodeProject(project() + " x").error.rfind("not valid JSON", 0), 0u);
    EXPECT_TRUE(decodeProject(project() + " \n").ok());
}
