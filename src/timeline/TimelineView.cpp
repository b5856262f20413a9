#include "TimelineView.h"

#include "KeyLabelView.h"
#include "KeyTrackView.h"
#include "LayerLabelView.h"
#include "LayerTrackView.h"
#include "RulerView.h"
#include "SoundLabelView.h"
#include "SoundRowView.h"
#include "TrackOverlay.h"

#include "editor/KeyMenu.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <tuple>

namespace orvane {

namespace {

// What a row shows; two rows with one identity are the same row and keep their widgets.
using RowIdentity = std::tuple<int, QUuid, int>;
RowIdentity identity(const TimelineRow& r) {
    const bool layered = r.kind == TimelineRow::Kind::layer || r.kind == TimelineRow::Kind::key;
    return {static_cast<int>(r.kind), layered ? r.layer : QUuid(),
            r.kind == TimelineRow::Kind::key ? static_cast<int>(r.param) : 0};
}

QScrollArea* plainScrollArea(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return area;
}

} // namespace

TimelineView::TimelineView(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    vscroll_ = plainScrollArea(this);
    vscroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vscroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(vscroll_);

    body_ = new QWidget;
    labelColumn_ = new QWidget(body_);
    hscroll_ = plainScrollArea(body_);
    hscroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    hscroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The key rows are stops: each in its row's place, after the controls of its label.
    markNoTabGroup(hscroll_);
    content_ = new QWidget;
    hscroll_->setWidget(content_);
    overlay_ = new TrackOverlay(project_, content_);
    vscroll_->setWidget(body_);
    vscroll_->viewport()->installEventFilter(this);
    // Rows scrolled near the view are made as it moves.
    connect(vscroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });

    using F = ProjectModel::Field;
    rowsWatch_ = watch(this, project_, {F::layers, F::selectedID, F::audio, F::unplayableSound},
                       [this] { rebuildIfChanged(); });
    // The selected layer's tracks decide its key rows.
    selectedWatch_ = new LayerWatch(this, project_, std::nullopt, {LayerModel::Field::tracks},
                                    [this] { rebuildIfChanged(); });
    layoutWatch_ = watch(this, project_, {F::duration, F::timelineZoom}, [this] { relayout(); });
    watchNow(this, project_, {F::time}, [this](F) { follow(); });
    rebuildIfChanged();
}

void TimelineView::flush() {
    rowsWatch_->flush();
    selectedWatch_->flush();
    layoutWatch_->flush();
}

void TimelineView::rebuildIfChanged() {
    std::vector<TimelineRow> next = timelineRows(project_);
    if (next == rows_) return;

    std::vector<TrackRow*> tracks(next.size(), nullptr);
    std::vector<QWidget*> labels(next.size(), nullptr);
    std::vector<bool> kept(rows_.size(), false);
    // By identity, so a project of many layers costs its row count, not its square.
    std::map<RowIdentity, std::size_t> old;
    for (std::size_t j = 0; j < rows_.size(); ++j) old.emplace(identity(rows_[j]), j);
    for (std::size_t i = 0; i < next.size(); ++i) {
        const auto found = old.find(identity(next[i]));
        if (found == old.end() || kept[found->second]) continue;
        const std::size_t j = found->second;
        tracks[i] = tracks_[j];
        labels[i] = labels_[j];
        kept[j] = true;
    }
    // Rows that went away: later, as one of them may be handling the event that removed it.
    for (std::size_t j = 0; j < rows_.size(); ++j)
        if (!kept[j]) dropWidgets(tracks_[j], labels_[j]);
    rows_ = std::move(next);
    tracks_ = std::move(tracks);
    labels_ = std::move(labels);
    relayout();
}

void TimelineView::dropWidgets(TrackRow* track, QWidget* label) {
    for (QWidget* w : {static_cast<QWidget*>(track), label}) {
        if (!w) continue;
        w->hide();
        w->deleteLater();
    }
}

void TimelineView::makeWidgets(std::size_t i) {
    const TimelineRow& r = rows_[i];
    switch (r.kind) {
    case TimelineRow::Kind::ruler:
        tracks_[i] = new RulerView(project_, content_);
        labels_[i] = new QWidget(labelColumn_);
        break;
    case TimelineRow::Kind::sound:
        tracks_[i] = new SoundRowView(project_, content_);
        labels_[i] = new SoundLabelView(project_, labelColumn_);
        break;
    case TimelineRow::Kind::layer:
        tracks_[i] = new LayerTrackView(project_, r.layer, content_);
        labels_[i] = new LayerLabelView(project_, r.layer, labelColumn_);
        break;
    case TimelineRow::Kind::key: {
        auto* track = new KeyTrackView(project_, r.layer, r.param, content_);
        auto* label = new KeyLabelView(project_, r.layer, r.param, labelColumn_);
        const auto rowMenu = [this, id = r.layer, p = r.param](QMenu& menu) { KeyMenu::fill(menu, project_, id, p); };
        track->setRowMenu(rowMenu);
        label->setRowMenu(rowMenu);
        tracks_[i] = track;
        labels_[i] = label;
        break;
    }
    }
}

void TimelineView::placeRows() {
    // Layer rows are made only near the view: a project of thousands of layers would
    // otherwise hold thousands of widgets side by side, and Qt's work for each of them
    // (placing, showing, painting) looks at all of its siblings. The other rows (the
    // ruler, the sound, the selected layer's key rows: a few dozen at most) always exist,
    // so every control of the timeline is reached by Tab as before.
    const double top = vscroll_->verticalScrollBar()->value();
    const double shownHeight = std::max(vscroll_->viewport()->height(), 1);
    const double margin = std::max(shownHeight, kBuiltMargin);
    const double from = top - margin, to = top + shownHeight + margin;
    const int rowW = widgetLength(tl::kLeadingInset + contentWidth(project_.duration(), pps_));
    bool made = false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TimelineRow& r = rows_[i];
        const bool near = r.kind != TimelineRow::Kind::layer || (r.y + r.height > from && r.y < to);
        if (!near) {
            // A row in the middle of a drag or holding the focus stays until it is done.
            if (tracks_[i] && !heldByUser(tracks_[i]) && !heldByUser(labels_[i])) {
                dropWidgets(tracks_[i], labels_[i]);
                tracks_[i] = nullptr;
                labels_[i] = nullptr;
            }
            if (!tracks_[i]) continue;
        }
        const bool fresh = !tracks_[i];
        if (fresh) makeWidgets(i);
        // A file may hold more layers than a widget can be tall: positions saturate.
        const int y = widgetLength(r.y);
        const int h = widgetLength(r.height);
        tracks_[i]->setPps(pps_);
        tracks_[i]->setZeroX(tl::kLeadingInset);
        tracks_[i]->setGeometry(0, y, rowW, h);
        labels_[i]->setGeometry(0, y, static_cast<int>(tl::kLabelColumnWidth), h);
        if (fresh) {
            tracks_[i]->show();
            labels_[i]->show();
            made = true;
        }
    }
    if (made) overlay_->raise();
}

void TimelineView::relayout() {
    // The width the columns are given: the panel's, less a vertical scroll bar when shown.
    const double width = vscroll_->viewport()->width();
    const double column = trackColumnWidth(width);
    pps_ = timelinePPS(width, project_);
    const int contentW = contentWidth(project_.duration(), pps_);
    const int rowsH = widgetLength(rowsHeight(rows_));
    const int columnW = widgetLength(column);
    // At zoom 1 the content fills the column exactly; rounding must not make it scroll.
    const double needed = tl::kLeadingInset + project_.duration() * pps_ + tl::kTrailingSlack;
    const bool scrolls = needed > column + 0.5;
    const int insetW = scrolls ? widgetLength(tl::kLeadingInset + contentW) : std::min(widgetLength(needed), columnW);

    // Rows and lines start at the column's edge with time 0 at the inset, so whatever
    // sits at time 0 shows whole.
    const int rowW = widgetLength(tl::kLeadingInset + contentW);
    content_->resize(insetW, rowsH);
    overlay_->setPps(pps_);
    overlay_->setZeroX(tl::kLeadingInset);
    overlay_->setGeometry(0, 0, rowW, rowsH);

    const int barH = scrolls ? hscroll_->horizontalScrollBar()->sizeHint().height() : 0;
    const int labelW = static_cast<int>(tl::kLabelColumnWidth);
    labelColumn_->setGeometry(0, 0, labelW, rowsH);
    hscroll_->setGeometry(labelW, 0, columnW, rowsH + barH);
    body_->resize(labelW + columnW, rowsH + barH);
    // The rows last: the sizes above may have moved the view.
    placeRows();
}

void TimelineView::follow() {
    const auto* ruler = tracks_.empty() ? nullptr : qobject_cast<const RulerView*>(tracks_.front());
    const auto v = followScroll(project_.isPlaying(), project_.timelineZoom(),
                                playheadAnchorX(pps_, project_.time()), hscroll_->viewport()->width(),
                                content_->width(), ruler && ruler->scrubbing());
    if (v) hscroll_->horizontalScrollBar()->setValue(*v);
}

bool TimelineView::eventFilter(QObject* watched, QEvent* event) {
    // Showing or hiding the vertical scroll bar resizes the viewport from inside a
    // relayout; the inner pass places everything for the new width. The depth is bounded
    // because the height of the rows never depends on the width.
    if (watched == vscroll_->viewport() && event->type() == QEvent::Resize && layoutDepth_ < 3) {
        ++layoutDepth_;
        relayout();
        --layoutDepth_;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
