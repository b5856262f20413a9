#include "document/SVGTree.h"

#include "document/SVGShapes.h"

#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane::SVGLoader {

namespace {

enum class Kind : std::uint8_t { group, shape, use, neverDrawn, symbol };
enum class Shown : std::uint8_t { inherit, visible, hidden };

struct Element {
    std::uint32_t end = 0;       // one past the last element of its subtree
    std::uint32_t firstLine = 0; // a shape's polylines in SVGTree::lines
    std::uint32_t lineCount = 0;
    std::int32_t target = -1;    // the element a use draws
    Xform transform;             // its own; a use's x and y are folded in
    Kind kind = Kind::group;
    bool tooLarge = false;       // a shape holding a number too large to use
    bool displayNone = false;
    Shown visibility = Shown::inherit;
};

struct Tree {
    std::vector<Element> elements;
    std::vector<Polyline> lines;
};

Kind kindOf(QStringView name) {
    if (isShape(name)) return Kind::shape;
    if (name == u"use") return Kind::use;
    if (name == u"symbol") return Kind::symbol;
    if (name == u"defs" || name == u"clipPath" || name == u"mask" || name == u"marker" || name == u"pattern")
        return Kind::neverDrawn;
    return Kind::group;
}

// A keyword value as CSS reads it: spaces around it and a trailing !important do not
// count, and letters compare without case.
bool isKeyword(QStringView value, QStringView keyword) {
    value = value.trimmed();
    if (value.endsWith(u"!important", Qt::CaseInsensitive)) value = value.chopped(10).trimmed();
    return value.compare(keyword, Qt::CaseInsensitive) == 0;
}

Shown visibilityOf(QStringView value) {
    if (isKeyword(value, u"visible")) return Shown::visible;
    if (isKeyword(value, u"hidden") || isKeyword(value, u"collapse")) return Shown::hidden;
    return Shown::inherit;
}

// `display` and `visibility`, from their attributes and, winning over those, from the
// declarations of `style`.
void readPresentation(const QXmlStreamAttributes& attrs, Element& e) {
    if (const auto display = attribute(attrs, u"display")) e.displayNone = isKeyword(*display, u"none");
    if (const auto visibility = attribute(attrs, u"visibility")) e.visibility = visibilityOf(*visibility);
    const auto style = attribute(attrs, u"style");
    if (!style) return;
    qsizetype start = 0;
    while (start <= style->size()) {
        qsizetype stop = style->indexOf(u';', start);
        if (stop < 0) stop = style->size();
        const QStringView declaration = style->sliced(start, stop - start);
        if (const qsizetype colon = declaration.indexOf(u':'); colon >= 0) {
            const QStringView property = declaration.first(colon).trimmed();
            const QStringView value = declaration.sliced(colon + 1);
            if (property.compare(u"display", Qt::CaseInsensitive) == 0) e.displayNone = isKeyword(value, u"none");
            else if (property.compare(u"visibility", Qt::CaseInsensitive) == 0) e.visibility = visibilityOf(value);
        }
        start = stop + 1;
    }
}

// The element a `use` names: `href`, else `xlink:href` (under whatever prefix); only a
// reference into this document ("#id") counts.
std::optional<QStringView> useReference(const QXmlStreamAttributes& attrs) {
    std::optional<QStringView> href = attribute(attrs, u"href");
    if (!href)
        for (const QXmlStreamAttribute& a : attrs)
            if (a.qualifiedName().endsWith(u":href")) {
                href = a.value();
                break;
            }
    if (!href || !href->trimmed().startsWith(u'#')) return std::nullopt;
    return href->trimmed().sliced(1);
}

class Reader {
public:
    Tree tree;
    DrawnShapes& out;
    Budget budget;

    explicit Reader(DrawnShapes& drawn) : out(drawn) {}

    void read(const QByteArray& bytes) {
        QXmlStreamReader xml(bytes);
        xml.setNamespaceProcessing(false);
        // An XML error ends the reading; whatever was read before it is still used.
        while (!xml.atEnd() && !out.tooManyElements && !budget.exceeded) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement: start(xml.qualifiedName(), xml.attributes()); break;
            case QXmlStreamReader::EndElement: end(); break;
            default: break;
            }
        }
        while (!open_.empty()) end();
        out.tooManyPoints = budget.exceeded;
        if (xml.hasError()) {
            out.xmlError = xml.errorString();
            out.xmlErrorLine = xml.lineNumber();
        }
        for (const auto& [use, id] : uses_)
            if (const auto it = ids_.constFind(id); it != ids_.cend())
                tree.elements[use].target = static_cast<std::int32_t>(*it);
    }

private:
    std::vector<std::uint32_t> open_;
    std::vector<std::pair<std::uint32_t, QString>> uses_;
    QHash<QString, std::uint32_t> ids_;

    void start(QStringView name, const QXmlStreamAttributes& attrs) {
        if (tree.elements.size() >= kMaxElements) {
            out.tooManyElements = true;
            return;
        }
        const auto index = static_cast<std::uint32_t>(tree.elements.size());
        if (index == 0) out.rootName = name.toString();
        Element e;
        e.kind = kindOf(name);
        if (const auto t = attribute(attrs, u"transform")) e.transform = parseTransform(*t);
        readPresentation(attrs, e);
        if (e.kind == Kind::shape) {
            e.firstLine = static_cast<std::uint32_t>(tree.lines.size());
            e.tooLarge = !readShape(name, attrs, budget, tree.lines);
            e.lineCount = static_cast<std::uint32_t>(tree.lines.size()) - e.firstLine;
        } else if (e.kind == Kind::use) {
            if (const auto id = useReference(attrs)) uses_.emplace_back(index, id->toString());
            e.transform = e.transform * Xform{1, 0, 0, 1, length(attrs, u"x"), length(attrs, u"y")};
        }
        // The first element of an id is the one a reference finds.
        if (const auto id = attribute(attrs, u"id"); id && !id->isEmpty()) {
            const QString key = id->toString();
            if (!ids_.contains(key)) ids_.insert(key, index);
        }
        tree.elements.push_back(e);
        open_.push_back(index);
    }

    void end() {
        if (open_.empty()) return;
        tree.elements[open_.back()].end = static_cast<std::uint32_t>(tree.elements.size());
        open_.pop_back();
    }
};

class Placer {
public:
    Placer(const Tree& tree, DrawnShapes& out) : tree_(tree), out_(out) {}

    // Places the elements [begin, stop) under `base`, inheriting `visible`. `asTarget`:
    // the first of them is drawn by a use (so a symbol there draws its content).
    void walk(std::uint32_t begin, std::uint32_t stop, const Xform& base, bool visible, bool asTarget) {
        struct Open {
            std::uint32_t end;
            Xform m;
            bool visible;
        };
        std::vector<Open> open;
        for (std::uint32_t i = begin; i < stop && !stopped();) {
            while (!open.empty() && open.back().end <= i) open.pop_back();
            if (++visits_ > kMaxPlacedElements) {
                out_.tooManyPlaced = true;
                return;
            }
            const Element& e = tree_.elements[i];
            const bool drawsHere =
                e.kind == Kind::symbol ? asTarget && i == begin : e.kind != Kind::neverDrawn;
            if (e.displayNone || !drawsHere) {
                i = e.end; // nothing inside it draws here either
                continue;
            }
            const Xform m = (open.empty() ? base : open.back().m) * e.transform;
            const bool inherited = open.empty() ? visible : open.back().visible;
            const bool shown = e.visibility == Shown::inherit ? inherited : e.visibility == Shown::visible;
            if (e.kind == Kind::shape && shown) place(e, m);
            else if (e.kind == Kind::use) use(i, e, m, shown);
            if (e.end > i + 1) open.push_back({e.end, m, shown});
            ++i;
        }
    }

private:
    const Tree& tree_;
    DrawnShapes& out_;
    Budget points_;
    std::size_t visits_ = 0;
    std::vector<std::uint32_t> chain_; // the targets of the uses being drawn

    bool stopped() const { return out_.tooManyPlaced || points_.exceeded; }

    void place(const Element& e, const Xform& m) {
        if (e.tooLarge) {
            ++out_.tooLarge;
            return;
        }
        for (std::uint32_t k = 0; k < e.lineCount; ++k) {
            const Polyline& source = tree_.lines[e.firstLine + k];
            if (!points_.takePoints(source.size())) {
                out_.tooManyPoints = true;
                return;
            }
            Polyline line;
            line.reserve(source.size());
            bool finite = true;
            for (const PointF& p : source) {
                const PointF q = m.apply(p);
                finite = finite && std::isfinite(q.x) && std::isfinite(q.y);
                line.push_back(q);
            }
            // A shape whose arithmetic overflowed cannot be used; the file is refused for
            // it (its lines would spoil the bounds, and so the scale, of every other).
            if (finite) out_.lines.push_back(std::move(line));
            else ++out_.tooLarge;
        }
    }

    void use(std::uint32_t at, const Element& e, const Xform& m, bool shown) {
        if (e.target < 0) return;
        const auto target = static_cast<std::uint32_t>(e.target);
        const std::uint32_t targetEnd = tree_.elements[target].end;
        if ((at >= target && at < targetEnd) || chain_.size() >= kMaxUseDepth ||
            std::find(chain_.begin(), chain_.end(), target) != chain_.end())
            return;
        chain_.push_back(target);
        walk(target, targetEnd, m, shown, true);
        chain_.pop_back();
    }
};

} // namespace

DrawnShapes drawnShapes(const QByteArray& xml) {
    DrawnShapes out;
    Reader reader(out);
    reader.read(xml);
    if (out.tooManyElements || out.tooManyPoints) return out;
    Placer placer(reader.tree, out);
    placer.walk(0, static_cast<std::uint32_t>(reader.tree.elements.size()), Xform{}, true, false);
    return out;
}

} // namespace orvane::SVGLoader
