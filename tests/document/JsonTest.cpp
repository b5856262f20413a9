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

std::string encoded(const JsonValue& v, JsonStyle style = JsonStyle::pretty) {
    const JsonEncoded e = encodeJson(v, style);
    EXPECT_TRUE(e.ok()) << e.error;
    return e.text;
}

} // namespace

// --- Writer -----------------------------------------------------------------------

TEST(JsonWriter, KeysInByteOrderAtEveryDepthWithFixedLayout) {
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
    EXPECT_EQ(encoded(v, JsonStyle::compact),
              "{\"a\":{\"B\":null,\"a\":[{\"x\":2,\"y\":1},[]],\"e\":{},\"z\":true,\"\xC3\xA9\":\"e\"},\"b\":1}");
}

TEST(JsonWriter, NumberForms) {
    struct Case {
        JsonValue value;
        const char* text;
    };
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
        const JsonParsed p = parseJson(c.text);
        ASSERT_TRUE(p.ok()) << c.text;
        if (c.value.is_number_float()) {
            EXPECT_EQ(p.value.get<double>(), c.value.get<double>()) << c.text;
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
        const JsonParsed p = parseJson(c.out);
        ASSERT_TRUE(p.ok()) << p.error;
        EXPECT_EQ(p.value.get<std::string>(), c.in);
    }
}

TEST(JsonWriter, UnencodableValuesFailWithTheirPath) {
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        JsonValue v;
        v["version"] = 2;
        v["layers"] = JsonValue::array({JsonValue::object(), JsonValue::object()});
        v["layers"][1]["base"]["posX"] = bad;
        v["layers"][1]["base"]["a b"] = 1;
        const JsonEncoded e = encodeJson(v);
        EXPECT_FALSE(e.ok());
        EXPECT_TRUE(e.text.empty());
        EXPECT_EQ(e.error, "layers[1].base.posX: cannot encode a number that is not finite");
        EXPECT_FALSE(encodeJson(v, JsonStyle::compact).ok());
    }

    JsonValue badString = JsonValue::array({"ok", std::string("\xC3(", 2)});
    EXPECT_EQ(encodeJson(badString).error, "[1]: cannot encode a string that is not UTF-8");
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82"}) {
        EXPECT_FALSE(encodeJson(JsonValue(std::string(bad))).ok()) << bad;
        JsonValue key;
        key[std::string(bad)] = 1;
        EXPECT_FALSE(encodeJson(key).ok()) << bad;
    }
    EXPECT_FALSE(encodeJson(JsonValue::binary({1, 2})).ok());
}

TEST(JsonWriter, OwnOutputRoundTripsByteForByte) {
    const char* text = R"({"z":[1,2.5,-0.0,1e300,"x\/y",{"q":null,"p":[[]]}],"A":{"k":false,"j":"\u00e9\n"},
                           "m":0.1,"n":-12,"big":18446744073709551615})";
    const JsonParsed p = parseJson(text);
    ASSERT_TRUE(p.ok()) << p.error;
    for (const JsonStyle style : {JsonStyle::pretty, JsonStyle::compact}) {
        const std::string once = encoded(p.value, style);
        const JsonParsed again = parseJson(once);
        ASSERT_TRUE(again.ok()) << again.error;
        EXPECT_EQ(again.value, p.value);
        EXPECT_EQ(encoded(again.value, style), once);
    }
}

// --- Reader -----------------------------------------------------------------------

TEST(JsonReader, RefusesTextsAboveTheSizeBound) {
    EXPECT_TRUE(parseJson("[1,2]", 5).ok());
    const JsonParsed p = parseJson("[1,2] ", 5);
    EXPECT_FALSE(p.ok());
    EXPECT_NE(p.error.find("too large"), std::string::npos) << p.error;
    EXPECT_EQ(kMaxJsonBytes, std::size_t{256} * 1024 * 1024);
    const JsonParsed big = parseJson(std::string(kMaxJsonBytes + 1, ' '));
    EXPECT_EQ(big.error, "the text is too large (257 MB; the limit is 256 MB)");
}

TEST(JsonReader, BoundsNestingDepth) {
    const auto nested = [](int depth, char open, char close) {
        return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
    };
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, '[', ']')).ok());
    const JsonParsed deep = parseJson(nested(kMaxJsonDepth + 1, '[', ']'));
    EXPECT_FALSE(deep.ok());
    EXPECT_NE(deep.error.find("64 levels"), std::string::npos) << deep.error;
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parseJson("[\"" + nested(1000, '[', '{') + "\\\"[[[\"]").ok());
    // A million unclosed brackets are refused quickly instead of built.
    EXPECT_FALSE(parseJson(std::string(1'000'000, '[')).ok());
    EXPECT_FALSE(parseJson(std::string(1'000'000, '{')).ok());
}

TEST(JsonReader, StrictSyntax) {
    const char* bad[] = {
        "",        "{",          "[1,]",          "{\"a\":1,}", "// c\n{}",  "{} x",     "NaN",
        "[Infinity]", "{'a':1}", "[01]",          "[1e999]",    "[\"\t\"]", "[\"\\x\"]", "\"\xC3(\"",
        "[.5]",    "[+1]",       "{\"a\" 1}",
    };
    for (const char* text : bad) {
        const JsonParsed p = parseJson(text);
        EXPECT_FALSE(p.ok()) << text;
        EXPECT_EQ(p.error.rfind("not valid JSON: ", 0), 0u) << p.error;
        EXPECT_EQ(p.error.find("[json.exception"), std::string::npos) << p.error;
    }
    EXPECT_TRUE(parseJson(" \n{\"a\" : [1, -2.5e3, true, null]}\n").ok());
}

TEST(JsonReader, ReadsFilesWithTheSameBounds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("p.orvane");
    ASSERT_TRUE(writeFileAtomically(path, QByteArrayView("{\"a\":[1]}"), nullptr));
    const JsonParsed p = readJsonFile(path);
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.value["a"][0], 1);

    EXPECT_FALSE(readJsonFile(dir.filePath("missing.orvane")).ok());
    EXPECT_FALSE(readJsonFile(dir.path()).ok()); // a folder
    const JsonParsed tooBig = readJsonFile(path, 4);
    EXPECT_FALSE(tooBig.ok());
    EXPECT_NE(tooBig.error.find("too large"), std::string::npos) << tooBig.error;
}

// --- Typed mapper -------------------------------------------------------------------

namespace {

// A miniature project mapping: enough nesting to check every path form.
struct MiniKey {
    QUuid id;
    double time = 0;
    std::optional<double> extra;
};
struct MiniLayer {
    std::string name;
    std::vector<std::pair<std::string, std::vector<MiniKey>>> tracks;
    LoopMode loop = LoopMode::off;
    std::vector<Point> path;
};
struct Mini {
    std::int64_t version = 0;
    std::vector<MiniLayer> layers;
    std::optional<std::string> audioPath;
};

Mini mapMini(const JsonNode& root) {
    Mini m;
    m.version = root.required("version").integer();
    if (auto a = root.optional("audioPath")) m.audioPath = a->string();
    for (const JsonNode& l : root.required("layers").list(3)) {
        MiniLayer layer;
        layer.name = l.required("name").string();
        layer.loop = l.required("loop").enumeration<LoopMode>();
        for (const auto& [param, track] : l.required("tracks").members()) {
            std::vector<MiniKey> keys;
            for (const JsonNode& k : track.list()) {
                MiniKey key;
                key.id = k.required("id").identifier();
                key.time = k.required("time").number();
                if (auto e = k.optional("extra")) key.extra = e->number();
                keys.push_back(key);
            }
            layer.tracks.emplace_back(param, std::move(keys));
        }
        for (const JsonNode& p : l.required("path").list()) layer.path.push_back(p.point());
        m.layers.push_back(std::move(layer));
    }
    return m;
}

const char* kKey = R"({"id":"6ba7b810-9dad-11d1-80b4-00c04fd430c8","time":1})";

std::string layerText(const std::string& tracks = std::string("{\"posX\":[") + kKey + "]}",
                      const std::string& extra = "") {
    return R"({"name":"L","loop":"pingPong","path":[[0,1]],"tracks":)" + tracks + extra + "}";
}

std::string miniText(const std::string& thirdLayer, const std::string& top = "") {
    return R"({"version":2,"layers":[)" + layerText() + "," + layerText() + "," + thirdLayer + "]" + top + "}";
}

} // namespace

TEST(JsonMapper, ReadsAWellFormedRecord) {
    const auto d = decodeJson<Mini>(miniText(layerText(), R"(,"audioPath":null,"unknown":{"x":[1]})"), mapMini);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(d.value->version, 2);
    EXPECT_FALSE(d.value->audioPath.has_value()); // null reads as absent
    ASSERT_EQ(d.value->layers.size(), 3u);
    const MiniLayer& l = d.value->layers[2];
    EXPECT_EQ(l.loop, LoopMode::pingPong);
    ASSERT_EQ(l.tracks.size(), 1u);
    EXPECT_EQ(l.tracks[0].first, "posX");
    EXPECT_EQ(l.tracks[0].second[0].id, QUuid("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}"));
    EXPECT_EQ(l.path, std::vector<Point>{(Point{0, 1})});
}

TEST(JsonMapper, ErrorsNameTheFaultyPath) {
    const std::string key = R"("id":"6ba7b810-9dad-11d1-80b4-00c04fd430c8")";
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {miniText(layerText(R"({"posX":[{)" + key + R"(,"time":"1"}]})")),
         "layers[2].tracks.posX[0].time: expected a number, found a string"},
        {miniText(layerText(R"({"posX":[{)" + key + R"(}]})")),
         "layers[2].tracks.posX[0].time: required key is missing"},
        {miniText(layerText(R"({"posX":[{)" + key + R"(,"time":null}]})")),
         "layers[2].tracks.posX[0].time: required key is null"},
        {miniText(layerText(R"({"pos X":[{)" + key + R"(,"time":1,"extra":"no"}]})")),
         "layers[2].tracks[\"pos X\"][0].extra: expected a number, found a string"},
        {miniText(layerText(R"({"posX":[{"id":"6ba7b810-9dad-11d1-80b4-00c04fd430c","time":1}]})")),
         "layers[2].tracks.posX[0].id: expected an identifier (UUID), found \"6ba7b810-9dad-11d1-80b4-00c04fd430c\""},
        {miniText(layerText(R"({"posX":{}})")), "layers[2].tracks.posX: expected a list, found an object"},
        {miniText(R"({"name":"L","loop":"PingPong","path":[],"tracks":{}})"),
         "layers[2].loop: expected one of \"off\", \"loop\", \"pingPong\", \"continue\", found \"PingPong\""},
        {miniText(R"({"name":"L","loop":"off","path":[[1,2,3]],"tracks":{}})"),
         "layers[2].path[0]: expected a point (a list of two numbers), found a list of 3 values"},
        {miniText(R"({"name":7,"loop":"off","path":[],"tracks":{}})"), "layers[2].name: expected a string, found a number"},
        {miniText("[]"), "layers[2]: expected an object, found a list"},
        {miniText(layerText(), R"(,"audioPath":false)"), "audioPath: expected a string, found a boolean"},
        {R"({"version":2.5,"layers":[]})", "version: expected a whole number, found a fraction"},
        {R"({"version":"2","layers":[]})", "version: expected a whole number, found a string"},
        {R"({"version":9223372036854775808,"layers":[]})", "version: whole number out of range"},
        {R"({"version":1e19,"layers":[]})", "version: whole number out of range"},
        {R"({"version":2,"layers":[{},{},{},{}]})", "layers: too many entries (4; at most 3)"},
        {"[]", "top-level value: expected an object, found a list"},
    };
    for (const Case& c : cases) {
        const auto d = decodeJson<Mini>(c.text, mapMini);
        EXPECT_FALSE(d.ok()) << c.text;
        EXPECT_EQ(d.error, c.error) << c.text;
    }
    // Parse errors come through the same channel.
    EXPECT_EQ(decodeJson<Mini>("{", mapMini).error.rfind("not valid JSON", 0), 0u);
}

TEST(JsonMapper, WholeNumberForms) {
    struct Case {
        const char* text;
        std::int64_t value;
    };
    for (const Case c : {Case{"10", 10}, Case{"10.0", 10}, Case{"1e2", 100}, Case{"-0", 0},
                         Case{"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
                         Case{"9223372036854775807", std::numeric_limits<std::int64_t>::max()}}) {
        const JsonParsed p = parseJson(c.text);
        ASSERT_TRUE(p.ok()) << c.text;
        EXPECT_EQ(JsonNode(p.value).integer(), c.value) << c.text;
    }
}

// --- Identifiers ---------------------------------------------------------------------

TEST(JsonIdentifiers, WrittenUpperCaseReadInEitherCase) {
    const QUuid id("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}");
    EXPECT_EQ(uuidToText(id), "6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
    EXPECT_EQ(uuidFromText("6ba7b810-9dad-11d1-80b4-00c04fd430c8"), id);
    EXPECT_EQ(uuidFromText("6BA7B810-9dad-11D1-80b4-00C04FD430C8"), id);
    EXPECT_EQ(uuidFromText("00000000-0000-0000-0000-000000000000"), QUuid());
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
    ASSERT_TRUE(writeFileAtomically(path, QByteArrayView("first"), &error)) << error;
    ASSERT_TRUE(writeFileAtomically(path, QByteArrayView("second"), &error)) << error;
    QByteArray bytes;
    ASSERT_TRUE(readFileBounded(path, 100, bytes, &error)) << error;
    EXPECT_EQ(bytes, "second");
    EXPECT_EQ(QDir(dir.filePath("sub/folder")).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A target whose folder cannot exist (its parent is a file) fails and changes nothing.
    EXPECT_FALSE(writeFileAtomically(dir.filePath("sub/folder/a.json/b.json"), QByteArrayView("x"), &error));
    EXPECT_FALSE(error.empty());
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
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(readFileBounded(path, 3 * 1024 * 1024, bytes, &error)) << error;
    EXPECT_EQ(bytes.size(), 3 * 1024 * 1024);
    EXPECT_FALSE(readFileBounded(dir.path(), 100, bytes, &error));
    EXPECT_FALSE(readFileBounded(dir.filePath("nope"), 100, bytes, &error));
}
