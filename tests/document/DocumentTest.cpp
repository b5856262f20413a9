// The project file format: strict decoding with key paths, documented defaults of
// optional keys, canonical encoding and the bounds on what a file can make us do.
#include "DocTestUtil.h"

#include "document/Document.h"
#include "document/FileIO.h"
#include "document/Snapshot.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <string>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Holds exactly the eight required top-level keys and no optional one, so other tests can also use
// it as a plain starting point.
const char* kMinimal = R"({"version":2,"duration":10,"loop":false,"markers":[],"exportResolution":1080,
"exportFPS":30,"exportProRes":false,"layers":[]})";

// The JSON of a project with every field set.
JsonValue fullJson() {
    // Identifiers are new on each call, so results of two calls never compare equal. A test takes
    // one value and changes copies of it.
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    return projectToJson(snapshotProject(*p));
}

// Goes through text instead of handing over the tree, so a changed value meets the same reader as
// a file's bytes.
JsonDecoded<ProjectData> decodeValue(const JsonValue& v) { return decodeProject(encodeJson(v, JsonStyle::compact).text); }

} // namespace

TEST(ProjectFile, SmallestFileReadsWithEveryOptionalKeyAbsent) {
    const auto d = decodeProject(kMinimal);
    ASSERT_TRUE(d.ok()) << d.error;
    const ProjectData& p = *d.value;
    EXPECT_EQ(p.version, 2);
    EXPECT_EQ(p.duration, 10);
    EXPECT_EQ(p.exportResolution, 1080);
    EXPECT_EQ(p.exportFPS, 30);
    EXPECT_TRUE(p.layers.empty());
    // Absent keys leave these members empty: the decoder doesn't fill in a default, and later code
    // can still tell "not stored" from a stored value.
    EXPECT_FALSE(p.audioPath || p.canvasW || p.canvasH || p.background || p.look || p.exportScale ||
                 p.exportCodec || p.bands || p.links || p.nodePositions || p.audioOffset);
}

TEST(ProjectFile, NullReadsLikeAnAbsentOptionalKey) {
    const JsonValue full = fullJson();
    // The last three pointers reach optional keys inside a keyframe or a link, where the same rule
    // holds as at the top level.
    const char* pointers[] = {"/audioPath", "/canvasW", "/canvasH", "/background", "/look", "/exportScale",
                              "/exportCodec", "/bands", "/links", "/nodePositions", "/audioOffset",
                              "/layers/0/tracks/colorA/0/rgba", "/layers/0/tracks/R0/0/bez", "/links/0/layer"};
    for (const char* ptr : pointers) {
        SCOPED_TRACE(ptr);
        const JsonValue::json_pointer jp(ptr);
        // A pointer that is not in the full project would make both copies below meaningless, so
        // its presence is checked first.
        ASSERT_TRUE(full.contains(jp));
        JsonValue nulled = full;
        nulled[jp] = nullptr;
        JsonValue absent = full;
        // A key is erased through its parent: for "/links/0/layer" the parent is "/links/0" and
        // the key "layer".
        absent[jp.parent_pointer()].erase(jp.back());
        const auto a = decodeValue(nulled);
        const auto b = decodeValue(absent);
        ASSERT_TRUE(a.ok()) << a.error;
        ASSERT_TRUE(b.ok()) << b.error;
        EXPECT_EQ(*a.value, *b.value);
        // Shows that the key carries data. Without this, a key the decoder ignores altogether
        // would pass the comparison above.
        EXPECT_NE(*b.value, *decodeValue(full).value);
    }
}

TEST(ProjectFile, EachMissingRequiredKeyFailsNamingItsPath) {
    const JsonValue full = fullJson();
    std::vector<std::string> pointers;
    for (const char* k : {"version", "duration", "loop", "markers", "exportResolution", "exportFPS", "exportProRes", "layers"})
        pointers.push_back(std::string("/") + k);
    for (const char* k : {"id", "name", "visible", "mode", "stampShape", "base", "colors", "tracks", "loopModes",
                          "guideType", "spin", "followTangent", "decayType", "path", "pathClosed", "pathSmooth",
                          "colorMode", "penHead", "comet", "clipStart", "clipEnd", "clipEase", "dissolve",
                          "outStart", "outEnd"})
        pointers.push_back(std::string("/layers/0/") + k);
    // These are required only once a look is there; a look that is absent or null as a whole is
    // accepted.
    for (const char* k : {"on", "glow", "glowSize", "core", "afterglow", "fadeTo", "grain", "grainSize", "scanlines",
                          "vignette", "curve", "flicker", "tint", "tintAmount"})
        pointers.push_back(std::string("/look/") + k);
    for (const char* k : {"id", "time", "value", "ease"}) pointers.push_back(std::string("/layers/0/tracks/R0/0/") + k);
    // A colour needs all four channels wherever it occurs: in the background, in a layer's fixed
    // colours and in a keyframe.
    for (const char* k : {"r", "g", "b", "a"}) {
        pointers.push_back(std::string("/background/") + k);
        pointers.push_back(std::string("/layers/0/colors/colorB/") + k);
        pointers.push_back(std::string("/layers/0/tracks/colorA/1/rgba/") + k);
    }
    for (const char* k : {"id", "time"}) pointers.push_back(std::string("/markers/0/") + k);
    for (const char* k : {"id", "name", "low", "high", "gain", "floor", "attack", "release"})
        pointers.push_back(std::string("/bands/1/") + k);
    for (const char* k : {"id", "band", "param", "amount"}) pointers.push_back(std::string("/links/0/") + k);

    // The terms follow the lists above, with 12 for four channels in three places, 77 in all. A
    // key added to or dropped from a list has to be matched here.
    EXPECT_EQ(pointers.size(), 8u + 25 + 14 + 4 + 12 + 2 + 8 + 4);
    for (const std::string& ptr : pointers) {
        SCOPED_TRACE(ptr);
        const JsonValue::json_pointer jp(ptr);
        ASSERT_TRUE(full.contains(jp));
        // For a required key, null is refused just as absence is, but with its own wording, so
        // each pointer is decoded twice.
        for (bool asNull : {false, true}) {
            JsonValue broken = full;
            if (asNull) broken[jp] = nullptr;
            else broken[jp.parent_pointer()].erase(jp.back());
            const auto d = decodeValue(broken);
            EXPECT_FALSE(d.ok());
            // The whole message is compared. A null at "/look/tint" must give "look.tint: required
            // key is null".
            EXPECT_EQ(d.error, keyPathOf(ptr) + (asNull ? ": required key is null" : ": required key is missing"));
        }
    }
}

TEST(ProjectFile, WrongFormsAndEnumerationCaseFailNamingThePath) {
    const JsonValue full = fullJson();
    struct Case {
        const char* pointer;
        JsonValue value;
        const char* problemStart;
    };
    // Each case puts one wrong value into an otherwise full project. Names of enumerations are
    // case-sensitive, so "Pen" is refused where "pen" is read. An optional key such as exportCodec
    // may be null but not wrong. The null in base is reported as a wrong form, not as a missing
    // key, because R0 is an entry of a map and not a required key.
    const Case cases[] = {
        {"/duration", "10", "expected a number, found a string"},
        {"/exportFPS", 30.5, "expected a whole number, found a fraction"},
        {"/loop", 1, "expected true or false"},
        {"/layers/0/id", "not-a-uuid", "expected an identifier"},
        {"/layers/0/mode", "Pen", "expected one of \"pen\", \"stamp\""},
        {"/layers/0/clipEase", "EaseIn", "expected one of"},
        {"/layers/0/loopModes/R0", "PingPong", "expected one of"},
        {"/exportCodec", "H264", "expected one of \"h264\", \"hevc\", \"prores\""},
        {"/look/tint", "Green", "expected one of"},
        {"/layers/0/path/1", JsonValue::array({1, "x"}), "expected a number"},
        {"/layers/0/tracks/R0/0/bez", JsonValue::array({0.1, true}), "expected a number"},
        {"/nodePositions/sound", JsonValue::array({1, 2, 3}), "expected a point"},
        {"/layers", JsonValue::object(), "expected a list"},
        {"/layers/0/base/R0", nullptr, "expected a number, found null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        const JsonValue::json_pointer jp(c.pointer);
        JsonValue broken = full;
        broken[jp] = c.value;
        const auto d = decodeValue(broken);
        ASSERT_FALSE(d.ok());
        const std::string prefix = keyPathOf(c.pointer) + ": ";
        // An element of a list is named by its own path.
        EXPECT_EQ(d.error.rfind(keyPathOf(c.pointer), 0), 0u) << d.error;
        // The reason is searched for rather than expected at a fixed place, because the path
        // before it can be longer than the pointer: the "x" put into "/layers/0/path/1" is the
        // second number of that point, so its path gains a further index.
        EXPECT_NE(d.error.find(c.problemStart), std::string::npos) << d.error;
    }
    // There is no key to name at this level, so the message says "top-level value" in place of a
    // path.
    EXPECT_EQ(decodeProject("[1, 2]").error, "top-level value: expected an object, found a list");
    EXPECT_NE(decodeProject("{\"version\": 2,").error.find("not valid JSON"), std::string::npos);
    EXPECT_FALSE(decodeProject(R"({"version":2,"duration":1e400})").ok());
}

TEST(ProjectFile, UnknownKeysAndKeyOrderDoNotMatter) {
    JsonValue full = fullJson();
    const auto plain = decodeValue(full);
    ASSERT_TRUE(plain.ok());
    // Unknown keys are added at three depths: the project, a layer and the look. Equality with the
    // plain result means they are dropped on reading and not carried along.
    full["somethingNew"] = JsonValue::array({1, 2});
    full["layers"][0]["futureField"] = "x";
    full["look"]["extra"] = true;
    const auto extra = decodeValue(full);
    ASSERT_TRUE(extra.ok()) << extra.error;
    EXPECT_EQ(*extra.value, *plain.value);

    // Reversed member order in the text reads the same.
    const std::string reversed =
        R"({"layers":[],"exportProRes":false,"exportFPS":30,"exportResolution":1080,"markers":[],"loop":false,"duration":10,"version":2})";
    // Both texts hold the same eight keys with the same values, so only their order could make a
    // difference.
    EXPECT_EQ(*decodeProject(reversed).value, *decodeProject(kMinimal).value);
}

TEST(ProjectFile, CanonicalBytesAreStableAndIdentifiersUpperCase) {
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    const std::string a = bytesOf(*p);
    const std::string b = bytesOf(*p);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // QUuid gives lower-case digits, so this exact spelling must not occur in the bytes while its
    // upper-case form must.
    const std::string id = p->layers().front()->id().toString(QUuid::WithoutBraces).toStdString();
    EXPECT_EQ(a.find(id), std::string::npos) << "identifiers are written in upper case";
    EXPECT_NE(a.find(QString::fromStdString(id).toUpper().toStdString()), std::string::npos);
    // rfind from position 0 tests the start of the text. It pins the layout: two spaces of indent,
    // a space on both sides of the colon, and audioOffset as the first key.
    EXPECT_EQ(a.rfind("{\n  \"audioOffset\" : -0.75,\n  \"audioPath\" : ", 0), 0u);

    // A lower-case identifier reads; written back it is upper case and the bytes are unchanged.
    JsonValue v = JsonValue::parse(a);
    // Only one spelling of each identifier is lowered: the layer's own, and below it the link's
    // reference to a band. Their counterparts stay in upper case, so the two cases must read as
    // the same identifier.
    v["layers"][0]["id"] = QString::fromStdString(id).toLower().toStdString();
    v["links"][0]["band"] = QString::fromStdString(v["links"][0]["band"].get<std::string>()).toLower().toStdString();
    const auto d = decodeValue(v);
    ASSERT_TRUE(d.ok()) << d.error;
    EXPECT_EQ(encodeProject(*d.value), a);
}

TEST(ProjectFile, RecordWriterAgreesWithTheGeneralWriter) {
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    // The snapshot is changed directly, to put values into the record that fullProject doesn't
    // set: points of three numbers and of none, an empty node name, and keys that need escaping.
    ProjectData d = snapshotProject(*p);
    d.layers[0].path.push_back({1, 2, 3});
    d.layers[0].path.push_back({});
    // Negative zero equals zero when compared as a number, so only comparing the text shows
    // whether its sign is written.
    d.layers[0].base["we\"ird\u00E9\n"] = -0.0;
    d.nodePositions->emplace("", Point{1e300, -1e-300});
    (*d.links)[0].param = "tab\there";
    // The tree from projectToJson, written by encodeJson, serves as the reference; the direct
    // encoder must match it byte for byte.
    EXPECT_EQ(encodeProject(d), encodeJson(projectToJson(d)).text);
    SessionData s{d, QStringLiteral("/a/\u201Cb\u201D.orvane"), true, 1.5};
    EXPECT_EQ(encodeSession(s).text, encodeJson(sessionToJson(s), JsonStyle::compact).text);
    s.filePath.reset();
    EXPECT_EQ(encodeSession(s).text, encodeJson(sessionToJson(s), JsonStyle::compact).text);
    // A default project covers the empty lists and absent optional keys that the full one never
    // has.
    EXPECT_EQ(encodeProject(ProjectData{}), encodeJson(projectToJson(ProjectData{})).text);

    // Texts of every kind, as names of layers and bands and as paths: other scripts, pairs
    // of UTF-16 units (one across every place a long text is cut at), lone halves of a
    // pair, characters that are escaped.
    QString pairs = QString(16'382, QLatin1Char('a'));
    for (int i = 0; i < 3000; ++i) pairs += QStringLiteral("b\U0001F600");
    const QString texts[] = {
        QStringLiteral("Spiral"),
        QStringLiteral("\u00E9\u4E2D \U0001F600 \u007F"),
        pairs,
        QString(70'000, QLatin1Char('n')),
        QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"),
        QStringLiteral("end") + QChar(0xD83D),
        QChar(0xDE00) + QStringLiteral("start"),
        QStringLiteral("q\"b\\c\n\t\x01"),
    };
    // Each text goes into a layer name, a band name and a path at once, then also into the
    // session's own path. The trace shows only its first 20 units, as some texts are very long.
    for (const QString& t : texts) {
        SCOPED_TRACE(t.left(20).toStdString());
        ProjectData named = d;
        named.layers[1].name = t;
        (*named.bands)[0].name = t;
        named.audioPath = t;
        EXPECT_EQ(encodeProject(named), encodeJson(projectToJson(named)).text);
        const SessionData withPath{named, t, false, 0};
        EXPECT_EQ(encodeSession(withPath).text, encodeJson(sessionToJson(withPath), JsonStyle::compact).text);
    }

    // A string that is not UTF-8 cannot be written either.
    (*d.links)[0].param = "\xFF";
    EXPECT_EQ(encodeProject(d), "");
    EXPECT_EQ(encodeProjectChecked(d).error, "links[0].param: cannot encode a string that is not UTF-8");
}

TEST(ProjectFile, ThreeNumberHandlesAndScreenLinksRoundTrip) {
    const JsonValue full = fullJson();
    const auto d = decodeValue(full);
    ASSERT_TRUE(d.ok());
    const KeyTrack& r0 = d.value->layers[0].tracks.at("R0");
    // Three handle numbers stay three; they are not padded to the four that other keys carry.
    EXPECT_EQ(r0[1].bez, (std::vector<double>{0.25, 0.5, 0.75}));
    ASSERT_TRUE(d.value->links);
    EXPECT_FALSE((*d.value->links)[1].layer);
    const JsonValue again = projectToJson(*d.value);
    // A link without a layer is written with the key left out, not as null, although both would
    // read the same.
    EXPECT_FALSE(again["links"][1].contains("layer"));
    EXPECT_EQ(again["layers"][0]["tracks"]["R0"][1]["bez"].size(), 3u);
}

TEST(ProjectFile, NonFiniteNumbersGiveNoBytesAndSayWhere) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double x : bad) {
        FakeSoundLoader sound;
        auto p = fullProject(sound.loader());
        // Uses the second layer, so the expected path also proves that the index is reported. The
        // value has to pass through the setter and the snapshot unchanged for the encoder to be
        // what refuses it.
        p->layers()[1]->setBaseValue(Param::R0, x);
        EXPECT_EQ(bytesOf(*p), "");
        const JsonEncoded e = encodeProjectChecked(snapshotProject(*p));
        EXPECT_EQ(e.error, "layers[1].base.R0: cannot encode a number that is not finite");
    }
    ProjectData d;
    d.layers.emplace_back();
    // The indices count from zero: the second number of the first point is path[0][1].
    d.layers[0].path = {{0, std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_EQ(encodeProjectChecked(d).error, "layers[0].path[0][1]: cannot encode a number that is not finite");
}

TEST(ProjectFile, BoundsRefuseHostileFilesCleanly) {
    // Lists longer than any real project.
    JsonValue many = JsonValue::parse(kMinimal);
    many["markers"] = JsonValue::array();
    // The loop runs to the limit inclusive, giving one entry too many. The entries are bare zeros,
    // not markers, yet the error is about the count, so the length is judged before the entries.
    for (std::size_t i = 0; i <= kMaxFileMarkers; ++i) many["markers"].push_back(0);
    EXPECT_EQ(decodeValue(many).error, "markers: too many entries (100001; at most 100000)");

    JsonValue point = fullJson();
    point["layers"][0]["path"][0] = JsonValue::array();
    // Here the entries are valid numbers, so their count is the only ground for refusal.
    for (std::size_t i = 0; i <= kMaxFilePointNumbers; ++i) point["layers"][0]["path"][0].push_back(1.0);
    EXPECT_NE(decodeValue(point).error.find("layers[0].path[0]: too many entries"), std::string::npos);

    // Nesting deeper than the reader allows.
    std::string deep = R"({"version":2,"x":)";
    // The 200 lists sit under a key the decoder doesn't know, so the depth limit has to hold for
    // parts that would otherwise be skipped.
    deep += std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_NE(decodeProject(deep).error.find("nests lists and objects more than"), std::string::npos);

    // A file above 256 MB is refused before it is read (a sparse file costs nothing).
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.orvane"));
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit. Sizes in the message are rounded up, so 256 MB and one byte is
    // reported as 257 MB.
    ASSERT_TRUE(f.resize(static_cast<qint64>(kMaxProjectFileBytes) + 1));
    f.close();
    const auto r = readProjectFile(big);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.error, "the file is too large (257 MB; the limit is 256 MB)");

    // Not a regular file.
    EXPECT_EQ(readProjectFile(dir.path()).error, "not a regular file");
}

TEST(ProjectFile, SessionRecordRoundTripsCompact) {
    FakeSoundLoader sound;
    auto p = fullProject(sound.loader());
    SessionData s{snapshotProject(*p), QStringLiteral("/home/me/a \u00E9.orvane"), true, 3.25};
    const JsonEncoded e = encodeSession(s);
    ASSERT_TRUE(e.ok()) << e.error;
    // The first layer's name contains a line break, so this also shows that the break is escaped
    // and the record stays on one line.
    EXPECT_EQ(e.text.find('\n'), std::string::npos);
    const auto back = decodeSession(e.text);
    ASSERT_TRUE(back.ok()) << back.error;
    EXPECT_EQ(*back.value, s);
    // A project never saved has no path; it must come back empty and not as an empty string.
    s.filePath.reset();
    const auto untitled = decodeSession(encodeSession(s).text);
    ASSERT_TRUE(untitled.ok());
    EXPECT_FALSE(untitled.value->filePath);
    // Errors inside the project are prefixed with its place in the session, so a missing version
    // is reported as project.version.
    EXPECT_EQ(decodeSession(R"({"project":{},"dirty":true,"time":0})").error, "project.version: required key is missing");
}
