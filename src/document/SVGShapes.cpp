#include "document/SVGShapes.h"

#include "document/SVGArc.h"

#include <cmath>
#include <numbers>

namespace orvane::SVGLoader {

namespace {

// A length attribute that is given and readable; none when it is missing or cannot be
// read.
std::optional<double> givenLength(const QXmlStreamAttributes& attrs, QStringView name) {
    const auto text = attribute(attrs, name);
    if (!text) return std::nullopt;
    return readLength(*text);
}

} // namespace

double length(const QXmlStreamAttributes& attrs, QStringView name) { return givenLength(attrs, name).value_or(0.0); }

namespace {

class ShapeReader {
public:
    ShapeReader(const QXmlStreamAttributes& attrs, Budget& budget, std::vector<Polyline>& out)
        : attrs_(attrs), budget_(budget), out_(out) {}

    // Whether the shape holds a number too large to use.
    bool tooLarge() const { return tooLarge_; }

    void points(std::initializer_list<PointF> pts) {
        if (!budget_.takePoints(pts.size())) return;
        keep(Polyline(pts));
    }

    void rect() {
        const double x = length(u"x");
        const double y = length(u"y");
        const double w = length(u"width");
        const double h = length(u"height");
        // Without width or height (0, negative, missing or unreadable) a rectangle draws
        // nothing, as SVG has it.
        if (!(w > 0) || !(h > 0)) return;
        // A missing radius takes the other's value; each is at most half its side.
        auto rxSet = cornerRadius(u"rx");
        auto rySet = cornerRadius(u"ry");
        if (!rxSet) rxSet = rySet;
        if (!rySet) rySet = rxSet;
        const double rx = std::min(rxSet.value_or(0.0), w / 2);
        const double ry = std::min(rySet.value_or(0.0), h / 2);
        if (!(rx > 0) || !(ry > 0)) {
            points({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
            return;
        }
        // Clockwise from the start of the top side, as the rounded rectangle's path is
        // drawn: each side (left out when the corners meet), then its corner.
        struct Corner {
            PointF sideStart;
            PointF centre;
            double angle;
            PointF end;
        };
        const Corner corners[] = {
            {{x + w - rx, y}, {x + w - rx, y + ry}, -std::numbers::pi / 2, {x + w, y + ry}},
            {{x + w, y + h - ry}, {x + w - rx, y + h - ry}, 0.0, {x + w - rx, y + h}},
            {{x + rx, y + h}, {x + rx, y + h - ry}, std::numbers::pi / 2, {x, y + h - ry}},
            {{x, y + ry}, {x + rx, y + ry}, std::numbers::pi, {x + rx, y}},
        };
        const int steps = arcSteps(std::numbers::pi / 2);
        if (!budget_.takePoints(1 + 4 * (1 + static_cast<std::size_t>(steps)))) return;
        Polyline line;
        line.push_back({x + rx, y});
        for (const Corner& c : corners) {
            if (c.sideStart != line.back()) line.push_back(c.sideStart);
            const EllipseArc arc{c.centre.x, c.centre.y, rx, ry, 1, 0, c.angle, std::numbers::pi / 2, steps};
            for (int k = 1; k < steps; ++k) line.push_back(arc.at(k));
            line.push_back(c.end);
        }
        keep(std::move(line));
    }

    void ellipse(bool circle) {
        const double cx = length(u"cx");
        const double cy = length(u"cy");
        double rx = 0;
        double ry = 0;
        if (circle) {
            rx = ry = length(u"r");
        } else {
            // A missing or unreadable radius takes the other's value.
            const auto rxSet = given(u"rx");
            const auto rySet = given(u"ry");
            rx = rxSet.value_or(rySet.value_or(0.0));
            ry = rySet.value_or(rxSet.value_or(0.0));
        }
        // A zero or negative radius draws nothing, as SVG has it.
        if (!(rx > 0) || !(ry > 0)) return;
        if (!budget_.takePoints(65)) return;
        Polyline line;
        line.reserve(65);
        for (int i = 0; i <= 64; ++i) {
            const double theta = static_cast<double>(i) / 64.0 * 2.0 * kSinglePi;
            line.push_back({cx + rx * std::cos(theta), cy + ry * std::sin(theta)});
        }
        keep(std::move(line));
    }

    // Numbers are paired as they are read, so no list of numbers is ever built.
    void pointList(QStringView text, bool close) {
        Polyline line;
        std::optional<double> pendingX;
        qsizetype start = 0;
        const auto piece = [&](qsizetype end) {
            if (end <= start) return;
            const auto f = readNumber(text.sliced(start, end - start));
            if (!f) return;
            noteNumber(*f);
            if (!pendingX) {
                pendingX = f;
                return;
            }
            if (budget_.takePoints(1)) line.push_back({*pendingX, *f});
            pendingX.reset();
        };
        for (qsizetype k = 0; k < text.size() && !budget_.exceeded; ++k) {
            if (isSeparator(text[k])) {
                piece(k);
                start = k + 1;
            }
        }
        piece(text.size());
        if (budget_.exceeded) return;
        if (close && !line.empty()) {
            if (!budget_.takePoints(1)) return;
            line.push_back(line.front());
        }
        keep(std::move(line));
    }

    void path(QStringView d) {
        for (Polyline& line : parsePath(d, budget_, tooLarge_)) keep(std::move(line));
    }

    void line() { points({{length(u"x1"), length(u"y1")}, {length(u"x2"), length(u"y2")}}); }

private:
    const QXmlStreamAttributes& attrs_;
    Budget& budget_;
    std::vector<Polyline>& out_;
    bool tooLarge_ = false;

    void noteNumber(double v) {
        if (!std::isfinite(v)) tooLarge_ = true;
    }

    // The attribute's length when it is given and readable.
    std::optional<double> given(QStringView name) {
        const auto v = givenLength(attrs_, name);
        if (v) noteNumber(*v);
        return v;
    }

    // The attribute's length; 0 when it is missing or cannot be read.
    double length(QStringView name) { return given(name).value_or(0.0); }

    // A corner radius that may be left to take the other one's value: missing,
    // unreadable or negative leaves it so.
    std::optional<double> cornerRadius(QStringView name) {
        const auto r = given(name);
        if (!r || *r < 0) return std::nullopt;
        return r;
    }

    void keep(Polyline&& line) {
        if (line.size() >= 2) out_.push_back(std::move(line));
    }
};

} // namespace

std::optional<QStringView> attribute(const QXmlStreamAttributes& attrs, QStringView name) {
    for (const QXmlStreamAttribute& a : attrs)
        if (a.qualifiedName() == name) return a.value();
    return std::nullopt;
}

std::optional<double> readLength(QStringView text) {
    // Absolute units at the 96 user units to the inch that SVG and CSS fix.
    struct Unit {
        const char16_t* name;
        double userUnits;
    };
    static constexpr Unit units[] = {{u"px", 1.0},        {u"pt", 96.0 / 72.0}, {u"pc", 16.0},
                                     {u"mm", 96.0 / 25.4}, {u"cm", 96.0 / 2.54}, {u"in", 96.0}};
    if (text.size() > 2) {
        const QStringView suffix = text.last(2);
        for (const Unit& u : units) {
            if (suffix.compare(QStringView(u.name), Qt::CaseInsensitive) != 0) continue;
            const auto number = readNumber(text.chopped(2));
            if (!number) return std::nullopt;
            return *number * u.userUnits;
        }
    }
    return readNumber(text);
}

bool isShape(QStringView name) {
    return name == u"path" || name == u"polygon" || name == u"polyline" || name == u"rect" || name == u"circle" ||
           name == u"ellipse" || name == u"line";
}

bool readShape(QStringView name, const QXmlStreamAttributes& attrs, Budget& budget, std::vector<Polyline>& out) {
    ShapeReader reader(attrs, budget, out);
    if (name == u"path") {
        if (const auto d = attribute(attrs, u"d")) reader.path(*d);
    } else if (name == u"polygon" || name == u"polyline") {
        if (const auto pts = attribute(attrs, u"points")) reader.pointList(*pts, name == u"polygon");
    } else if (name == u"rect") {
        reader.rect();
    } else if (name == u"circle" || name == u"ellipse") {
        reader.ellipse(name == u"circle");
    } else if (name == u"line") {
        reader.line();
    }
    return !reader.tooLarge();
}

} // namespace orvane::SVGLoader
