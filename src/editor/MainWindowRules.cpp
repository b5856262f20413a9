/*
 * Works out panel heights, the canvas rectangle, and the title, progress and export menu texts
 * from the values passed in, keeping no state between calls. A drag proposes a panel height within
 * fixed limits, the editor mode may raise it, and the shown height is then cut to what the view
 * can spare. The menu is built as plain data from the project's current export settings.
 */
#include "MainWindowRules.h"

#include "model/Numeric.h"
#include "model/ProjectModel.h"

#include <algorithm>
#include <cmath>

namespace orvane {

// Y grows downward, so dragging up makes the panel taller: from 300, a translation of -40 asks for
// 340 before the limits apply.
double draggedPanelHeight(double startHeight, double translationY) {
    return clampTo(startHeight - translationY, kMinPanelHeight, kMaxPanelHeight);
}

std::optional<double> grownPanelHeight(bool editorMode, double height) {
    // No value means the height can stay as it is.
    if (editorMode && height < kEditorPanelHeight) return kEditorPanelHeight;
    return std::nullopt;
}

double shownPanelHeight(double wanted, double viewHeight) {
    // Never below zero, since std::clamp needs its upper bound at or above its lower one.
    const double room = std::max(0.0, viewHeight - 1 - kLeastColumnsHeight);
    // std::clamp would pass NaN through, so it is caught first.
    return std::isnan(wanted) ? 0.0 : std::clamp(wanted, 0.0, room);
}

QRectF fitCanvas(const QRectF& column, int canvasW, int canvasH) {
    const QRectF box = column.adjusted(8, 8, -8, -8);
    if (box.width() <= 0 || box.height() <= 0) return {box.center(), QSizeF(0, 0)};
    const double aspect = double(std::max(canvasW, 1)) / double(std::max(canvasH, 1));
    double w = box.width(), h = w / aspect;
    // Full width comes first, and height takes over when that is too tall: a square canvas in a
    // 200 by 100 box goes from 200 by 200 to 100 by 100.
    if (h > box.height()) {
        h = box.height();
        w = h * aspect;
    }
    return {box.center().x() - w / 2, box.center().y() - h / 2, w, h};
}

QString windowTitle(const QString& displayName, bool dirty) {
    return dirty ? displayName + QStringLiteral(" (edited)") : displayName;
}

QString progressText(double progress) {
    // Truncated, not rounded: 0.999 shows 99%, not 100%.
    const long long percent = saturatingTrunc<long long>(progress * 100);
    return QStringLiteral("Rendering\u2026 ") + QString::number(percent) + QLatin1Char('%');
}

std::vector<ExportMenuItem> exportMenuItems(const ProjectModel& project) {
    using K = ExportMenuItem::Kind;
    std::vector<ExportMenuItem> items;
    const auto add = [&items](K kind, const QString& text = {}) -> ExportMenuItem& {
        ExportMenuItem item;
        item.kind = kind;
        item.text = text;
        items.push_back(item);
        // The reference lasts only until the next add, which may move the items.
        return items.back();
    };
    const PixelSize size = project.exportSize();
    add(K::info, QStringLiteral("Size: %1 \u00D7 %2 (canvas size in Canvas & Look)").arg(size.w).arg(size.h));
    const struct {
        const char* text;
        double scale;
    } scales[] = {{"Half size (quick draft)", 0.5}, {"Canvas size", 1.0}, {"Double size", 2.0}};
    for (const auto& s : scales) {
        ExportMenuItem& item = add(K::choice, QString::fromUtf8(s.text));
        item.group = QStringLiteral("Scale");
        item.scale = s.scale;
        // An exact match, so any other scale leaves all three unchecked.
        item.checked = project.exportScale() == s.scale;
    }
    const struct {
        const char* text;
        VideoCodec codec;
    } codecs[] = {{"H.264 (plays everywhere)", VideoCodec::h264},
                  {"HEVC / H.265 (smaller, up to 8K)", VideoCodec::hevc},
                  {"ProRes 422 HQ (for editing)", VideoCodec::prores}};
    for (const auto& c : codecs) {
        ExportMenuItem& item = add(K::choice, QString::fromUtf8(c.text));
        item.group = QStringLiteral("Movie format");
        item.codec = c.codec;
        item.checked = project.exportCodec() == c.codec;
    }
    add(K::info, QStringLiteral("Frame rate: %1 fps (set in the timeline bar)").arg(project.fps()));
    add(K::divider);
    add(K::command, QStringLiteral("Save This Frame (PNG)\u2026")).command = 1;
    add(K::command, QStringLiteral("Render Movie\u2026")).command = 2;
    add(K::divider);
    add(K::command, QStringLiteral("Export Lines as SVG\u2026")).command = 3;
    return items;
}

} // namespace orvane
