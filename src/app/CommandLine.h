#pragma once
// The process arguments and the flags of the headless runs.

#include <QString>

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
// The same, with "inf", "infinity" and "nan" (any case, a sign allowed) taken as numbers.
std::optional<double> parseNumberOrNonFinite(std::string_view text);
// A decimal integer with an optional sign; none otherwise.
std::optional<long long> parseInteger(std::string_view text);

// Which run the arguments ask for, in the order of precedence.
struct Run {
    enum class Kind { frame, snapshot, bench, selftest, window } kind = Kind::window;
    std::string path; // the PNG path of frame and snapshot, the folder of selftest
};
Run chooseRun(const Args& args);

// Window preferences given on the command line; they live only for the process.
struct PreferenceOverride {
    QString sideTab = QStringLiteral("layer"); // "layer" or "canvas"
    std::optional<double> timelineHeight;
};
PreferenceOverride preferenceFlags(const Args& args);

// The demo project with the set-up flags applied in their fixed order. Values that do
// not parse are ignored one by one.
std::unique_ptr<ProjectModel> demoProjectWithFlags(const Args& args);

} // namespace orvane
