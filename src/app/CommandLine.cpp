/*
 * Turns the words of the command line into a run, window preferences and a demo project. Args
 * holds the words; chooseRun, preferenceFlags and demoProjectWithFlags each look up the flags they
 * know in it, so a flag is found wherever it stands. Number texts and file names pass through
 * functions that answer none for what they cannot take, and FlagWarnings words what was refused or
 * held to a range. The set-up steps write straight into one ProjectModel, later steps building on
 * the layers, selection and sound that earlier ones left, so their order is part of the result.
 */
#include "CommandLine.h"

#include "ArgumentCheck.h"

#include "editor/rules/MainWindowRules.h"
#include "model/NumberText.h"
#include "model/Presets.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"
#include "sound/Audio.h"
#include "sound/AudioLinks.h"
#include "sound/SampleAudio.h"
#include "timeline/rules/TransportRules.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>

namespace orvane {

Args::Args(int argc, char** argv) {
    // The words are copied, so args_ does not depend on argv afterwards. A null entry becomes an
    // empty word, because a std::string cannot be built from a null pointer, and the words after
    // it keep their positions.
    for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
}

bool Args::has(std::string_view flag) const {
    // Whole words are compared, values included: in "--side --path" the second word is the value
    // of --side and also makes has("--path") true. "--time=3" does not match "--time".
    for (const std::string& a : args_)
        if (a == flag) return true;
    return false;
}

std::optional<std::string> Args::value(std::string_view flag) const {
    for (std::size_t i = 0; i < args_.size(); ++i) {
        if (args_[i] != flag) continue;
        // The search ends at the first occurrence: "--time 3 --time 5" gives "3".
        if (i + 1 < args_.size()) return args_[i + 1];
        // The flag is there but is the last word. The result is the same as for an absent flag, so
        // a caller that must tell the two apart asks has() as well, as FlagWarnings::missing does.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> parseNumber(std::string_view text) {
    const auto v = numberFromText<double>(text);
    return v && std::isfinite(*v) ? v : std::nullopt;
}

std::optional<double> parseNumberOrInfinity(std::string_view text) {
    const auto v = numberFromText<double>(text);
    // A NaN has to be refused here because FlagWarnings::held clamps the result: NaN compares
    // false with both bounds and would pass through the clamp unchanged.
    return v && !std::isnan(*v) ? v : std::nullopt;
}

std::optional<long long> parseInteger(std::string_view text) { return numberFromText<long long>(text); }

std::optional<QString> pathOfWord(std::string_view word) {
    const QByteArray bytes(word.data(), static_cast<qsizetype>(word.size()));
    QString path = QFile::decodeName(bytes);
    // The round trip is the test: bytes that do not decode are replaced by a substitute character,
    // which encodes back to different bytes, so the comparison fails.
    if (QFile::encodeName(path) != bytes) return std::nullopt;
    return path;
}

Run chooseRun(const Args& args) {
    // Help and version are asked for first, so either word wins wherever it stands, even directly
    // after another flag.
    if (args.has("--help")) return {Run::Kind::help, {}};
    if (args.has("--version")) return {Run::Kind::version, {}};
    std::optional<std::string> path = args.value("--snapshot");
    if (!path) path = args.value("--frame");
    // The path and the kind are settled separately: "--snapshot a.png --frame" draws a frame into
    // a.png. When neither flag has a word after it there is no path, and the choice goes on to the
    // runs below.
    if (path) return {args.has("--frame") ? Run::Kind::frame : Run::Kind::snapshot, *path};
    if (args.has("--bench")) return {Run::Kind::bench, {}};
    // A "--selftest" with no folder after it does not match here and ends as the window run.
    if (const auto dir = args.value("--selftest")) return {Run::Kind::selftest, *dir};
    return {Run::Kind::window, {}};
}

namespace {

// A set-up flag's value that is not used: "warning: --flag "value": why; what instead".
// A flag given last has no value: "warning: --flag: no value; what instead".
class FlagWarnings {
public:
    explicit FlagWarnings(const LinePrinter& warn) : warn_(warn) {}

    void value(std::string_view flag, const std::string& value, const std::string& why, const std::string& instead) const {
        // An empty printer, the default of both public functions, drops the line; the flag is
        // handled in the same way with or without it.
        if (warn_) warn_("warning: " + std::string(flag) + " \"" + boundedText(value) + "\": " + why + "; " + instead);
    }
    // Says so when `flag` was given without a value.
    void missing(const Args& args, std::string_view flag, const std::string& instead) const {
        if (args.has(flag) && !args.value(flag) && warn_)
            warn_("warning: " + std::string(flag) + ": no value follows it; " + instead);
    }
    // A flag whose value is a number (an infinity too): `apply` takes it; anything else
    // is told.
    void number(const Args& args, std::string_view flag, const std::string& instead,
                const std::function<void(double)>& apply) const {
        if (const auto v = args.value(flag)) {
            // `apply` runs only for a value that parsed, so whatever it sets keeps its earlier
            // state otherwise. The call to missing() below can stand outside the branch because it
            // does nothing when a value exists.
            if (const auto n = parseNumberOrInfinity(*v))
                apply(*n);
            else
                value(flag, *v, "not a number", instead);
        }
        missing(args, flag, instead);
    }
    // A number flag held within lo...hi: `apply` takes the value held, and a value that
    // was held is told, `why` given the value and `used` given the value held.
    void held(const Args& args, std::string_view flag, double lo, double hi, const std::string& instead,
              const std::function<std::string(double)>& why, const std::function<std::string(double)>& used,
              const std::function<void(double)>& apply) const {
        number(args, flag, instead, [&](double v) {
            // With the range 0 to 10, "12" and "inf" both apply 10 and are told, while "7" applies
            // 7 silently. `lo` must not be above `hi`, as std::clamp requires.
            const double inRange = std::clamp(v, lo, hi);
            apply(inRange);
            // The flag has a value at this point, since number() calls this lambda only after
            // reading one. The original text is quoted, not the parsed number.
            if (inRange != v) value(flag, *args.value(flag), why(v), used(inRange));
        });
    }

private:
    // Only a reference is kept, so the printer must outlive this object. A default argument does:
    // it lives until the call that uses it has ended.
    const LinePrinter& warn_;
};

std::string decimal(double v) { return QString::number(v).toStdString(); }

// The loader's sentence as a clause of the warning: "cannot load …: the file does not exist".
std::string soundProblem(const QString& error) {
    if (error.isEmpty()) return "the sound did not load";
    QString clause = boundedText(error, kReasonTextMax);
    if (clause.endsWith(QLatin1Char('.'))) clause.chop(1);
    // The first letter is lowered only when a small letter follows, so "The file" becomes "the
    // file" but an abbreviation such as "WAV" keeps its capitals.
    if (clause.size() > 1 && clause[0].isUpper() && clause[1].isLower()) clause[0] = clause[0].toLower();
    return clause.toStdString();
}

} // namespace

PreferenceOverride preferenceFlags(const Args& args, const LinePrinter& warn) {
    const FlagWarnings warnings(warn);
    PreferenceOverride prefs;
    // Only a tab's name chooses it; anything else leaves the default.
    if (const auto side = args.value("--side")) {
        // The match is exact, capitals included: "Layer" is told as no side tab and the default
        // stays.
        if (*side == "layer" || *side == "canvas")
            prefs.sideTab = QString::fromStdString(*side);
        else
            warnings.value("--side", *side, "not a side tab (layer or canvas)", "the layer tab shows");
    }
    warnings.missing(args, "--side", "the layer tab shows");
    // A drag holds the panel to these heights; a height beyond them is held so too.
    warnings.held(
        args, "--panel-height", kMinPanelHeight, kMaxPanelHeight, "the bottom panel keeps its height",
        [](double) { return "the bottom panel is " + decimal(kMinPanelHeight) + " to " + decimal(kMaxPanelHeight) + " points tall"; },
        [](double h) { return "its height is set to " + decimal(h) + " points"; },
        [&prefs](double h) { prefs.timelineHeight = h; });
    return prefs;
}

namespace {

// The demo beat as a track: 10 s at 120 beats a minute.
std::shared_ptr<AudioTrack> demoBeat() {
    // A beat that does not load comes back as null, and both callers hand that to setAudio as it
    // is.
    auto loaded = loadAudioTrack(sampleBeat(10, 120), kWaveformBuckets, PlayerOutput::none);
    return loaded.ok() ? std::shared_ptr<AudioTrack>(std::move(loaded.value)) : nullptr;
}

const PointList& flagPath() {
    // The points mirror each other left and right of x = 0. The last is not a repeat of the first;
    // the outline joins up because the caller sets the path closed.
    static const PointList points{{-0.9, -0.2}, {-0.45, -0.8}, {0, -0.35}, {0.45, -0.8},
                                  {0.9, -0.2},  {0.5, 0.45},   {0, 0.9},   {-0.5, 0.45}};
    return points;
}

void setUpCurvesPanel(ProjectModel& project) {
    // front() needs at least one layer, so an empty project is left untouched.
    if (project.layers().empty()) return;
    LayerModel& first = *project.layers().front();
    Keyframe a{QUuid::createUuid(), 0.5, 0, Ease::custom, std::nullopt, std::vector<double>{0.35, 0, 0.7, 1.18}};
    const Keyframe b{QUuid::createUuid(), 4, 90, Ease::easeInOut, std::nullopt, std::nullopt};
    const Keyframe c{QUuid::createUuid(), 7, 60, Ease::linear, std::nullopt, std::nullopt};
    first.setTrack(Param::rotation, {a, b, c});
    first.setLoopMode(Param::rotation, LoopMode::continue_);
    project.setGraphParam(Param::rotation);
    // The selection names the key by its id, not its position. The track holds a copy of `a` with
    // the id created above, so the reference finds that copy.
    project.setSelectedKey(KeyRef{first.id(), Param::rotation, a.id});
}

void setUpAudioPanel(ProjectModel& project) {
    // A sound that --audio has already set is kept; this works because --audio is applied before
    // --panel.
    if (!project.audio()) project.setAudio(demoBeat());
    const auto& presets = AudioBand::presets();
    // Index 6 is read below, so at least seven presets are needed. With fewer, the sound stays set
    // but no bands or links are added.
    if (presets.size() < 7) return;
    const AudioBand kick = addBand(project, presets[0]);
    const AudioBand highs = addBand(project, presets[6]);
    const auto& layers = project.layers();
    // The links need a first and a second layer; with fewer, those that have no layer are left out.
    if (!layers.empty()) link(project, kick.id, LinkTarget::layer(layers[0]->id(), Param::phase), 40.0);
    link(project, kick.id, LinkTarget::screen(LookParam::glow), 1.0);
    if (layers.size() >= 2) link(project, highs.id, LinkTarget::layer(layers[1]->id(), Param::scale), 12.0);
    project.setSelectedLinkID(project.links().empty() ? std::nullopt : std::optional<QUuid>(project.links().front().id));
}

} // namespace

// Steps run in the order written here, not as typed. --audio comes before --audio-start, which is
// judged against the sound; --stamp before --path, which reshapes the selected layer; both before
// --select, which counts the layers they leave; and --panel last, since its set-up works on the
// final layers.
std::unique_ptr<ProjectModel> demoProjectWithFlags(const Args& args, const LinePrinter& warn, Picture picture) {
    const FlagWarnings warnings(warn);
    // Whether the picture shows what `flag` changes.
    const auto shows = [picture](std::string_view flag) { return picture == Picture::window || !onlyTheWindowShows(flag); };
    auto project = ProjectModel::demo();
    ProjectModel& p = *project;

    // Infinities are numbers here too: they are held to 0...duration like any other. Not
    // a number ("nan" as well as "soon") leaves the playhead where it is.
    warnings.held(
        args, "--time", 0.0, p.duration(), "the playhead stays at " + decimal(p.time()) + " s",
        [&p](double t) {
            // Asked only for a time outside the range, so one that is not below zero lies beyond
            // the end.
            return t < 0 ? std::string("before the start of the project")
                         : "after the end of the project (" + decimal(p.duration()) + " s)";
        },
        [](double t) { return "the playhead is at " + decimal(t) + " s"; }, [&p](double t) { p.setTime(t); });

    if (const auto v = args.value("--audio")) {
        // The word "demo" is taken before file names are considered, so a file of that name has to
        // be given as "./demo".
        if (*v == "demo") {
            p.setAudio(demoBeat());
        } else if (const auto path = pathOfWord(*v)) {
            auto loaded = loadAudioTrack(*path, kWaveformBuckets, PlayerOutput::none);
            // A failed load sets a null sound, which also removes any the project had. Only the
            // value is moved out, so loaded.error can still be read for the warning.
            p.setAudio(loaded.ok() ? std::shared_ptr<AudioTrack>(std::move(loaded.value)) : nullptr);
            if (!p.audio()) warnings.value("--audio", *v, soundProblem(loaded.error), "the project has no sound");
        } else {
            warnings.value("--audio", *v, kNameNotUtf8, "the project has no sound");
        }
    }
    warnings.missing(args, "--audio", "the project has no sound");

    // The timeline shows the zooms of its slider and menu: a zoom beyond them is held so.
    if (shows("--zoom"))
        warnings.held(
            args, "--zoom", kLeastZoom, kGreatestZoom, "the timeline zoom stays at " + decimal(p.timelineZoom()),
            [](double) { return "the timeline zoom goes from " + decimal(kLeastZoom) + " to " + decimal(kGreatestZoom); },
            [](double z) { return "the timeline zoom is " + decimal(z); }, [&p](double z) { p.setTimelineZoom(z); });
    // The start is held to where some of the sound still plays in the project.
    warnings.number(args, "--audio-start", "the sound starts at " + decimal(p.audioOffset()) + " s", [&](double s) {
        // The start is applied first and read back through audioOffset(), because the model does
        // the holding: a difference from `s` shows that the given start was not used as it stood.
        p.setAudioStart(s);
        const std::string given = *args.value("--audio-start");
        if (!p.audio())
            warnings.value("--audio-start", given, "the project has no sound", "ignored");
        else if (p.audioOffset() != s)
            warnings.value("--audio-start", given, "outside the starts at which the sound plays in the project",
                           "the sound starts at " + decimal(p.audioOffset()) + " s");
    });

    if (const auto v = args.value("--stamp")) {
        const auto n = parseInteger(*v);
        const auto& stamps = Presets::stamps();
        // `n` is tested before it is read, since "two" or "2.5" gives none. With five presets, "4"
        // takes the last and "5" is refused.
        if (n && *n >= 0 && *n < static_cast<long long>(stamps.size())) {
            const Preset& preset = stamps[static_cast<std::size_t>(*n)];
            auto layer = std::make_shared<LayerModel>(QUuid::createUuid());
            layer->setName(preset.name);
            preset.apply(*layer);
            // The clip is set after the preset is applied, so it runs from 0 to 4 whatever the
            // preset did to it.
            layer->setClipStart(0);
            layer->setClipEnd(4);
            p.setLayers({layer});
            // The layer list was just replaced, so the selection must move to the new layer;
            // --path below works on the selected one.
            p.setSelectedID(layer->id());
            p.setMarkers({});
        } else {
            warnings.value("--stamp", *v, "not a stamp preset (0 to " + std::to_string(stamps.size() - 1) + ")",
                           "the layers stay as they were");
        }
    }
    warnings.missing(args, "--stamp", "the layers stay as they were");

    if (args.has("--path")) {
        if (LayerPtr layer = p.selectedID() ? p.layerPtr(*p.selectedID()) : nullptr) {
            layer->setGuideType(GuideType::path);
            layer->setPathPoints(flagPath());
            layer->setPathClosed(true);
            layer->setPathSmooth(true);
            layer->setGuideRadius(300);
            layer->setR0(40);
            layer->setFreq(30);
            layer->setLoops(1);
            layer->setSamplesPerLoop(1500);
            // The tracks are cleared so that no keys the layer had can animate over the fixed
            // values set above.
            layer->setTracks({});
            // Only the reshaped layer stays in the project, so a later --select accepts nothing
            // but 0.
            p.setLayers({layer});
            // A frame gets false here even when --editing is given, as that flag changes only the
            // window.
            p.setPathEditing(shows("--editing") && args.has("--editing"));
        }
    } else if (args.has("--editing") && shows("--editing") && warn) {
        warn("warning: --editing: it goes with --path, which is not given; ignored");
    }

    // For a frame the value is not even read, so a bad one causes no warning from here.
    if (const auto v = shows("--select") ? args.value("--select") : std::nullopt) {
        const auto n = parseInteger(*v);
        const long long count = static_cast<long long>(p.layers().size());
        if (n && *n >= 0 && *n < count) {
            p.setSelectedID(p.layers()[static_cast<std::size_t>(*n)]->id());
        } else {
            // Turns the selected id back into a position in the list, because the warning speaks
            // in the numbers that --select takes.
            long long selected = 0;
            while (selected < count && p.layers()[static_cast<std::size_t>(selected)]->id() != p.selectedID()) ++selected;
            warnings.value("--select", *v, "not a layer's number (0 to " + std::to_string(count - 1) + ")",
                           "layer " + std::to_string(selected) + " stays selected");
        }
    }
    if (shows("--select")) warnings.missing(args, "--select", "the selection stays as it was");

    // Worded before the canvas can change, so it names the size that stays when the value is
    // refused or missing.
    const std::string canvas = "the canvas stays " + std::to_string(p.canvasW()) + "x" + std::to_string(p.canvasH());
    if (const auto v = args.value("--canvas")) {
        std::vector<long long> sides;
        std::string_view rest = *v;
        // Cuts the text at each small "x": "1920x1080" gives the sides 1920 and 1080, while "1920"
        // and "1920x" give a single side and are refused below.
        while (!rest.empty()) {
            const std::size_t x = rest.find('x');
            const std::string_view piece = rest.substr(0, x);
            if (!piece.empty())
                if (const auto n = parseInteger(piece)) sides.push_back(*n);
            // The last piece has no "x" after it. Without this exit, npos + 1 would wrap to 0,
            // nothing would be removed and the loop would not end.
            if (x == std::string_view::npos) break;
            rest.remove_prefix(x + 1);
        }
        if (sides.size() == 2) {
            // Held to the range of int before the cast, which could otherwise wrap to a plausible
            // side: 4294968320 would become 1024.
            const auto side = [](long long s) { return static_cast<int>(std::clamp<long long>(s, INT32_MIN, INT32_MAX)); };
            p.setCanvas(side(sides[0]), side(sides[1]));
            // Compared with the sides as typed, not as narrowed, so a side changed by the clamp
            // above or by setCanvas is told either way.
            if (p.canvasW() != sides[0] || p.canvasH() != sides[1])
                warnings.value("--canvas", *v, "a side is an even number from 64 to 8192",
                               "the canvas is " + std::to_string(p.canvasW()) + "x" + std::to_string(p.canvasH()));
        } else {
            warnings.value("--canvas", *v, "not WIDTHxHEIGHT in whole numbers", canvas);
        }
    }
    warnings.missing(args, "--canvas", canvas);

    if (const auto v = args.value("--look")) {
        const QString wanted = QString::fromStdString(*v).toLower();
        bool found = false;
        std::string names;
        // The loop goes on after a match because it also gathers the names for the warning;
        // `found` makes the first match the one that counts. Both sides are in small letters, so
        // capitals in the value do not matter.
        for (const LookPreset& preset : ScreenLook::presets()) {
            const QString name = QString::fromUtf8(preset.name.data(), static_cast<qsizetype>(preset.name.size()));
            if (!found && name.toLower() == wanted) {
                p.setLook(preset.look);
                found = true;
            }
            names += (names.empty() ? "" : ", ") + name.toLower().toStdString();
        }
        if (!found) warnings.value("--look", *v, "not a look preset (" + names + ")", "the look stays as it was");
    }
    warnings.missing(args, "--look", "the look stays as it was");

    // Worded before the mode changes, so it names the panel that stays.
    const std::string panel = "the bottom panel shows the " + std::string(toString(p.panelMode()));
    if (const auto v = args.value("--panel")) {
        if (const auto mode = enumFromString<PanelMode>(*v)) {
            p.setPanelMode(*mode);
            // The curves and audio panels get sample keys or links to show; the timeline is shown
            // with the project as the earlier steps left it.
            if (*mode == PanelMode::curves) setUpCurvesPanel(p);
            if (*mode == PanelMode::audio) setUpAudioPanel(p);
        } else {
            warnings.value("--panel", *v, "not a panel (timeline, curves or audio)", panel);
        }
    }
    warnings.missing(args, "--panel", panel);
    return project;
}

} // namespace orvane
