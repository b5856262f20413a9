/*
 * Builds the project the document tests work on and converts between their ways of naming and
 * storing it. fullProject starts from the demo project and overwrites it through the model's
 * setters, and the tests then snapshot the result into JSON or bytes. projectFrom goes the other
 * way, decoding bytes and applying them to a new model. keyPathOf spells a JSON pointer the way
 * decoding errors name a key, so a test can derive the expected message from the pointer it
 * changed.
 */
#include "DocTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace orvane::testing {

namespace {
// Every call makes a new identifier, so two projects built alike still differ in their bytes.
// Handles and colour start empty; callers fill them in afterwards.
Keyframe key(double t, double v, Ease e) { return Keyframe{QUuid::createUuid(), t, v, e, std::nullopt, std::nullopt}; }
} // namespace

std::unique_ptr<ProjectModel> fullProject(const SoundLoader& loader) {
    auto p = ProjectModel::demo();
    p->setCanvas(1080, 1920);
    p->setBackground(RGBA{16 / 255.0, 24 / 255.0, 48 / 255.0, 1});
    ScreenLook look = ScreenLook::clean;
    look.glow = 0.8;
    look.afterglow = 1.25;
    look.scanlines = 0.3;
    look.tint = PhosphorTint::amber;
    look.tintAmount = 0.45;
    look.on = false;
    p->setLook(look);
    p->setExportCodec(VideoCodec::hevc);
    p->setExportScale(0.5);
    p->setFPS(24);
    p->setLoop(true);
    p->setDuration(12.5);
    // Two markers share the time 1.5 and differ only in their identifiers, so equal times must not
    // merge them.
    p->setMarkers({Marker{QUuid::createUuid(), 4}, Marker{QUuid::createUuid(), 1.5}, Marker{QUuid::createUuid(), 1.5}});

    AudioBand kick = AudioBand::presets().front();
    AudioBand air{QUuid::createUuid(), QStringLiteral("Air \u201Cbright\u201D"), 8000, 16000, 1.5, 0.2, 0.01, 0.5};
    p->setBands({kick, air});
    const QUuid first = p->layers().front()->id();
    // The first link names a layer and the second leaves it empty; tests reach them by these
    // positions as links[0] and links[1].
    p->setLinks({AudioLink{QUuid::createUuid(), kick.id, first, "phase", 30},
                 AudioLink{QUuid::createUuid(), air.id, std::nullopt, "glow", 1}});
    p->setNodePosition(QStringLiteral("sound"), Point{10.5, -20});
    // QUuid writes lower-case digits, so the identifier is raised to upper case to form the node's
    // name.
    p->setNodePosition(QStringLiteral("band-") + kick.id.toString(QUuid::WithoutBraces).toUpper(), Point{200, 40});

    LayerModel& l = *p->layers().front();
    l.setName(QStringLiteral("Moir\u00E9 \"one\"\nline \\ two"));
    l.setVisible(false);
    l.setMode(LayerMode::stamp);
    l.setStampShape(StampShape::star);
    KeyTrack r0{key(0, 10, Ease::custom), key(1, 40, Ease::linear)};
    r0[0].bez = std::vector<double>{0.1, 0.2, 0.3, 1.3};
    r0[1].bez = std::vector<double>{0.25, 0.5, 0.75};
    l.setTrack(Param::R0, r0);
    Keyframe c0 = key(0, 0, Ease::easeIn);
    c0.rgba = RGBA{1, 0.5, 0.25, 0.75};
    Keyframe c1 = key(2, 0, Ease::hold);
    c1.rgba = RGBA{0.1, 0.2, 0.3, 1};
    l.setTrack(Param::colorA, {c0, c1});
    l.setLoopMode(Param::R0, LoopMode::pingPong);
    l.setLoopMode(Param::colorA, LoopMode::continue_);
    l.setColorB(RGBA{0.3, 0.6, 0.9, 0.5});
    l.setGuideType(GuideType::path);
    l.setSpin(-1);
    l.setFollowTangent(true);
    l.setDecayType(DecayType::grow);
    // These numbers need an exponent or all their digits to come back from text as the same
    // double.
    l.setPathPoints({{0.1, 0.2}, {-0.5, 0.25}, {1e-7, -1}, {0.3333333333333333, 2.5e-300}});
    l.setPathClosed(false);
    l.setPathSmooth(false);
    l.setColorMode(ColorMode::rainbow);
    l.setPenHead(false);
    l.setComet(true);
    l.setClipStart(0.5);
    l.setClipEnd(3.75);
    l.setClipEase(Ease::easeInOut);
    l.setDissolve(true);
    l.setOutStart(6);
    l.setOutEnd(11);
    l.setBaseValue(Param::samplesPerLoop, 1999.5);

    p->setAudio(loader(QStringLiteral("/music/beat \u00E9.wav")).track);
    p->setAudioOffset(-0.75);
    return p;
}

std::string keyPathOf(const std::string& pointer) {
    std::string out;
    // Starts at 1 to step over the leading slash. For "/look/tint" the tokens are "look" and
    // "tint", giving "look.tint".
    std::size_t i = 1;
    while (i <= pointer.size()) {
        const std::size_t next = pointer.find('/', i);
        const std::string token = pointer.substr(i, next == std::string::npos ? std::string::npos : next - i);
        // The empty check is needed because all_of holds for an empty range, which would turn an
        // empty token into "[]".
        const bool index = !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (index) out += "[" + token + "]";
        else out += (out.empty() ? "" : ".") + token;
        if (next == std::string::npos) break;
        i = next + 1;
    }
    return out;
}

std::unique_ptr<ProjectModel> projectFrom(const std::string& bytes, const SoundLoader& loader) {
    auto decoded = decodeProject(bytes);
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. After
    // a failed decode the caller still gets a project, a default one, and never null.
    EXPECT_TRUE(decoded.ok()) << decoded.error;
    auto p = std::make_unique<ProjectModel>();
    if (decoded.ok()) applyProject(*p, *decoded.value, loader);
    return p;
}

} // namespace orvane::testing
