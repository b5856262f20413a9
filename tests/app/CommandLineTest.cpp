/*
 * These tests pin down how command-line text becomes a run, preferences and a demo project.
 * Argument lists are wrapped in Args, then go to the number parsers, to chooseRun, or to
 * preferenceFlags and demoProjectWithFlags, which read flags independently of each other. Two
 * kinds of warnings are compared word for word: those the set-up sends through a LinePrinter about
 * values, and those argumentWarnings returns about arguments the chosen run leaves unused. Most
 * cases sit in tables, where each row is a fresh argument list and the failing row is printed. The
 * tests share no state, since each project is made anew.
 */
#include "app/ArgumentCheck.h"
#include "app/CommandLine.h"
#include "model/Presets.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvane;

namespace {
// Args takes the program's name as its first entry, so one is put in front; without it the first
// flag of a test would stand in the name's place.
Args argsOf(std::vector<std::string> a) {
    a.insert(a.begin(), "orvane");
    return Args(std::move(a));
}
} // namespace

// The lookup goes by position alone. The first "--time" is followed by "--zoom", which is returned
// although it looks like a flag, and the later "--time 3" is not reached. "--last" ends the list,
// so it has no value, yet has() still reports it.
TEST(Args, FlagValueTakesWhateverFollowsTheFirstOccurrence) {
    const Args a = argsOf({"--time", "--zoom", "--time", "3", "--last"});
    EXPECT_EQ(a.value("--time"), "--zoom");
    EXPECT_FALSE(a.value("--last").has_value());
    EXPECT_FALSE(a.value("--missing").has_value());
    EXPECT_TRUE(a.has("--last"));
    // Flag names are matched with their case.
    EXPECT_FALSE(a.has("--Last"));
}

// All three parsers need the whole text to be a number. They differ in what they let through:
// parseNumber gives finite values only, parseNumberOrInfinity also gives infinities, and
// parseInteger refuses a decimal point.
TEST(Args, Numbers) {
    EXPECT_EQ(parseNumber("1.5e2"), 150);
    EXPECT_EQ(parseNumber("-3"), -3);
    // The decimal mark is a point whatever the user's language, so a comma makes the text no
    // number rather than 1 or 15.
    EXPECT_FALSE(parseNumber("1,5"));
    EXPECT_FALSE(parseNumber("nan"));
    EXPECT_FALSE(parseNumber("inf"));
    // A double ends near 1.8e308, so 1e999 overflows and is refused just as "inf" is.
    EXPECT_FALSE(parseNumber("1e999"));
    EXPECT_FALSE(parseNumber("3s"));
    EXPECT_FALSE(parseNumber(""));
    EXPECT_EQ(parseInteger("+2"), 2);
    EXPECT_EQ(parseInteger("-1"), -1);
    // The value is whole, but the text is not written as an integer.
    EXPECT_FALSE(parseInteger("1.0"));
    // A plus sign goes before the number only, as in an SVG file: one sign, not two.
    EXPECT_EQ(parseNumber("+.5"), 0.5);
    EXPECT_EQ(parseNumberOrInfinity("+inf"), std::numeric_limits<double>::infinity());
    // A parser that strips a leading plus and hands on the rest would read "+-3" as -3, so the
    // character after the plus matters too. A sign with nothing behind it is no number either.
    for (const char* twoSigns : {"+-3", "++3", "+-inf", "+", "+-"}) {
        EXPECT_FALSE(parseNumber(twoSigns)) << twoSigns;
        EXPECT_FALSE(parseNumberOrInfinity(twoSigns)) << twoSigns;
        EXPECT_FALSE(parseInteger(twoSigns)) << twoSigns;
    }
    // A number too large for a double is an infinity, as "inf" is; one too small is 0.
    // Not a number is none, whether it is written "nan" or "soon".
    EXPECT_EQ(parseNumberOrInfinity("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(parseNumberOrInfinity("-1e400"), -std::numeric_limits<double>::infinity());
    // The smallest double above zero is about 4.9e-324. 1e-400 lies below it and becomes 0, which
    // is finite, so both parsers accept it where they part ways over 1e400.
    EXPECT_EQ(parseNumberOrInfinity("1e-400"), 0.0);
    EXPECT_EQ(parseNumber("1e-400"), 0.0);
    for (const char* notANumber : {"nan", "-nan", "NaN", "soon"}) EXPECT_FALSE(parseNumberOrInfinity(notANumber)) << notANumber;
}

// One row of the dispatch table: the arguments, and the kind and path that chooseRun must give for
// them. The path is empty for runs that take none.
struct DispatchCase {
    std::vector<std::string> args;
    Run::Kind kind;
    std::string path;
};

TEST(Dispatch, PrecedenceOfTheRuns) {
    // Help comes before version, and both come before any other run. Next come frame and snapshot,
    // then bench, then selftest, and the window is what remains. When frame and snapshot are both
    // given, the kind is frame but the path is the snapshot's: "--frame a.png --snapshot b.png"
    // renders a frame into b.png. A snapshot or selftest without a value does not count, so the
    // window opens.
    const DispatchCase cases[] = {
        {{"--frame", "a.png", "--snapshot", "b.png"}, Run::Kind::frame, "b.png"},
        {{"--snapshot"}, Run::Kind::window, ""},
        {{"--snapshot", "s.png"}, Run::Kind::snapshot, "s.png"},
        {{"--bench", "--selftest", "dir"}, Run::Kind::bench, ""},
        {{"--selftest"}, Run::Kind::window, ""},
        {{"--selftest", "dir"}, Run::Kind::selftest, "dir"},
        {{"--frame", "f.png", "--bench"}, Run::Kind::frame, "f.png"},
        {{}, Run::Kind::window, ""},
        {{"--frame", "f.png", "--version", "--help"}, Run::Kind::help, ""},
        {{"--selftest", "dir", "--version"}, Run::Kind::version, ""},
    };
    for (const auto& c : cases) {
        // The namespace is spelled out because a TEST body is a member of a class derived from
        // testing::Test, whose own member function Run would otherwise be found first. In
        // Run::Kind above, the lookup skips functions, so it needs no prefix.
        const orvane::Run r = chooseRun(argsOf(c.args));
        EXPECT_EQ(r.kind, c.kind) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.path, c.path) << ::testing::PrintToString(c.args);
    }
}

// The side tab falls back to a default, while the panel height stays unset when no usable number
// is given, so a caller can tell "not given" from a chosen height.
TEST(Preferences, SideAndPanelHeight) {
    EXPECT_EQ(preferenceFlags(argsOf({})).sideTab, "layer");
    EXPECT_EQ(preferenceFlags(argsOf({"--side", "canvas"})).sideTab, "canvas");
    // A value that names no tab leaves the default, so one tab shows highlighted.
    for (const char* other : {"junk", "", "Canvas", "--panel"})
        EXPECT_EQ(preferenceFlags(argsOf({"--side", other})).sideTab, "layer") << other;
    EXPECT_EQ(preferenceFlags(argsOf({"--panel-height", "320"})).timelineHeight, 320);
    EXPECT_FALSE(preferenceFlags(argsOf({"--panel-height", "tall"})).timelineHeight);
    // Held to the heights a drag gives: 110 to 520 points.
    const struct {
        // "inf" and "1e400" end at 520 like 5000 does, so infinities must get through parsing and
        // be clamped afterwards. The two limits themselves, 110 and 520, are allowed values.
        const char* value;
        double height;
    } held[] = {{"5000", 520}, {"1e9", 520}, {"inf", 520}, {"1e400", 520}, {"0", 110}, {"-50", 110}, {"110", 110}, {"520", 520}};
    for (const auto& c : held) EXPECT_EQ(preferenceFlags(argsOf({"--panel-height", c.value})).timelineHeight, c.height) << c.value;
    // Not a number has no place in the range, so it is dropped instead of being clamped to either
    // end.
    EXPECT_FALSE(preferenceFlags(argsOf({"--panel-height", "nan"})).timelineHeight);
}

// The demo lasts 10 s and its playhead starts at the end. Thus "99" gives 10 by clamping, while
// "soon" gives 10 because nothing moved; the warnings table further down tells the two apart.
TEST(SetupFlags, TimeIsClampedAndBadValuesIgnored) {
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--time", "-3"}))->time(), 0);
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--time", "99"}))->time(), 10);
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--time", "2.25"}))->time(), 2.25);
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--time", "soon"}))->time(), 10);
}

// An infinity follows the same rules as any number: below 0 is 0, above the duration is
// the duration, whether it is written "inf" or as a number too large for a double. Not a
// number leaves the playhead where it is, whether it is written "nan" or "soon".
TEST(SetupFlags, TimeThatIsNotFiniteIsClampedLikeAnyOther) {
    // Both "nan" and "inf" expect 10, for different reasons: the first leaves the playhead alone,
    // the second is held to the duration. The negative infinities show the clamp working, as they
    // must reach 0. "1e-400" is read as 0 and used.
    const struct {
        const char* value;
        double time;
    } cases[] = {{"nan", 10},   {"-nan", 10},    {"NaN", 10},   {"-inf", 0},    {"-infinity", 0},
                 {"inf", 10},   {"+inf", 10},    {"1e400", 10}, {"-1e400", 0},  {"1e-400", 0}};
    for (const auto& c : cases) EXPECT_EQ(demoProjectWithFlags(argsOf({"--time", c.value}))->time(), c.time) << c.value;
    // The zoom treats not a number the same way and keeps its starting value of 1.
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--zoom", "nan"}))->timelineZoom(), 1);
}

// The timeline zoom is held to what its slider and menu give (1 to 24): the zoom the
// timeline draws is the one the flag set.
TEST(SetupFlags, ZoomIsHeldToTheTimelinesRange) {
    // Values below 1 are raised to 1, including fractions such as 0.5 that are positive, and
    // everything above 24 is lowered to 24, infinity included.
    const struct {
        const char* value;
        double zoom;
    } cases[] = {{"2", 2}, {"24", 24}, {"99", 24}, {"1e9", 24}, {"inf", 24}, {"0", 1}, {"-1", 1}, {"0.0001", 1}, {"0.5", 1}};
    for (const auto& c : cases) EXPECT_EQ(demoProjectWithFlags(argsOf({"--zoom", c.value}))->timelineZoom(), c.zoom) << c.value;
}

TEST(SetupFlags, Canvas) {
    struct Case { const char* value; int w, h; };
    // The separator is a lower-case x, and empty pieces around it are skipped, so "x640xx480x"
    // still gives 640 and 480. Odd sides go down to the even number below: 1921 becomes 1920 and
    // 1081 becomes 1080. If either side cannot be read, both keep the demo's 1080; the twenty
    // nines do not fit a 64-bit integer, so the readable 5 beside them is not used either.
    const Case cases[] = {{"1920x1080", 1920, 1080}, {"1920X1080", 1080, 1080}, {"1920", 1080, 1080},
                          {"1921x1081", 1920, 1080}, {"x640xx480x", 640, 480}, {"axb", 1080, 1080},
                          {"99999999999999999999x5", 1080, 1080}};
    for (const auto& c : cases) {
        const auto p = demoProjectWithFlags(argsOf({"--canvas", c.value}));
        EXPECT_EQ(p->canvasW(), c.w) << c.value;
        EXPECT_EQ(p->canvasH(), c.h) << c.value;
    }
}

TEST(SetupFlags, LookByNameInAnyCase) {
    const auto p = demoProjectWithFlags(argsOf({"--look", "phosphor"}));
    // Without this flag the test would pass without comparing anything if the list held no preset
    // of that name.
    bool found = false;
    for (const LookPreset& preset : ScreenLook::presets())
        if (preset.name == "Phosphor") {
            EXPECT_EQ(p->look(), preset.look);
            found = true;
        }
    EXPECT_TRUE(found);
    // An unknown name falls back to the clean look instead of failing.
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--look", "nope"}))->look(), ScreenLook::clean);
}

// The stamp is applied before the selection. It leaves one layer, so "--select 1" points past the
// end and the stamp's own layer stays selected.
TEST(SetupFlags, StampReplacesTheLayersAndSelectIsIgnoredOutsideTheList) {
    const auto p = demoProjectWithFlags(argsOf({"--stamp", "2", "--select", "1"}));
    // An ASSERT, since the lines below index the first layer and must not run on an empty list.
    ASSERT_EQ(p->layers().size(), 1u);
    EXPECT_EQ(p->layers()[0]->name(), Presets::stamps()[2].name);
    EXPECT_EQ(p->selectedID(), p->layers()[0]->id());
    EXPECT_TRUE(p->markers().empty());
    EXPECT_EQ(p->layers()[0]->clipEnd(), 4);
    // The demo has three layers. A stamp number past the presets or below zero leaves them all in
    // place.
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--stamp", "999"}))->layers().size(), 3u);
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--stamp", "-1"}))->layers().size(), 3u);
}

TEST(SetupFlags, PathReshapesTheSelectedLayer) {
    const auto p = demoProjectWithFlags(argsOf({"--select", "1", "--path", "--editing"}));
    // --path runs before --select: the demo's first layer is the one reshaped
    ASSERT_EQ(p->layers().size(), 1u);
    const LayerModel& l = *p->layers()[0];
    EXPECT_EQ(l.name(), QString::fromUtf8("Moir\u00E9 Bundle"));
    EXPECT_EQ(l.guideType(), GuideType::path);
    EXPECT_EQ(l.pathPoints()->size(), 8u);
    // The reshaped layer gets its own sampling and loses its keyframe tracks, while its loop modes
    // are kept.
    EXPECT_EQ(l.samplesPerLoop(), 1500);
    EXPECT_TRUE(l.tracks().empty());
    EXPECT_TRUE(l.loopModes().contains(Param::colorA)); // loop modes stay
    EXPECT_TRUE(p->pathEditing());
    // Path editing needs its own flag; "--path" alone only reshapes the layer.
    EXPECT_FALSE(demoProjectWithFlags(argsOf({"--path"}))->pathEditing());
}

// Opening the curves panel also prepares something to show in it: the graph is set to rotation and
// that track's first key, at 0.5, is picked.
TEST(SetupFlags, CurvesPanelSelectsTheFirstRotationKey) {
    const auto p = demoProjectWithFlags(argsOf({"--panel", "curves"}));
    EXPECT_EQ(p->panelMode(), PanelMode::curves);
    EXPECT_EQ(p->graphParam(), Param::rotation);
    // Stops here when no key is picked, as the next lines read through the optional.
    ASSERT_TRUE(p->pickedKey());
    EXPECT_EQ(p->pickedKey()->key.time, 0.5);
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(p->pickedKey()->key.bez, (std::vector<double>{0.35, 0, 0.7, 1.18}));
    EXPECT_EQ(p->layers()[0]->loopMode(Param::rotation), LoopMode::continue_);
    // Panel names, unlike look names, must match in case, so the timeline stays.
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--panel", "Curves"}))->panelMode(), PanelMode::timeline);
}

// Stamp 0 leaves a single layer, which the audio set-up must cope with when it builds links. The
// next test has the demo's full set of layers and gets three links; here there are two. A sound is
// present although no "--audio" was given.
TEST(SetupFlags, AudioPanelWithOneLayerDoesNotCrash) {
    const auto p = demoProjectWithFlags(argsOf({"--stamp", "0", "--panel", "audio"}));
    EXPECT_EQ(p->panelMode(), PanelMode::audio);
    EXPECT_EQ(p->bands().size(), 2u);
    EXPECT_EQ(p->links().size(), 2u); // the link to a second layer is left out
    ASSERT_TRUE(p->audio());
    EXPECT_EQ(p->selectedLinkID(), p->links().front().id);
}

TEST(SetupFlags, AudioPanelKeepsAGivenSound) {
    const auto p = demoProjectWithFlags(argsOf({"--audio", "demo", "--panel", "audio"}));
    ASSERT_TRUE(p->audio());
    // The length is compared with a tolerance rather than exactly.
    EXPECT_NEAR(p->audio()->duration, 10, 0.01);
    EXPECT_EQ(p->links().size(), 3u);
}

TEST(SetupFlags, UnreadableSoundLeavesNoSound) {
    // The start offset applies to a loaded sound only, so with the load failed the 2 is dropped
    // and the offset stays 0.
    const auto p = demoProjectWithFlags(argsOf({"--audio", "/nonexistent/sound.wav", "--audio-start", "2"}));
    EXPECT_FALSE(p->audio());
    EXPECT_EQ(p->audioOffset(), 0);
}

namespace {
// The warnings the set-up gives for `args`, and the project it made.
std::vector<std::string> setUpWarnings(std::vector<std::string> args) {
    std::vector<std::string> lines;
    // One printer serves both calls below, so the lines arrive in the order of the calls: the
    // preferences' warnings first, then the project's.
    const LinePrinter warn = [&](const std::string& line) { lines.push_back(line); };
    const Args a = argsOf(std::move(args));
    (void)preferenceFlags(a, warn);
    (void)demoProjectWithFlags(a, warn);
    return lines;
}
} // namespace

// A set-up value that is not used never stops the run; a warning names the flag, its value
// and what holds instead. Values that are used say nothing.
TEST(SetupFlags, AValueNotUsedIsNamedWithWhatHoldsInstead) {
    // Both the wording and the number of warnings must match. The first row gives many good values
    // at once and must be silent: stamp 1 leaves one layer, so "--select 0" is in range. Ranges in
    // the text follow the project as it is at that moment, as in "0 to 0" after a stamp against "0
    // to 2" for the demo. "-0" equals 0, so it does not count as before the start. Canvas sides
    // are raised to 64 as well as rounded down: 7x5 gives 64x64.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"--time", "4.5", "--canvas", "1920x1080", "--look", "phosphor", "--panel", "curves", "--stamp", "1", "--select",
          "0", "--zoom", "2", "--audio", "demo", "--audio-start", "1", "--side", "canvas", "--panel-height", "300", "--path"},
         {}},
        {{"--side", "Canvas"}, {"warning: --side \"Canvas\": not a side tab (layer or canvas); the layer tab shows"}},
        {{"--panel-height", "tall"}, {"warning: --panel-height \"tall\": not a number; the bottom panel keeps its height"}},
        {{"--time", "soon"}, {"warning: --time \"soon\": not a number; the playhead stays at 10 s"}},
        {{"--audio", "/nonexistent/sound.wav"},
         {"warning: --audio \"/nonexistent/sound.wav\": cannot load the sound file \u201Csound.wav\u201D: the file does "
          "not exist; the project has no sound"}},
        {{"--zoom", "1,5"}, {"warning: --zoom \"1,5\": not a number; the timeline zoom stays at 1"}},
        {{"--audio-start", "later"}, {"warning: --audio-start \"later\": not a number; the sound starts at 0 s"}},
        {{"--stamp", "5"}, {"warning: --stamp \"5\": not a stamp preset (0 to 4); the layers stay as they were"}},
        {{"--stamp", "1", "--select", "1"}, {"warning: --select \"1\": not a layer's number (0 to 0); layer 0 stays selected"}},
        {{"--select", "-1"}, {"warning: --select \"-1\": not a layer's number (0 to 2); layer 0 stays selected"}},
        {{"--canvas", "1920"}, {"warning: --canvas \"1920\": not WIDTHxHEIGHT in whole numbers; the canvas stays 1080x1080"}},
        {{"--panel", "graph"}, {"warning: --panel \"graph\": not a panel (timeline, curves or audio); the bottom panel shows the timeline"}},
        {{"--editing"}, {"warning: --editing: it goes with --path, which is not given; ignored"}},
        {{"--zoom", "2", "--time"}, {"warning: --time: no value follows it; the playhead stays at 10 s"}},
        // A value held within its range says where it was held, whatever it was.
        {{"--time", "nan"}, {"warning: --time \"nan\": not a number; the playhead stays at 10 s"}},
        {{"--time", "inf"}, {"warning: --time \"inf\": after the end of the project (10 s); the playhead is at 10 s"}},
        {{"--time", "1e400"}, {"warning: --time \"1e400\": after the end of the project (10 s); the playhead is at 10 s"}},
        {{"--zoom", "99"}, {"warning: --zoom \"99\": the timeline zoom goes from 1 to 24; the timeline zoom is 24"}},
        {{"--zoom", "1e9"}, {"warning: --zoom \"1e9\": the timeline zoom goes from 1 to 24; the timeline zoom is 24"}},
        {{"--zoom", "0"}, {"warning: --zoom \"0\": the timeline zoom goes from 1 to 24; the timeline zoom is 1"}},
        {{"--zoom", "-1"}, {"warning: --zoom \"-1\": the timeline zoom goes from 1 to 24; the timeline zoom is 1"}},
        {{"--zoom", "0.0001"}, {"warning: --zoom \"0.0001\": the timeline zoom goes from 1 to 24; the timeline zoom is 1"}},
        {{"--zoom", "24"}, {}},
        {{"--panel-height", "5000"},
         {"warning: --panel-height \"5000\": the bottom panel is 110 to 520 points tall; its height is set to 520 points"}},
        {{"--panel-height", "1e9"},
         {"warning: --panel-height \"1e9\": the bottom panel is 110 to 520 points tall; its height is set to 520 points"}},
        {{"--panel-height", "0"},
         {"warning: --panel-height \"0\": the bottom panel is 110 to 520 points tall; its height is set to 110 points"}},
        {{"--panel-height", "-50"},
         {"warning: --panel-height \"-50\": the bottom panel is 110 to 520 points tall; its height is set to 110 points"}},
        {{"--audio", "demo", "--audio-start", "1e400"},
         {"warning: --audio-start \"1e400\": outside the starts at which the sound plays in the project; the sound starts at 9.9 s"}},
        {{"--time", "-3"}, {"warning: --time \"-3\": before the start of the project; the playhead is at 0 s"}},
        {{"--time", "-0"}, {}},
        {{"--canvas", "0x0"}, {"warning: --canvas \"0x0\": a side is an even number from 64 to 8192; the canvas is 64x64"}},
        {{"--canvas", "-5x3"}, {"warning: --canvas \"-5x3\": a side is an even number from 64 to 8192; the canvas is 64x64"}},
        {{"--canvas", "100000x100000"},
         {"warning: --canvas \"100000x100000\": a side is an even number from 64 to 8192; the canvas is 8192x8192"}},
        {{"--canvas", "7x5"}, {"warning: --canvas \"7x5\": a side is an even number from 64 to 8192; the canvas is 64x64"}},
        {{"--canvas", "1921x1081"},
         {"warning: --canvas \"1921x1081\": a side is an even number from 64 to 8192; the canvas is 1920x1080"}},
        {{"--canvas", "64x8192"}, {}},
        {{"--audio-start", "2"}, {"warning: --audio-start \"2\": the project has no sound; ignored"}},
        {{"--audio", "demo", "--audio-start", "50"},
         {"warning: --audio-start \"50\": outside the starts at which the sound plays in the project; the sound starts at 9.9 s"}},
        // A name that is not UTF-8 would name another file: refused for what it is.
        {{"--audio", "mix\x80.wav"},
         {"warning: --audio \"mix\x80.wav\": its name is not UTF-8 text, which Orvane cannot keep; the project has no sound"}},
    };
    for (const auto& c : cases) EXPECT_EQ(setUpWarnings(c.args), c.warnings) << ::testing::PrintToString(c.args);
    // A value cut to a bounded length: a huge one does not flood the terminal.
    const auto huge = setUpWarnings({"--time", std::string(100000, '9') + "s"});
    // The trailing "s" makes the text no number at all. Without it the nines would overflow to an
    // infinity, and the warning would be the one for a time after the end.
    ASSERT_EQ(huge.size(), 1u);
    // The bound leaves room for the fixed words and the shortened value, while a value printed in
    // full would exceed it many times over.
    EXPECT_LT(huge[0].size(), 400u);
}

// A frame draws the canvas alone: the flags that change only the window are left as they
// are, without a word of their values (the run's argument warnings say they are ignored).
TEST(SetupFlags, AFrameLeavesTheWindowsFlagsAlone) {
    std::vector<std::string> lines;
    const LinePrinter warn = [&](const std::string& line) { lines.push_back(line); };
    // With the window as the picture, the zoom, the selection and the lone "--editing" would each
    // bring a warning. Here they are skipped before their values are looked at, while "--time"
    // still counts because it changes what the canvas shows.
    const auto p = demoProjectWithFlags(argsOf({"--zoom", "nan", "--select", "9", "--editing", "--time", "3"}), warn,
                                        Picture::frame);
    EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_EQ(p->timelineZoom(), 1);
    EXPECT_EQ(p->time(), 3);
    // A good zoom is left out of a frame as well, not just a bad one; the next line shows the same
    // value taking effect for the window.
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--zoom", "3"}), {}, Picture::frame)->timelineZoom(), 1);
    EXPECT_EQ(demoProjectWithFlags(argsOf({"--zoom", "3"}), {}, Picture::window)->timelineZoom(), 3);
}

// What a run leaves unused is named; what it uses is not.
TEST(ArgumentWarnings, NameWhatTheRunDoesNotUse) {
    // These warnings come from the arguments and the chosen run alone, before any set-up. A word
    // taken as a value is not counted again as a flag, so in "--look --time" the last word is no
    // repeat of "--time". "--selftest --look" does give two warnings, one for the odd value and
    // one for the set-up flag. Of several files, the first with the project extension in any case
    // is opened, even if another stands before it. Help stays silent about unknown flags.
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"--snapshot", "a.png", "--time", "3", "--path", "--editing", "--look", "--time"}, {}},
        {{"--frame", "a.png", "--time", "3", "--path", "--look", "--time"}, {}},
        {{"--snapshot", "s.png", "--side", "canvas", "--panel-height", "300", "--zoom", "5", "--select", "1"}, {}},
        {{"--frame", "f.png", "--side", "canvas", "--panel-height", "300", "--zoom", "5", "--select", "1", "--path", "--editing"},
         {"warning: --side \"canvas\": ignored; it changes only the window, which --frame does not draw (--snapshot does)",
          "warning: --panel-height \"300\": ignored; it changes only the window, which --frame does not draw (--snapshot does)",
          "warning: --zoom \"5\": ignored; it changes only the window, which --frame does not draw (--snapshot does)",
          "warning: --select \"1\": ignored; it changes only the window, which --frame does not draw (--snapshot does)",
          "warning: --editing: ignored; it changes only the window, which --frame does not draw (--snapshot does)"}},
        {{"--bench", "--bench"}, {}},
        {{"Spiral.orvane"}, {}},
        {{"notes.txt"}, {}}, // the window's alert says why it does not open
        {{"notes.txt", "Spiral.ORVANE", "b.orvane"},
         {"warning: \"notes.txt\": not opened; the window opens one file, \"Spiral.ORVANE\"",
          "warning: \"b.orvane\": not opened; the window opens one file, \"Spiral.ORVANE\""}},
        {{"--path", "Spiral.orvane"}, {"warning: --path: ignored; set-up flags are for --frame and --snapshot"}},
        {{"--bench", "--zoom", "2"}, {"warning: --zoom \"2\": ignored; set-up flags are for --frame and --snapshot"}},
        {{"--selftest", "dir", "--frame"}, {"warning: --frame: no value follows it (a PNG path); ignored"}},
        {{"--snapshot", "s.png", "--frame"},
         {"warning: --frame and --snapshot \"s.png\" are both given: one frame is rendered into \"s.png\""}},
        {{"--frame", "f.png", "--snapshot"}, {"warning: --snapshot: no value follows it; ignored, --frame runs"}},
        {{"--snapshot", "s.png", "--bench", "--selftest", "d"},
         {"warning: --bench: not run, since --snapshot runs first", "warning: --selftest \"d\": not run, since --snapshot runs first"}},
        {{"-x", "--frame", "a.png", "--frame", "b.png"},
         {"warning: -x: not a flag of Orvane; ignored (orvane --help lists them)",
          "warning: --frame \"b.png\": given again; only the first --frame counts"}},
        {{"--help", "--nonsense"}, {}},
        {{"--frame", "--time", "3"}, {"warning: --frame \"--time\": a flag taken as --frame's value (a PNG path)"}},
        {{"--selftest", "--look"},
         {"warning: --selftest \"--look\": a flag taken as --selftest's value (a folder)",
          "warning: --look: ignored; set-up flags are for --frame and --snapshot"}},
    };
    for (const auto& c : cases) {
        const Args a = argsOf(c.args);
        // The run is worked out from the same arguments by chooseRun, so the table also checks
        // that the two agree on which run wins.
        EXPECT_EQ(argumentWarnings(a, chooseRun(a)), c.warnings) << ::testing::PrintToString(c.args);
    }
}
