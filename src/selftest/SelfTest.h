#pragma once
// The built-in self test: a fixed sequence of named checks that drive the model, the
// project files, the sound analysis, the renderer and the exporter through their
// ordinary operations, printing one line per check and a verdict.
//
// The run is started from a running event loop and waits only by spinning local event
// loops, so the frame clock, the exporter and posted events are served while it waits.
// Its projects never have session saving switched on; it never touches the user's
// session file, stored preferences or the update feed.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class LayerModel;
class ProjectModel;

namespace SelfTest {

// Where the report lines go: one whole line per call, without its newline.
using Printer = std::function<void(const std::string& line)>;

// "PASS" or "FAIL", two spaces, the name, two spaces, the detail (which may be empty).
QString reportLine(bool passed, const QString& name, const QString& detail);

// The lines of one run and its all-passed flag. A failed check clears the flag for good
// and never stops the run.
class Report {
public:
    explicit Report(Printer print);
    void check(const QString& name, bool passed, const QString& detail = {});
    bool allPassed() const { return allPassed_; }
    // Prints "ALL PASS" or "SOME FAILED" and returns the all-passed flag.
    bool finish();

private:
    Printer print_;
    bool allPassed_ = true;
};

// A double as its shortest round-trip decimal text in the C locale, always with a
// fractional part: 2.0, 0.08333333333333333, -0.5. Very large or small magnitudes use
// an exponent (1e-07); non-finite values read inf, -inf and nan.
QString number(double x);
// The shortest round-trip text of a single-precision value, same rules (8.0, 7.96).
QString number(float x);
// Doubles in that form, in square brackets, separated by a comma and a blank: [0.0, 2.0].
QString numberList(const std::vector<double>& xs);
// A printf-style format applied in the C locale whatever the process locale.
QString format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Brightness sum of a PNG: red + green + blue (each 0...1) of every third pixel of every
// third row; -1 for no data or data that is no image.
double luma(const std::optional<QByteArray>& png);
// Mean absolute difference of red and green over every second pixel of every second row
// of two PNGs of the same size; 1 when either is missing or no image, or the sizes differ.
double diff(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b);
// A fresh project that holds only `layer`.
std::unique_ptr<ProjectModel> oneLayerProject(std::shared_ptr<LayerModel> layer);

// Runs every group of checks in `dir` (created when missing; the command line makes it
// first and does not start the run when it cannot), prints through `print` and returns
// whether all passed.
// Needs a Qt application object; call it from the running event loop.
bool run(const QString& dir, const Printer& print);

} // namespace SelfTest
} // namespace orvane
