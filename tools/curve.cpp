// Prints the curve points of a layer for given parameter values, one "x y" pair per
// line, so a curve can be checked by eye (pipe into a plotter) or by script.
//
//   orvane-curve [--stamp] [--guide circle|polygon|path] [--spin S] [--follow]
//                [--decay-type none|exponential|linear|grow] [NAME=VALUE ...]
//
// NAME is a parameter's name (R0, freq, loops, samplesPerLoop, ...). The first line is
// a header "# points N sub S".
#include "model/Engine.h"
#include "model/LayerModel.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using namespace orvane;

namespace {

bool parseDouble(std::string_view text, double& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::string format(double x) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

int usage(const char* what) {
    std::fprintf(stderr, "orvane-curve: %s\n", what);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    LayerModel layer;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const auto next = [&]() -> std::string_view { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--stamp") {
            layer.setMode(LayerMode::stamp);
        } else if (arg == "--follow") {
            layer.setFollowTangent(true);
        } else if (arg == "--guide") {
            const auto g = enumFromString<GuideType>(next());
            if (!g) return usage("unknown guide");
            layer.setGuideType(*g);
        } else if (arg == "--decay-type") {
            const auto d = enumFromString<DecayType>(next());
            if (!d) return usage("unknown decay type");
            layer.setDecayType(*d);
        } else if (arg == "--spin") {
            double s = 0;
            if (!parseDouble(next(), s)) return usage("bad spin");
            layer.setSpin(s);
        } else if (const auto eq = arg.find('='); eq != std::string_view::npos) {
            const auto p = enumFromString<Param>(arg.substr(0, eq));
            double v = 0;
            if (!p || isColor(*p) || !parseDouble(arg.substr(eq + 1), v))
                return usage("expected NAME=VALUE with a numeric parameter");
            layer.setBaseValue(*p, v);
        } else {
            return usage("unknown argument");
        }
    }
    const Curve& curve = layer.curve(layer.state(0));
    std::string out = "# points " + std::to_string(curve.size()) + " sub " + std::to_string(curve.sub) + "\n";
    for (const Point& p : *curve.pts) out += format(p.x) + " " + format(p.y) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
