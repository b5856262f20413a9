#pragma once
// The node editor's rules and texts, apart from geometry: band colours, the amount
// text of a linked row, the reach of the link bar's slider, the band card's value
// texts and frequency clamp, edits of one band or link by id, and the toolbar's and the
// target rows' menus as data. Pure: no widgets.

#include "NodeLayout.h"

#include "model/AudioRecords.h"

#include <QLocale>
#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace orvane {
class ProjectModel;
}

namespace orvane::nodes {

inline constexpr std::size_t kBandColorCount = 8;

// Which of the eight band colours a band wears: its index in the band list (the first
// band with that id) modulo 8; 0 when no band has that id.
std::size_t bandColorIndex(const ProjectModel& project, const QUuid& band);
// Band colour i (taken modulo 8), opaque sRGB: FF5A5F, FFD166, 4FD1C5, 8B6BFF, 5CC8FF,
// F472B6, 34D399, FB923C.
RGBA bandColor(std::size_t index);

// The amount of a linked row: two decimals below 10 (and for NaN); from 10 on, at most
// two, trailing zeros dropped, as the link bar's field shows it ("-12.5", "+40"); "+" in
// front of amounts not below 0; in the locale of the fields ("+0,50" in German; the
// process's C library locale never reaches it).
QString signedAmount(double amount, const QLocale& locale);

// How far the link bar's slider reaches either side of 0 for this link's target: the
// span of a layer parameter's slider, 3 for glow, 1.5 for the other look values, 1 for a
// link whose target cannot be decoded.
double linkReach(const AudioLink& link);

// The amount of the first link with this id (0 when there is none), and writing it in
// place (nothing when there is none).
double linkAmount(const ProjectModel& project, const QUuid& link);
bool setLinkAmount(ProjectModel& project, const QUuid& link, double amount);

// The band's name for the link bar, "Band" when the band is gone.
QString linkBandName(const ProjectModel& project, const AudioLink& link);

// --- Toolbar ----------------------------------------------------------------------------

// The title of a preset in the "Add Band" menu: "Kick  (40–120 Hz)".
QString bandPresetTitle(const AudioBand& preset);

struct PresetItem {
    QString title;
    std::size_t preset = 0; // index into AudioBand::presets()
};
// The "Add Band" menu: one item per ready-made band, in list order.
std::vector<PresetItem> addBandMenu();
// Adds a copy of preset i under a fresh id; none for an index out of range.
std::optional<AudioBand> addPresetBand(ProjectModel& project, std::size_t preset);

// The toolbar's hint, by whether the project has a sound.
QString toolbarHint(bool hasSound);
// "Tidy Up": every card back in its default place.
void tidyUp(ProjectModel& project);

// --- Target rows ------------------------------------------------------------------------

// What a target card's expand control shows.
struct ExpandControl {
    QString title;
    QString symbol;
};
ExpandControl expandControl(const Target& card);

struct RowState {
    bool linked = false;
    std::optional<QUuid> shownLink; // the row's first link in project order
    double amount = 0;              // of the shown link
    bool highlighted = false;       // one of the row's links is the selected link
};
RowState rowState(const ProjectModel& project, const LinkIndex& links, const LinkTarget& target);

// The context menu of a row: one removal per link of the row, in project order, or the
// single hint (no link) when the row has none. Titles are plain text: a widget must
// keep any "&" in a band name literal.
struct RowMenuItem {
    QString title;
    std::optional<QUuid> link; // the link the item removes; none for the hint
};
std::vector<RowMenuItem> rowMenu(const ProjectModel& project, const LinkIndex& links, const LinkTarget& target);

// --- Target cards by keys --------------------------------------------------------------

// The items Up and Down walk on a focused target card: its rows top to bottom, then its
// expand control (layer cards). Item i < rows is row i; item rows is the expand control.
std::size_t cardItemCount(const Target& card);
// The item the keys stand on once the card was rebuilt from `before` to `after` (expanded,
// collapsed, a link added or removed): the row of the same target where it is still
// listed, the expand control where it stood on it, else the nearest item; 0 for a card
// without items.
std::size_t cardItemAfter(const Target& before, std::size_t item, const Target& after);

// --- Band cards -------------------------------------------------------------------------

// A frequency typed into a band's low or high field: held to 20...20000 Hz (NaN is 20).
double clampFrequency(double hz);

// One of the band card's four slider rows.
struct BandSlider {
    QString label;
    Range range;              // of the slider, in shown units
    double AudioBand::*field; // the band field it edits
    double scale;             // shown value = field x scale; written back as value / scale
    int decimals;             // of the value text
    QString suffix;           // of the value text
};
// "Sensitivity", "Ignore below", "Rise", "Fall", in card order.
const std::vector<BandSlider>& bandSliders();
// The value text of a slider row for the band's stored value (shown unchanged even
// outside the slider's range): "1.0×", "0.30", "150 ms"; in German "1,0×", "0,30".
QString bandSliderText(const BandSlider& slider, const AudioBand& band, const QLocale& locale);
// Stores a value the slider was dragged to (in shown units) into the band.
void applyBandSlider(const BandSlider& slider, AudioBand& band, double shown);

// Applies an edit to the band with this id and stores it in place; an edit to a band
// removed meanwhile is dropped (false).
bool editBand(ProjectModel& project, const QUuid& band, const std::function<void(AudioBand&)>& edit);

} // namespace orvane::nodes
