#pragma once
// The process arguments, the run they ask for and the set-up flags of the headless runs.

#include "Terminal.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class ProjectModel;

// The arguments as given, element 0 being the executable. Taken before Qt sees them.
class Args {
public:
    Args() = default;
    explicit Args(std::vector<std::string> args) : args_(std::move(args)) {}
    Args(int argc, char** argv);

    // Present when any argument equals the flag exactly.
    bool has(std::string_view flag) const;
    // The argument after the first occurrence of the flag, whatever it looks like; none
    // when the flag is absent or last.
    std::optional<std::string> value(std::string_view flag) const;
    const std::vector<std::string>& all() const { return args_; }

private:
    std::vector<std::string> args_;
};

// A finite number in the C locale's notation (exponents allowed); none otherwise.
std::optional<double> parseNumber(std::string_view text);
// The same, with the infinities taken as numbers: "inf" and "infinity" (any case, a sign
// allowed) and a number too large for a double ("1e400"). "nan" is none.
std::optional<double> parseNumberOrInfinity(std::string_view text);
// A decimal integer with an optional sign; none otherwise.
std::optional<long long> parseInteger(std::string_view text);

// The path a word of the command line names, as the program holds paths (text); none when
// its bytes are not UTF-8 text, which the program could not keep byte for byte (it would
// name another file, or none).
std::optional<QString> pathOfWord(std::string_view word);

// Why a word that pathOfWord refuses is not used.
inline constexpr char kNameNotUtf8[] = "its name is not UTF-8 text, which Orvane cannot keep";

// Which run the arguments ask for, in the order of precedence: "--help", then
// "--version", then a PNG path after "--snapshot" or else "--frame" (a frame when
// "--frame" is present anywhere, else the window snapshot), then "--bench", then a folder
// after "--selftest", else the editor window.
struct Run {
    enum class Kind { help, version, frame, snapshot, bench, selftest, window } kind = Kind::window;
    std::string path; // the PNG path of frame and snapshot, the folder of selftest
};
Run chooseRun(const Args& args);

// Window preferences given on the command line; they live only for the process.
struct PreferenceOverride {
    QString sideTab = QStringLiteral("layer"); // "layer" or "canvas"
    std::optional<double> timelineHeight;
};
// A value that names no tab, or a height that is no number, is left out, and a height
// is held to the bottom panel's heights (110 to 520 points, as a drag holds it); `warn`
// gets a "warning: " line naming the flag, its value and what holds instead.
PreferenceOverride preferenceFlags(const Args& args, const LinePrinter& warn = {});

// What a headless run pictures: a frame draws the canvas alone, a snapshot the window.
enum class Picture { frame, window };

// The demo project with the set-up flags applied in their fixed order. A value that does
// not parse (or a sound that does not load, a preset or layer that is not there) is
// ignored alone, and a value held within its range (a playhead beyond the end, a canvas
// side beyond its limits, a timeline zoom beyond 1 to 24; an infinity too) is used so;
// either way `warn` gets a "warning: " line naming
// the flag, its value and what was done instead, and the run goes on. For a frame the
// flags that change only the window (onlyTheWindowShows) are left alone, without a word:
// the run's argument warnings say that they are ignored.
std::unique_ptr<ProjectModel> demoProjectWithFlags(const Args& args, const LinePrinter& warn = {},
                                                   Picture picture = Picture::window);

} // namespace orvane
