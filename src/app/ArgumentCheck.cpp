#include "ArgumentCheck.h"

#include "document/ProjectFiles.h"
#include "model/ShownText.h"

#include <QString>

#include <algorithm>
#include <array>
#include <optional>

namespace orvane {

namespace {

// A set-up flag of the window changes only what the window shows (its preferences, the
// timeline's zoom, the selection, the path editor): a frame does not draw it.
enum class FlagKind { run, setUp, windowSetUp };

struct KnownFlag {
    std::string_view name;
    bool takesValue;
    FlagKind kind;
};

constexpr std::array kFlags{
    KnownFlag{"--help", false, FlagKind::run},              KnownFlag{"--version", false, FlagKind::run},
    KnownFlag{"--frame", true, FlagKind::run},              KnownFlag{"--snapshot", true, FlagKind::run},
    KnownFlag{"--bench", false, FlagKind::run},             KnownFlag{"--selftest", true, FlagKind::run},
    KnownFlag{"--side", true, FlagKind::windowSetUp},       KnownFlag{"--panel-height", true, FlagKind::windowSetUp},
    KnownFlag{"--time", true, FlagKind::setUp},             KnownFlag{"--audio", true, FlagKind::setUp},
    KnownFlag{"--zoom", true, FlagKind::windowSetUp},       KnownFlag{"--audio-start", true, FlagKind::setUp},
    KnownFlag{"--stamp", true, FlagKind::setUp},            KnownFlag{"--path", false, FlagKind::setUp},
    KnownFlag{"--editing", false, FlagKind::windowSetUp},   KnownFlag{"--select", true, FlagKind::windowSetUp},
    KnownFlag{"--canvas", true, FlagKind::setUp},           KnownFlag{"--look", true, FlagKind::setUp},
    KnownFlag{"--panel", true, FlagKind::setUp},
};

const KnownFlag* knownFlag(std::string_view word) {
    for (const KnownFlag& f : kFlags)
        if (f.name == word) return &f;
    return nullptr;
}

bool looksLikeFlag(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// What one word of the command line is.
enum class Role {
    flag,          // a known flag where it counts: the first of a flag with a value, any of one without
    value,         // the value of a flag's first occurrence (it may be a flag of its own as well)
    repeatedFlag,  // a flag with a value given again: only the first counts
    repeatedValue, // what follows such a repeat
    unknownFlag,
    file,
};

std::vector<Role> rolesOf(const Args& args) {
    const std::vector<std::string>& words = args.all();
    std::vector<std::optional<Role>> roles(words.size());
    // The values as Args::value reads them: the word after a flag's first occurrence.
    for (const KnownFlag& f : kFlags) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] != f.name) continue;
            roles[i] = Role::flag;
            if (!f.takesValue) continue; // every occurrence counts
            if (i + 1 < words.size() && !roles[i + 1]) roles[i + 1] = Role::value;
            break;
        }
    }
    // A word that is a flag of its own keeps that role even when it is another's value.
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (roles[i]) continue;
        const KnownFlag* f = knownFlag(words[i]);
        if (f) {
            roles[i] = Role::repeatedFlag;
            if (f->takesValue && i + 1 < words.size() && !roles[i + 1] && !knownFlag(words[i + 1]))
                roles[i + 1] = Role::repeatedValue;
        } else {
            roles[i] = looksLikeFlag(words[i]) ? Role::unknownFlag : Role::file;
        }
    }
    std::vector<Role> out;
    for (std::size_t i = 1; i < words.size(); ++i) out.push_back(*roles[i]);
    return out;
}

std::string quoted(const std::string& word) { return "\"" + boundedText(word) + "\""; }

// The flag with its value, as the warnings name it: --frame "a.png", or --bench.
std::string named(const Args& args, std::string_view flag) {
    const KnownFlag* f = knownFlag(flag);
    const auto v = f && f->takesValue ? args.value(flag) : std::nullopt;
    return std::string(flag) + (v ? " " + quoted(*v) : std::string());
}

std::string runFlagOf(const Run& run) {
    switch (run.kind) {
    case Run::Kind::frame: return "--frame";
    case Run::Kind::snapshot: return "--snapshot";
    case Run::Kind::bench: return "--bench";
    case Run::Kind::selftest: return "--selftest";
    case Run::Kind::help: return "--help";
    case Run::Kind::version: return "--version";
    case Run::Kind::window: return {};
    }
    return {};
}

// What a run flag's value is, for the warning that it has none.
std::string_view valueOfRunFlag(std::string_view flag) { return flag == "--selftest" ? "a folder" : "a PNG path"; }

void warnAboutRunFlags(const Args& args, const Run& run, std::vector<std::string>& out) {
    const std::string ran = runFlagOf(run);
    const bool frameOrSnapshot = run.kind == Run::Kind::frame || run.kind == Run::Kind::snapshot;
    if (run.kind == Run::Kind::frame && args.has("--snapshot")) {
        // The path after "--snapshot" wins, and "--frame" anywhere makes it a frame.
        if (args.value("--snapshot"))
            out.push_back("warning: " + named(args, "--frame") + " and " + named(args, "--snapshot") +
                          " are both given: one frame is rendered into " + quoted(run.path));
        else
            out.push_back("warning: --snapshot: no value follows it; ignored, --frame runs");
    }
    // The path of the run is the word after its flag whatever it looks like; one that is a
    // flag of its own was most likely meant as one ("--frame --time 3").
    if (!run.path.empty() && knownFlag(run.path)) {
        const std::string_view pathFlag = run.kind == Run::Kind::selftest ? "--selftest"
                                          : args.value("--snapshot")      ? "--snapshot"
                                                                          : "--frame";
        out.push_back("warning: " + std::string(pathFlag) + " " + quoted(run.path) + ": a flag taken as " +
                      std::string(pathFlag) + "'s value (" + std::string(valueOfRunFlag(pathFlag)) + ")");
    }
    for (std::string_view flag : {"--frame", "--snapshot", "--bench", "--selftest"}) {
        if (!args.has(flag) || flag == ran) continue;
        if (frameOrSnapshot && (flag == "--frame" || flag == "--snapshot")) continue; // said above
        const bool hasValue = flag == "--bench" || args.value(flag).has_value();
        if (!hasValue) {
            out.push_back("warning: " + std::string(flag) + ": no value follows it (" + std::string(valueOfRunFlag(flag)) +
                          "); " + (run.kind == Run::Kind::window ? "the editor window opens instead" : "ignored"));
        } else {
            out.push_back("warning: " + named(args, flag) + ": not run, since " + ran + " runs first");
        }
    }
}

} // namespace

bool onlyTheWindowShows(std::string_view flag) {
    const KnownFlag* f = knownFlag(flag);
    return f && f->kind == FlagKind::windowSetUp;
}

bool namesProjectFile(std::string_view word) {
    // Bytes that are not UTF-8 stay apart from the ASCII extension they may precede.
    return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()))
        .endsWith(QLatin1Char('.') + QLatin1String(kProjectExtension), Qt::CaseInsensitive);
}

std::vector<std::string> fileWords(const Args& args) {
    const std::vector<Role> roles = rolesOf(args);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == Role::file) files.push_back(args.all()[i + 1]);
    return files;
}

std::vector<std::string> argumentWarnings(const Args& args, const Run& run) {
    if (run.kind == Run::Kind::help || run.kind == Run::Kind::version) return {};
    std::vector<std::string> out;
    warnAboutRunFlags(args, run, out);

    const bool setsUp = run.kind == Run::Kind::frame || run.kind == Run::Kind::snapshot;
    const std::vector<std::string> files = fileWords(args);
    // The one file the window acts on: the first project file, else the first file.
    const auto project = std::find_if(files.begin(), files.end(), [](const std::string& f) { return namesProjectFile(f); });
    const std::size_t acted = project != files.end() ? static_cast<std::size_t>(project - files.begin()) : 0;

    const std::vector<Role> roles = rolesOf(args);
    std::size_t fileIndex = 0;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const std::string& word = args.all()[i + 1];
        switch (roles[i]) {
        case Role::flag:
            if (const KnownFlag* f = knownFlag(word); f && f->kind != FlagKind::run) {
                if (!setsUp)
                    out.push_back("warning: " + named(args, word) + ": ignored; set-up flags are for --frame and --snapshot");
                else if (f->kind == FlagKind::windowSetUp && run.kind == Run::Kind::frame)
                    out.push_back("warning: " + named(args, word) +
                                  ": ignored; it changes only the window, which --frame does not draw (--snapshot does)");
            }
            break;
        case Role::repeatedFlag: {
            const bool withValue = i + 1 < roles.size() && roles[i + 1] == Role::repeatedValue;
            out.push_back("warning: " + word + (withValue ? " " + quoted(args.all()[i + 2]) : std::string()) +
                          ": given again; only the first " + word + " counts");
            break;
        }
        case Role::unknownFlag:
            out.push_back("warning: " + boundedText(word) + ": not a flag of Orvane; ignored (orvane --help lists them)");
            break;
        case Role::file:
            if (run.kind != Run::Kind::window)
                out.push_back("warning: " + quoted(word) + ": ignored; only the editor window opens files");
            else if (fileIndex != acted)
                out.push_back("warning: " + quoted(word) + ": not opened; the window opens one file, " +
                              quoted(files[acted]));
            ++fileIndex;
            break;
        case Role::value:
        case Role::repeatedValue: break;
        }
    }
    return out;
}

} // namespace orvane
