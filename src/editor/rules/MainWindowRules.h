#pragma once
// The main window's rules, without widgets: the bottom panel's drag and the height it is
// shown at, the window on its screen, the canvas fit, the title, the progress text and
// the Export menu's contents.

#include "editor/rules/MenuItems.h"
#include "model/CanvasPresets.h"
#include "model/ProjectModel.h"

#include <QMargins>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>
#include <vector>

namespace orvane {

inline constexpr double kMinPanelHeight = 110;
inline constexpr int kLeastColumnsHeight = 300; // the three columns above the bottom panel
inline constexpr double kMaxPanelHeight = 520;
inline constexpr double kDefaultPanelHeight = 250;

// The panel height during a handle drag in a view `viewHeight` tall: the height shown
// when the drag began minus the vertical translation (dragging up makes the panel
// taller), clamped to `least`…520 and to the room the columns' least height leaves, so
// the height stored is the height shown and the next drag moves the panel at once.
// `least` is 110, or more where the panel's editor needs more (at most 520).
double draggedPanelHeight(double startHeight, double translationY, double viewHeight,
                          double least = kMinPanelHeight);

// The bottom panel's height in a view `viewHeight` tall: the wanted height, at least
// `least` (what the panel's editor needs), but never so tall that the columns above it
// (and the 1 pt line) get less than their least height; never below 0. A NaN wanted
// height shows no panel.
double shownPanelHeight(double wanted, double viewHeight, double least = 0);

// The window on its screen. The content (the columns and the bottom panel) is at least
// 1040 x 640 and the window opens at 1320 x 900 with the content scrolling in it only
// where the screen is too small for that.
inline constexpr int kOpeningWindowWidth = 1320;
inline constexpr int kOpeningWindowHeight = 900;
inline constexpr int kLeastContentWidth = 1040;
inline constexpr int kLeastContentHeight = 640;
// The largest side a widget can have (Qt's QWIDGETSIZE_MAX): a room without bounds.
inline constexpr int kLargestWidgetSide = (1 << 24) - 1;

struct WindowFit {
    QSize size;         // the window's size as it opens
    QSize contentLeast; // the least size of the content
    QSize contentRoom;  // the most the view the content scrolls in may ask as its least
};
// How a window fits a screen that leaves it `room` (the screen's available area less the
// window's frame; empty when the window is on no screen): it opens at `wanted`, but no
// larger than the room. The content's least size (1040 x 640) yields to the room the
// window's `chrome` (its toolbar and menu bar) leaves it, but never below what its
// `panels` need (the columns' least widths; the columns' and the bottom panel's least
// heights); where even that does not fit, the content scrolls in a view that asks no
// more than that room, so the window can always be made as small as the screen.
WindowFit fitWindow(QSize wanted, QSize chrome, QSize room, QSize panels);

// The room a window has inside a screen's `available` area with a window manager's
// `frame` around it, both in the pixels of the program (device pixels ÷ `scale`). Each
// was rounded to whole pixels from the screen's device pixels, and the window's own size
// is rounded to device pixels again: at a scale such as 1.5 they may each stand for up to
// half a pixel more than they say. The room is the largest size that, so rounded, still
// fits with its frame in the device pixels the area surely has (at scale 1: `available`
// less `frame`).
QSize windowRoom(QSize available, QMargins frame, double scale);

// The canvas inside its column: inset 8 on every side, then the largest rectangle of the
// canvas's aspect ratio (a zero side counts as 1) centred in what is left.
QRectF fitCanvas(const QRectF& column, int canvasW, int canvasH);

// The window title: the display name, with " (edited)" while dirty.
QString windowTitle(const QString& displayName, bool dirty);

// The notice the window shows while the session file cannot be written: the folder and
// the system's reason (each cut to a bounded length), and that the write is tried again.
// Without a folder (no write was tried: the window leaves the session file alone) the
// reason is a sentence of its own and is shown as it is, cut to a message's length.
QString sessionNoticeText(const QString& reason, const QString& folder);

// The notice the window shows while it reads a file it opens: "Opening “NAME”…", the
// file's name cut to a bounded length.
QString openingNoticeText(const QString& path);

// The title of the window's alert: what its message is about ("Export" for the exports,
// the command's or the thing's name for the others).
QString alertTitle(ErrorSubject subject);

// What a window manager's title bar puts beside a title: its buttons and the window's
// icon, on both sides of a centred title.
inline constexpr int kTitleBarControls = 160;
// The least width of an alert whose title is `titleWidth` wide in a bold title font, so
// that the title bar shows the title whole ("Check for Updates", not "Check for U…s").
int alertLeastWidth(double titleWidth);

// "Rendering… P%" with P the progress in per cent, truncated.
QString progressText(double progress);
// The progress card's line: progressText while the frames are made; "Reading the sound…"
// while the export waits for its sound.
QString exportCardText(ExportStage stage, double progress);

// What the Export menu's three commands do (the window's save panels and exports).
struct ExportMenuCommands {
    std::function<void()> saveFrame;   // "Save This Frame (PNG)…"
    std::function<void()> renderMovie; // "Render Movie…"
    std::function<void()> exportLines; // "Export Lines as SVG…"
};
// The Export menu read from the project now: the size line, the "Scale" and "Movie
// format" choices (the current one checked, none for a value that is no choice), the
// frame-rate line and the three commands.
MenuItems exportMenuItems(ProjectModel& project, const ExportMenuCommands& commands);

} // namespace orvane
