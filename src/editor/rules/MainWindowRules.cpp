/*
 * Works out the main window's sizes, texts and Export menu from the values passed in, keeping no
 * state between calls. A drag gives a panel height through draggedPanelHeight, and
 * shownPanelHeight cuts a wanted height again to the view it is shown in. windowRoom turns a
 * screen area and frame into the room that fitWindow then shares between the window and its
 * content. The menu alone reads a project, and its Scale and Movie format items write back to it
 * when triggered.
 */
#include "MainWindowRules.h"

#include "model/Numeric.h"
#include "model/ShownText.h"
#include "model/ProjectModel.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace orvane {

double draggedPanelHeight(double startHeight, double translationY, double viewHeight, double least) {
    least = std::isnan(least) ? kMinPanelHeight : std::clamp(least, kMinPanelHeight, kMaxPanelHeight);
    // A view too short for even the least panel keeps the least height stored; the view's
    // own least size keeps that from happening in the window.
    const double room = std::isnan(viewHeight) ? kMaxPanelHeight : viewHeight - 1 - kLeastColumnsHeight;
    // Clamping the room to at least `least` keeps the bounds of the next clamp in order. A view
    // 700 tall leaves 700 - 1 - 300 = 399, so the panel may be 110 to 399 high.
    const double most = std::clamp(room, least, kMaxPanelHeight);
    return clampTo(startHeight - translationY, least, most);
}

double shownPanelHeight(double wanted, double viewHeight, double least) {
    const double room = std::max(0.0, viewHeight - 1 - kLeastColumnsHeight);
    if (std::isnan(wanted)) return 0.0;
    // The room is the upper bound and wins over `least`: wanted 250 with least 400 in a view 600
    // tall gives 299.
    return std::clamp(std::isnan(least) ? wanted : std::max(wanted, least), 0.0, room);
}

WindowFit fitWindow(QSize wanted, QSize chrome, QSize room, QSize panels) {
    const QSize designed(kLeastContentWidth, kLeastContentHeight);
    panels = panels.expandedTo(QSize(0, 0));
    // Without a screen nothing limits the window, so the wanted size stays and the content room is
    // the largest a widget can have.
    if (room.isEmpty()) return {wanted, designed.expandedTo(panels), QSize(kLargestWidgetSide, kLargestWidgetSide)};
    WindowFit fit;
    fit.size = wanted.boundedTo(room);
    fit.contentRoom = (room - chrome).expandedTo(QSize(0, 0));
    // The order matters: the designed size first shrinks to the room, then grows to the panels'
    // need, so contentLeast may exceed contentRoom and the content scrolls.
    fit.contentLeast = designed.boundedTo(fit.contentRoom).expandedTo(panels);
    return fit;
}

namespace {

// Along one side: the largest length whose device pixels, rounded as a window's are, fit
// with the frame's sides (`before`, `after`) in the device pixels of `available`.
int roomAlong(int available, int before, int after, double scale) {
    if (available <= 0) return 0;
    // A length rounded from device pixels stands for at most half a pixel more, or less.
    const double least = std::ceil((available - 0.5) * scale);
    const auto most = [scale](int side) { return std::max(0.0, std::ceil((side + 0.5) * scale) - 1); };
    // The area is taken at its smallest and both frame sides at their largest. At scale 1.5, 100
    // available with sides of 2 gives 150 - 3 - 3 = 144 device pixels, hence a length of 96, which
    // is 144 again.
    const double device = least - most(before) - most(after);
    // The window's device length is round(length × scale): below device + 0.5.
    const double length = std::ceil((device + 0.5) / scale) - 1;
    return saturatingTrunc<int>(std::max(0.0, length));
}

} // namespace

QSize windowRoom(QSize available, QMargins frame, double scale) {
    // Written as a negation so that NaN also falls back to 1, as zero and negative scales do.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    return {roomAlong(available.width(), frame.left(), frame.right(), scale),
            roomAlong(available.height(), frame.top(), frame.bottom(), scale)};
}

QRectF fitCanvas(const QRectF& column, int canvasW, int canvasH) {
    const QRectF box = column.adjusted(8, 8, -8, -8);
    if (box.width() <= 0 || box.height() <= 0) return {box.center(), QSizeF(0, 0)};
    const double aspect = double(std::max(canvasW, 1)) / double(std::max(canvasH, 1));
    // Full width is tried first, and height takes over when that is too tall. A 1920 x 1080 canvas
    // in a 400 x 200 box would be 225 high, so it becomes about 355.6 x 200.
    double w = box.width(), h = w / aspect;
    if (h > box.height()) {
        h = box.height();
        w = h * aspect;
    }
    return {box.center().x() - w / 2, box.center().y() - h / 2, w, h};
}

QString windowTitle(const QString& displayName, bool dirty) {
    return dirty ? displayName + QStringLiteral(" (edited)") : displayName;
}

QString sessionNoticeText(const QString& reason, const QString& folder) {
    if (folder.isEmpty()) return boundedText(reason, kMessageTextMax);
    return QStringLiteral("Your work is not being kept for the next start: the session cannot be written in \u201C") +
           boundedText(folder) + QStringLiteral("\u201D (") + boundedText(reason) +
           QStringLiteral("). Orvane keeps trying.");
}

QString openingNoticeText(const QString& path) {
    return QStringLiteral("Opening \u201C") + shownFileName(path) + QStringLiteral("\u201D\u2026");
}

QString alertTitle(ErrorSubject subject) {
    switch (subject) {
    case ErrorSubject::exporting: return QStringLiteral("Export");
    case ErrorSubject::opening: return QStringLiteral("Open");
    case ErrorSubject::saving: return QStringLiteral("Save");
    case ErrorSubject::session: return QStringLiteral("Session");
    case ErrorSubject::addingSound: return QStringLiteral("Add Audio");
    case ErrorSubject::importingSVG: return QStringLiteral("Import SVG");
    }
    // Reached only by a value outside the cases above.
    return QStringLiteral("Orvane");
}

int alertLeastWidth(double titleWidth) {
    // A width that is not finite counts as 0, leaving just the room for the title bar's controls.
    const double text = std::isfinite(titleWidth) ? std::max(titleWidth, 0.0) : 0.0;
    return saturatingTrunc<int>(std::ceil(text + kTitleBarControls));
}

QString progressText(double progress) {
    // Truncating keeps 0.999 at 99%, so the text does not claim the end early.
    const long long percent = saturatingTrunc<long long>(progress * 100);
    return QStringLiteral("Rendering\u2026 ") + QString::number(percent) + QLatin1Char('%');
}

QString exportCardText(ExportStage stage, double progress) {
    if (stage == ExportStage::readingSound) return QStringLiteral("Reading the sound\u2026");
    return progressText(progress);
}

MenuItems exportMenuItems(ProjectModel& project, const ExportMenuCommands& commands) {
    MenuItems items;
    const PixelSize size = project.exportSize();
    items.push_back(MenuItem::noteText(
        QStringLiteral("Size: %1 \u00D7 %2 (canvas size in Canvas & Look)").arg(size.w).arg(size.h)));
    // The actions run later, when an item is chosen, so they hold a guarded pointer: once the
    // project is destroyed it is null and they do nothing.
    QPointer<ProjectModel> pm(&project);
    MenuItems scales;
    const struct {
        const char* text;
        double scale;
    } scaleChoices[] = {{"Half size (quick draft)", 0.5}, {"Canvas size", 1.0}, {"Double size", 2.0}};
    // Each action copies its own value, because the table is local and gone when the item is
    // triggered.
    for (const auto& s : scaleChoices)
        scales.push_back(MenuItem::button(QString::fromUtf8(s.text), [pm, v = s.scale] {
            if (pm) pm->setExportScale(v);
        }, true, project.exportScale() == s.scale));
    items.push_back(MenuItem::sub(QStringLiteral("Scale"), std::move(scales)));
    MenuItems codecs;
    const struct {
        const char* text;
        VideoCodec codec;
    } codecChoices[] = {{"H.264 (plays everywhere)", VideoCodec::h264},
                        {"HEVC / H.265 (smaller, up to 8K)", VideoCodec::hevc},
                        {"ProRes 422 HQ (for editing)", VideoCodec::prores}};
    for (const auto& c : codecChoices)
        codecs.push_back(MenuItem::button(QString::fromUtf8(c.text), [pm, v = c.codec] {
            if (pm) pm->setExportCodec(v);
        }, true, project.exportCodec() == c.codec));
    items.push_back(MenuItem::sub(QStringLiteral("Movie format"), std::move(codecs)));
    items.push_back(MenuItem::noteText(QStringLiteral("Frame rate: %1 fps (set in the timeline bar)").arg(project.fps())));
    items.push_back(MenuItem::divider());
    // The three commands are copied into their items, so `commands` need not outlive this call.
    items.push_back(MenuItem::button(QStringLiteral("Save This Frame (PNG)\u2026"), commands.saveFrame));
    items.push_back(MenuItem::button(QStringLiteral("Render Movie\u2026"), commands.renderMovie));
    items.push_back(MenuItem::divider());
    items.push_back(MenuItem::button(QStringLiteral("Export Lines as SVG\u2026"), commands.exportLines));
    return items;
}

} // namespace orvane
