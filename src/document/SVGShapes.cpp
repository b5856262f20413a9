#include "document/SVGShapes.h"

#include "document/SVGArc.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace orvane::SVGLoader {

namespace {

// A length attribute that is given and readable; none when it is missing or cannot be
// read.
std::optional<float> givenLength(const QXmlStreamAttributes& attrs, QStringView name) {
    const auto text = attribute(attrs, name);
    if (!text) return std::nullopt;
    return readLength(*text);
}

// A corner radius that may be left to take the other one's value: missing, unreadable
// or negative leaves it so.
std::optional<float> cornerRadius(const QXmlStreamAttributes& attrs, QStringView name) {
    const auto r = givenLength(attrs, name);
    if (!r || *r < 0) return std::nullopt;
    return r;
}

} // namespace

float length(const QXmlStreamAttributes& attrs, QStringView name) { return givenLength(attrs, name).value_or(0.0f); }

namespace {

class ShapeReader {
public:
    ShapeReader(Budget& budget, std::vector<Polyline>& out) : budget_(budget), out_(out) {}

    void points(std::initializer_list<PointF> pts) {
        if (!budget_.takePoints(pts.size())) return;
        keep(Polyline(pts));
    }

    void rect(const QXmlStreamAttributes& attrs) {
        const float x = length(attrs, u"x");
        const float y = length(attrs, u"y");
        const float w = length(attrs, u"width");
        const float h = length(attrs, u"height");
        // Without width or height (0, negative, missing or unreadable) a rectangle draws
        // nothing, as SVG has it.
        if (!(w > 0) || !(h > 0)) return;
        // A missing radius takes the other's value; each is at most half its side.
        auto rxSet = cornerRadius(attrs, u"rx");
        auto rySet = cornerRadius(attrs, u"ry");
        if (!rxSet) rxSet = rySet;
        if (!rySet) rySet = rxSet;
        const float rx = std::min(rxSet.value_or(0.0f), w / 2);
        const float ry = std::min(rySet.value_or(0.0f), h / 2);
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

    void ellipse(const QXmlStreamAttributes& attrs, bool circle) {
        const float cx = length(attrs, u"cx");
        const float cy = length(attrs, u"cy");
        float rx = 0;
        float ry = 0;
        if (circle) {
            rx = ry = length(attrs, u"r");
        } else {
            // A missing or unreadable radius takes the other's value.
            const auto rxSet = givenLength(attrs, u"rx");
            const auto rySet = givenLength(attrs, u"ry");
            rx = rxSet.value_or(rySet.value_or(0.0f));
            ry = rySet.value_or(rxSet.value_or(0.0f));
        }
        // A zero or negative radius draws nothing, as SVG has it.
        if (!(rx > 0) || !(ry > 0)) return;
        if (!budget_.takePoints(65)) return;
        Polyline line;
        line.reserve(65);
        for (int i = 0; i <= 64; ++i) {
            const float theta = static_cast<float>(i) / 64.0f * 2.0f * kSinglePi;
            line.push_back({cx + rx * std::cos(theta), cy + ry * std::sin(theta)});
        }
        keep(std::move(line));
    }

    // Numbers are paired as they are read, so no list of numbers is ever built.
    void pointList(QStringView text, bool close) {
        Polyline line;
        std::optional<float> pendingX;
        qsizetype start = 0;
        const auto piece = [&](qsizetype end) {
            if (end <= start) return;
            const auto f = readFloat(text.sliced(start, end - start));
            if (!f) return;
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
        for (Polyline& line : parsePath(d, budget_)) keep(std::move(line));
    }

private:
    Budget& budget_;
    std::vector<Polyline>& out_;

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

std::optional<float> readLength(QStringView text) {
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
            const auto number = readFloat(text.chopped(2));
            if (!number) return std::nullopt;
            const double v = static_cast<double>(*number) * u.userUnits;
            if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return std::nullopt;
            return static_cast<float>(v);
        }
    }
    return readFloat(text);
}

bool isShape(QStringView name) {
    return name == u"path" || name == u"polygon" || name == u"polyline" || name == u"rect" || name == u"circle" ||
           name == u"ellipse" || name == u"line";
}

void readShape(QStringView name, const QXmlStreamAttributes& attrs, Budget& budget, std::vector<Polyline>& out) {
    ShapeReader reader(budget, out);
    if (name == u"path") {
        if (const auto d = attribute(attrs, u"d")) reader.path(*d);
    } else if (name == u"polygon" || name == u"polyline") {
        if (const auto pts = attribute(attrs, u"points")) reader.pointList(*pts, name == u"polygon");
    } else if (name == u"rect") {
        reader.rect(attrs);
    } else if (name == u"circle" || name == u"ellipse") {
        reader.ellipse(attrs, name == u"circle");
    } else if (name == u"line") {
        reader.points({{length(attrs, u"x1"), length(attrs, u"y1")}, {length(attrs, u"x2"), length(attrs, u"y2")}});
    }
}

} // namespace orvane::SVGLoader
