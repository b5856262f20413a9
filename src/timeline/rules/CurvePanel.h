#pragma once
// The curves panel's contents as data: which parameter is shown, the rows of the
// parameter list, the key bar of the picked key and the canvas's context menu. The
// widgets build themselves from these and hand the edits back to applyCurveEdit.

#include "CurveGesture.h"
#include "editor/rules/MenuItems.h"
#include "model/Animation.h"
#include "model/Param.h"
#include "model/ProjectModel.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace orvane::curves {

// Layout of the panel, in points.
inline constexpr double kParamListWidth = 150;
inline constexpr double kLeastColumnWidth = 120;
inline constexpr double kRulerHeight = 22;
inline constexpr double kLeastCanvasHeight = 60;
inline constexpr double kLeadingInset = 8;
inline constexpr double kRowHeight = 22;
inline constexpr double kKeyBarTop = 28;
inline constexpr double kKeyBarTrailing = 10;
// The strip the timeline content runs on past the end of the timeline.
inline constexpr double kContentTail = 14;

// The width of the canvas column in a panel `panelWidth` wide, and the canvas height
// in a panel `panelHeight` high.
double columnWidth(double panelWidth);
double canvasHeight(double panelHeight);
// The width of the ruler and the canvas: duration x pps + 14, kept within what a
// widget can be.
double contentWidth(double duration, double pps);

// The room kept between the key bar's lower edge and the centre of the highest key: a
// key's whole grab radius, so every key up there lies below the bar.
inline constexpr double kKeyBarClearance = 9;

// The band the canvas keeps above the plotted range: the usual 16 points, or enough to keep
// the highest key clear of a key bar `keyBarHeight` tall floating over the column.
double plotTopBelow(double keyBarHeight);

// The least span of the plotted range: room for two value labels and the space between.
inline constexpr double kLeastPlotSpan = 3 * kGridLabelHeight;

// The least height of the curves panel with a key bar `keyBarHeight` tall and a sideways
// scroll bar `scrollBarHeight` tall: the ruler, the band above the plot (clear of the key
// bar), the least plot, the band below it and the scroll bar. Shorter, the value labels
// would have no room and the lowest keys would be cut.
double leastPanelHeight(double keyBarHeight, double scrollBarHeight);

// Where the pieces of the editor lie in a panel `panelWidth` x `panelHeight` points, for a
// timeline of `duration` seconds at `zoom`, with a key bar `keyBarHeight` tall. The column
// scrolls sideways; when it must, its scroll bar takes `scrollBarHeight` from the bottom,
// and the canvas gives it up.
struct PanelGeometry {
    double pps = 100;           // the timeline's scale, so both views share a time axis
    double columnWidth = 0;     // the canvas column, right of the 150-point list
    double contentWidth = 0;    // the ruler, and the canvas from time 0: duration x pps + 14
    double canvasHeight = 0;
    bool scrolls = false;       // the inset content is wider than the column
    // The ruler in the column's scrolled content, inset by 8; the canvas from the column's
    // edge, taking the inset into its own left margin so a key at 0 s is drawn whole.
    QRectF ruler;
    QRectF canvas;
    // The canvas's mapping: where time 0 lies in it (under the ruler's 0) and the band kept
    // above the plotted range (clear of the key bar).
    double plotLeft = kLeadingInset;
    double plotTop = kPad;
};
PanelGeometry panelGeometry(double panelWidth, double panelHeight, double duration, double zoom,
                            double scrollBarHeight, double keyBarHeight = 0);

// The parameter list: a header row, one row per animated parameter, then the footer.
inline constexpr double kListInset = 8;
// The top of row i (the header is above row 0).
double paramRowTop(std::size_t i);
// The row under y in a list of `count` rows; none on the header, the footer or outside.
std::optional<std::size_t> paramRowAt(double y, std::size_t count);

// The key bar's top-left corner in a column `columnWidth` wide, for a bar `barWidth` wide:
// 28 down from the top and 10 in from the trailing edge.
QPointF keyBarOrigin(double columnWidth, double barWidth);

// The names the user sees for an ease ("Linear", ..., "Custom Curve") and the symbol
// the key bar shows for it.
QString easeTitle(Ease e);
QString easeSymbol(Ease e);
// The symbol of a loop mode in the parameter list; empty for off.
QString loopSymbol(LoopMode m);

// The parameters of `layer` with at least one key, in parameter order, colours included.
std::vector<Param> animatedParams(const LayerModel& layer);

// The parameter the curves editor shows for `layer`: the chosen one when the layer
// animates it, else the picked key's when it belongs to this layer, else the first
// animated non-colour parameter; none when only colours (or nothing) are animated.
std::optional<Param> shownParam(const LayerModel& layer, const std::optional<Param>& graphParam,
                                const std::optional<KeyRef>& selectedKey);
std::optional<Param> shownParam(const ProjectModel& project, const LayerModel& layer);

inline const QString kEmptyTitle = QStringLiteral("Nothing animated on this layer yet");
inline const QString kEmptyHint = QStringLiteral(
    "Click a stopwatch in the inspector to animate a number, add a second key, then shape the move here.");
inline const QString kCurveSymbol = QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
inline const QString kListFooter =
    QStringLiteral("Drag keys and handles. Double-click the line to add a key. Shift keeps a drag straight.");

// One row of the parameter list.
struct ParamRow {
    Param param = Param::posX;
    QString label;      // for the layer's mode
    bool shown = false; // the row of the parameter on the canvas: highlighted
    bool inert = false; // a colour: dimmed, clicks do nothing
    QString loop;       // loop-mode symbol, empty for none
    QString tip;
    friend bool operator==(const ParamRow&, const ParamRow&) = default;
};
std::vector<ParamRow> paramRows(const LayerModel& layer, const std::optional<Param>& shown);

// The parameter Up (`direction` -1) or Down (+1) chooses from the shown row of `rows`: the
// nearest number row that way, the colour rows passed over; from no shown row, the first
// number row. None past either end.
std::optional<Param> neighbourParam(const std::vector<ParamRow>& rows, int direction);

// The key bar of the picked key, when it is a key of this layer and parameter.
struct EaseButton {
    Ease ease = Ease::linear;
    QString symbol;
    QString tip;
    bool current = false; // drawn in the accent colour
};
struct KeyBarContent {
    QUuid key;
    double time = 0;
    double value = 0;
    std::array<EaseButton, 5> eases;
    bool custom = false; // the custom-curve indicator is lit
    QString customTip;
    // The four handle numbers of the key's outgoing segment, as the plot draws its handles
    // (Keyframe::handles: the outgoing handle's place in time and height, then the
    // incoming one's); none for the last key and for a hold key, which have no handles.
    std::optional<std::array<double, 4>> handles;
};
std::optional<KeyBarContent> keyBar(const ProjectModel& project, const LayerModel& layer, Param p);
// The handle numbers of the segment that starts at key i of `keys`, as the bar shows them;
// none for the last key and for a hold key.
std::optional<std::array<double, 4>> segmentHandles(std::span<const Keyframe> keys, std::size_t i);

inline const QString kCustomSymbol = QStringLiteral("scribble.variable");
inline const QString kDeleteSymbol = QStringLiteral("trash");
inline const QString kDeleteTip = QStringLiteral("Delete this key");

// The edits of the key bar's fields: a typed time goes to the frame grid within the
// timeline; a typed value is clamped by the model.
CurveEdit keyBarTimeEntry(const ProjectModel& project, const KeyBarContent& bar, double t);
CurveEdit keyBarValueEntry(const KeyBarContent& bar, double v);

// The key bar's handle fields, by keyboard what dragging a handle does: "Out" and "In",
// each with a field for the place in time and one for the height, and their tips.
inline const QString kHandleOutLabel = QStringLiteral("Out");
inline const QString kHandleInLabel = QStringLiteral("In");
inline const std::array<QString, 4> kHandleTips = {
    QStringLiteral("Outgoing handle in time: 0 at this key, 1 at the next"),
    QStringLiteral("Outgoing handle's height: 0 at this key's value, 1 at the next key's"),
    QStringLiteral("Incoming handle in time: 0 at this key, 1 at the next"),
    QStringLiteral("Incoming handle's height: 0 at this key's value, 1 at the next key's"),
};
// A typed handle number `v` for entry `which` (0...3) of the bar's handles: the four
// numbers with that one replaced, a place in time held within 0...1 as a drag holds it, a
// height within -1000...1000 (it may overshoot the segment, as a drag may, but never so
// far that the curve's values would overflow); the key's easing becomes custom. None when
// the bar shows no handles.
inline constexpr double kTypedHandleHeightBound = 1000;
std::optional<CurveEdit> keyBarHandleEntry(const KeyBarContent& bar, std::size_t which, double v);

// The canvas's context menu: for the picked key, the eases (its own checked), "Copy This
// Keyframe" and "Delete Keyframe", each handing its edit to `apply`; without a picked key
// a note that says to click one.
MenuItems canvasMenu(std::span<const Keyframe> keys, const std::optional<QUuid>& picked,
                     const std::function<void(const CurveEdit&)>& apply);

} // namespace orvane::curves
