/*
 * Works out the layout of the curves panel and what its parameter list, key bar and canvas menu
 * show. panelGeometry joins the size helpers into one set of rectangles, shownParam chooses the
 * curve, and paramRows lists the animated parameters around that choice. keyBar takes a snapshot
 * of the picked key, from which the entry functions turn typed numbers into CurveEdit values. The
 * model is only read here: edits are returned, or passed to the callback given to canvasMenu.
 */
#include "CurvePanel.h"

#include "KeyDiamonds.h"
#include "LoopModes.h"

#include "TimelineLayout.h"

#include "model/Numeric.h"

#include <algorithm>
#include <cmath>

namespace orvane::curves {

namespace {

// The largest size a widget may take.
constexpr double kWidgetSizeMax = 16777215;

bool isAnimatedIn(const std::vector<Param>& list, Param p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

} // namespace

double columnWidth(double panelWidth) {
    const double w = panelWidth - kParamListWidth;
    // A width that is not a number fails the comparison and takes the least width; std::clamp
    // alone would pass it on. canvasHeight and contentWidth use the same form.
    return std::clamp(w >= kLeastColumnWidth ? w : kLeastColumnWidth, 0.0, kWidgetSizeMax);
}

double canvasHeight(double panelHeight) {
    const double h = panelHeight - kRulerHeight;
    return std::clamp(h >= kLeastCanvasHeight ? h : kLeastCanvasHeight, 0.0, kWidgetSizeMax);
}

double contentWidth(double duration, double pps) {
    const double w = duration * pps + kContentTail;
    return std::clamp(w >= kContentTail ? w : kContentTail, 0.0, kWidgetSizeMax);
}

double plotTopBelow(double keyBarHeight) {
    const double bar = std::isfinite(keyBarHeight) ? std::max(0.0, keyBarHeight) : 0.0;
    // The key bar is placed in the panel but the plot's top in the canvas, which starts
    // kRulerHeight lower, hence the subtraction. Without a tall bar the usual kPad remains.
    return std::max(kPad, kKeyBarTop + bar + kKeyBarClearance - kRulerHeight);
}

double leastPanelHeight(double keyBarHeight, double scrollBarHeight) {
    const double bar = std::isfinite(scrollBarHeight) ? std::max(0.0, scrollBarHeight) : 0.0;
    // Adds up the bands from top to bottom: ruler, room for the key bar, the least plot, the lower
    // pad and the scroll bar.
    return kRulerHeight + plotTopBelow(keyBarHeight) + kLeastPlotSpan + kPad + bar;
}

PanelGeometry panelGeometry(double panelWidth, double panelHeight, double duration, double zoom,
                            double scrollBarHeight, double keyBarHeight) {
    PanelGeometry g;
    g.pps = timelinePPS(panelWidth, duration, zoom);
    g.columnWidth = columnWidth(panelWidth);
    g.contentWidth = contentWidth(duration, g.pps);
    // At zoom 1 the inset content fills the column exactly; rounding must not make it
    // scroll by a fraction of a point.
    g.scrolls = kLeadingInset + g.contentWidth > g.columnWidth + 0.5;
    // Trims the excess of up to half a point that the test above lets through, so the canvas ends
    // within the column.
    if (!g.scrolls) g.contentWidth = std::min(g.contentWidth, g.columnWidth - kLeadingInset);
    // The scroll bar takes height only when the content scrolls, so `scrolls` must be settled
    // before the canvas height.
    const double bar = g.scrolls && std::isfinite(scrollBarHeight) ? std::max(0.0, scrollBarHeight) : 0.0;
    g.canvasHeight = canvasHeight(panelHeight - bar);
    g.ruler = QRectF(kLeadingInset, 0, g.contentWidth, kRulerHeight);
    // The canvas starts at the column's edge and includes the inset, while the ruler starts after
    // it. plotLeft then puts time 0 level with the ruler's left end.
    g.canvas = QRectF(0, kRulerHeight, kLeadingInset + g.contentWidth, g.canvasHeight);
    g.plotLeft = kLeadingInset;
    g.plotTop = plotTopBelow(keyBarHeight);
    return g;
}

// Row 0 starts one row height down; the band above it belongs to no row.
double paramRowTop(std::size_t i) { return kRowHeight * (static_cast<double>(i) + 1); }

std::optional<std::size_t> paramRowAt(double y, std::size_t count) {
    if (!(y >= kRowHeight)) return std::nullopt;
    // At 2.5 row heights the floor is 2, which gives row 1.
    const double row = std::floor(y / kRowHeight) - 1;
    // Compared as a double before the cast, because converting a value too large for size_t is
    // undefined.
    if (row >= static_cast<double>(count)) return std::nullopt;
    return static_cast<std::size_t>(row);
}

QPointF keyBarOrigin(double columnWidth, double barWidth) {
    // Places the bar by its right edge, so x turns negative when the bar is wider than the room in
    // the column.
    return {columnWidth - kKeyBarTrailing - barWidth, kKeyBarTop};
}

QString easeTitle(Ease e) { return easeName(e); }

QString easeSymbol(Ease e) {
    switch (e) {
    case Ease::linear: return QStringLiteral("line.diagonal");
    case Ease::easeIn: return QStringLiteral("arrow.down.right.circle");
    case Ease::easeOut: return QStringLiteral("arrow.up.right.circle");
    case Ease::easeInOut: return kCurveSymbol;
    case Ease::hold: return QStringLiteral("stairs");
    case Ease::custom: return kCustomSymbol;
    }
    // Reached only by a value outside the enumerators. Having no default case lets compilers warn
    // when an ease is added without a symbol.
    return {};
}

QString loopSymbol(LoopMode m) {
    // The list marks only a track that does something after its last key.
    return m == LoopMode::off ? QString() : QString::fromLatin1(loopModeIcon(m));
}

std::vector<Param> animatedParams(const LayerModel& layer) {
    std::vector<Param> out;
    for (Param p : allCases<Param>())
        if (layer.isAnimated(p)) out.push_back(p);
    return out;
}

std::optional<Param> shownParam(const LayerModel& layer, const std::optional<Param>& graphParam,
                                const std::optional<KeyRef>& selectedKey) {
    std::vector<Param> shapeable = animatedParams(layer);
    // Colour parameters are dropped first, so neither the stored choice nor a selected colour key
    // can bring one up as a curve.
    std::erase_if(shapeable, [](Param p) { return isColor(p); });
    // The stored choice wins while it is still animated, then the selected key's parameter, then
    // the first animated one.
    if (graphParam && isAnimatedIn(shapeable, *graphParam)) return graphParam;
    if (selectedKey && selectedKey->layer == layer.id() && isAnimatedIn(shapeable, selectedKey->param))
        return selectedKey->param;
    if (shapeable.empty()) return std::nullopt;
    return shapeable.front();
}

std::optional<Param> shownParam(const ProjectModel& project, const LayerModel& layer) {
    return shownParam(layer, project.graphParam(), project.selectedKey());
}

std::vector<ParamRow> paramRows(const LayerModel& layer, const std::optional<Param>& shown) {
    std::vector<ParamRow> rows;
    for (Param p : animatedParams(layer)) {
        ParamRow row;
        row.param = p;
        row.label = QString::fromUtf8(paramLabel(p, layer.mode()));
        row.shown = shown == p;
        row.inert = isColor(p);
        row.loop = loopSymbol(layer.loopMode(p));
        row.tip = row.inert ? QStringLiteral("Colour keys use the easing menu in the timeline")
                            : QStringLiteral("Show ") + row.label + QStringLiteral(" in the curves editor");
        rows.push_back(std::move(row));
    }
    return rows;
}

std::optional<Param> neighbourParam(const std::vector<ParamRow>& rows, int direction) {
    const auto n = static_cast<std::ptrdiff_t>(rows.size());
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < n && at < 0; ++i)
        if (rows[static_cast<std::size_t>(i)].shown) at = i;
    const std::ptrdiff_t step = direction < 0 ? -1 : 1;
    // Steps over inert rows and stops at the ends without wrapping. If row 0 is shown and row 1 is
    // a colour, direction 1 gives row 2. With no row shown, the search runs down from row 0
    // whatever the direction.
    for (std::ptrdiff_t i = at < 0 ? 0 : at + step; i >= 0 && i < n; i += (at < 0 ? 1 : step))
        if (!rows[static_cast<std::size_t>(i)].inert) return rows[static_cast<std::size_t>(i)].param;
    return std::nullopt;
}

std::optional<KeyBarContent> keyBar(const ProjectModel& project, const LayerModel& layer, Param p) {
    const auto picked = project.pickedKey();
    // Compares addresses, so `layer` must be the project's own object; a copy would get no bar.
    if (!picked || picked->layer != &layer || picked->param != p) return std::nullopt;
    const Keyframe& k = picked->key;
    KeyBarContent bar;
    bar.key = k.id;
    bar.time = k.time;
    bar.value = k.value;
    for (std::size_t i = 0; i < kEasePresets.size(); ++i) {
        const Ease e = kEasePresets[i];
        bar.eases[i] = EaseButton{e, easeSymbol(e), easeTitle(e) + QStringLiteral(" out of this key"), k.ease == e};
    }
    bar.custom = k.ease == Ease::custom;
    bar.customTip = bar.custom ? QStringLiteral("Custom curve (drag the handles)")
                               : QStringLiteral("Drag a handle to make a custom curve");
    // The handles stay unset when the key starts no segment that has them, and keyBarHandleEntry
    // then refuses input.
    if (const KeyTrack* track = layer.track(p))
        if (const auto i = keyIndexOf(*track, k.id)) bar.handles = segmentHandles(*track, *i);
    return bar;
}

std::optional<std::array<double, 4>> segmentHandles(std::span<const Keyframe> keys, std::size_t i) {
    // handlePoints serves only as the test for a segment with handles; what is returned are the
    // key's stored fractions, not times and values.
    if (i >= keys.size() || !handlePoints(keys, static_cast<std::ptrdiff_t>(i))) return std::nullopt;
    return keys[i].handles();
}

CurveEdit keyBarTimeEntry(const ProjectModel& project, const KeyBarContent& bar, double t) {
    // SetKey writes time and value together, so the one not typed comes from the snapshot in
    // `bar`.
    return SetKey{bar.key, project.snap(t), bar.value};
}

CurveEdit keyBarValueEntry(const KeyBarContent& bar, double v) { return SetKey{bar.key, bar.time, v}; }

std::optional<CurveEdit> keyBarHandleEntry(const KeyBarContent& bar, std::size_t which, double v) {
    if (!bar.handles || which >= bar.handles->size()) return std::nullopt;
    std::array<double, 4> h = *bar.handles;
    // Even entries are times within the segment and stay in 0...1; odd ones are heights, which may
    // overshoot up to the bound. Typing 1.4 for entry 2 stores 1.
    h[which] = which % 2 == 0 ? clamp01(v) : std::clamp(v, -kTypedHandleHeightBound, kTypedHandleHeightBound);
    return SetHandles{bar.key, h};
}

MenuItems canvasMenu(std::span<const Keyframe> keys, const std::optional<QUuid>& picked,
                     const std::function<void(const CurveEdit&)>& apply) {
    MenuItems items;
    const auto i = picked ? keyIndexOf(keys, *picked) : std::nullopt;
    // Also taken when the picked id is no longer among `keys`.
    if (!i) {
        items.push_back(MenuItem::noteText(QStringLiteral("Click a key first")));
        return items;
    }
    const Keyframe& k = keys[*i];
    // Both the callback and the edit are captured by value, because the items run after this
    // function has returned and its locals are gone.
    const auto edit = [apply](CurveEdit e) { return [apply, e] { apply(e); }; };
    for (const Ease e : kEasePresets)
        items.push_back(MenuItem::button(easeTitle(e), edit(SetEase{k.id, e}), true, k.ease == e));
    items.push_back(MenuItem::divider());
    items.push_back(MenuItem::button(QStringLiteral("Copy This Keyframe"), edit(CopyKey{k.id})));
    items.push_back(MenuItem::button(QStringLiteral("Delete Keyframe"), edit(DeleteKey{k.id})).asDestructive());
    return items;
}

} // namespace orvane::curves
