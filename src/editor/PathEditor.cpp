/*
 * Draws a layer's path over a dimmed area and lets the user add, sketch and move its points. Mouse
 * events go to gesture_, which answers with edits; apply carries them out on the layer's points,
 * and the layer's change comes back through a LayerWatch that repaints and refreshes the buttons.
 * PathView relates stored points to widget positions and is made afresh from the layer's state at
 * the playhead. The bar of caption and buttons may live in another widget, so the editor places,
 * shows, hides and deletes it itself.
 */
#include "PathEditor.h"

#include "RoundedPanel.h"
#include "Theme.h"
#include "Typing.h"
#include "Watch.h"
#include "WindowTabbing.h"

#include "model/ProjectModel.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Keeps the fractions of a pixel that a whole-number position would lose.
Point local(const QMouseEvent* e) { return {e->position().x(), e->position().y()}; }

} // namespace

PathEditor::PathEditor(ProjectModel& project, const QUuid& layerId, QWidget* parent, QWidget* barHost)
    : QWidget(parent), project_(project), layerId_(layerId), host_(barHost ? barHost : this) {
    setFocusPolicy(Qt::ClickFocus);
    // With a separate host the bar is the host's child, so it is not clipped to the editor, but
    // neither is it hidden or deleted with it.
    bar_ = new RoundedPanel(theme::black(0.6), 8, host_);
    // The caption left of the buttons, or above them (placeBar); the room a wrapped
    // caption leaves beside the buttons stays empty at the right.
    auto* grid = new QGridLayout(bar_);
    grid->setContentsMargins(kPathBarInset, kPathBarInset, kPathBarInset, kPathBarInset);
    grid->setHorizontalSpacing(kPathBarSpacing);
    grid->setVerticalSpacing(kPathBarSpacing);
    caption_ = new QLabel(captionText(), bar_);
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    caption_->setFont(theme::font(theme::TextStyle::caption));
    QPalette pal = caption_->palette();
    pal.setColor(QPalette::WindowText, theme::white(0.85));
    caption_->setPalette(pal);
    undo_ = new QPushButton(QStringLiteral("Undo point"), bar_);
    clear_ = new QPushButton(QStringLiteral("Clear"), bar_);
    // "Done" is the editor's default action, as Return is (see MainWindow), but it is no
    // dialog's default button: that frame would read as a second focus ring.
    done_ = new QPushButton(QStringLiteral("Done"), bar_);
    for (QPushButton* b : {undo_, clear_, done_}) {
        b->setFont(theme::font(theme::TextStyle::subheadline));
        tabFocusOnly(b);
    }
    grid->addWidget(caption_, 0, 0);
    grid->addWidget(undo_, 0, 1);
    grid->addWidget(clear_, 0, 2);
    grid->addWidget(done_, 0, 3);
    grid->setColumnStretch(4, 1);
    // The bar's place depends on the host's size and on where the editor lies in the host. Either
    // can change without the editor being resized, so the host and the parent are watched too.
    if (host_ != this) {
        host_->installEventFilter(this);
        if (parent) parent->installEventFilter(this);
    }

    connect(undo_, &QPushButton::clicked, this, [this] {
        if (LayerModel* l = layer(); l && !l->pathPoints()->empty()) {
            // The list is copied, shortened and set whole, so the change goes through the layer's
            // setter.
            PointList pts = *l->pathPoints();
            pts.pop_back();
            l->setPathPoints(std::move(pts));
        }
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        if (LayerModel* l = layer()) l->setPathPoints({});
    });
    connect(done_, &QPushButton::clicked, this, [this] { project_.setPathEditing(false); });

    // The handles follow the layer's placement at the playhead.
    watch(this, project_, {ProjectModel::Field::time}, [this] { update(); });
    // Base values, keys and loop modes are watched as well as the points: they can move the layer,
    // and the handles with it, while the stored points stay the same.
    new LayerWatch(this, project_, layerId_,
                   {LayerModel::Field::pathPoints, LayerModel::Field::pathClosed, LayerModel::Field::pathSmooth,
                    LayerModel::Field::base, LayerModel::Field::tracks, LayerModel::Field::loopModes},
                   [this] {
                       refreshBar();
                       update();
                   });
    refreshBar();
    placeBar();
}

PathEditor::~PathEditor() {
    // "Done" pressed by keys: the focus goes back to what began the drawing.
    const bool barFocused = bar_ && bar_->isAncestorOf(QApplication::focusWidget());
    // The focus and the window are read before the bar is deleted, since a focused button loses
    // the focus when it goes.
    QWidget* shown = window();
    // Left alone, a bar in the host would outlive the editor. If the host went first and took the
    // bar with it, the pointer is null and the delete does nothing.
    if (host_ != this) delete bar_.data();
    if (barFocused) handFocusOnLater(shown, focusRoles::pathDrawing);
}

QString PathEditor::captionText() { return QStringLiteral("Drawing path: click to add points, drag to sketch or move a point"); }

void PathEditor::placeBar() {
    if (!bar_) return;
    // The buttons' widths alone, without the gaps between them.
    double buttons = 0;
    for (QPushButton* b : {undo_, clear_, done_}) buttons += b->sizeHint().width();
    const QFontMetrics fm(caption_->font());
    // Its natural width, and the height it takes wrapped in a width: as the label lays it out.
    const double caption = fm.horizontalAdvance(captionText()) + 1;
    // The label measures in whole pixels, so a width of 80.2 is asked as 81, and 0 as 1.
    const auto captionHeight = [this](double width) {
        return double(caption_->heightForWidth(std::max(1, int(std::ceil(width)))));
    };
    // The editor's rectangle is given in the host's coordinates, which are its own when it hosts
    // the bar itself.
    const QPoint origin = host_ == this ? QPoint(0, 0) : mapTo(host_, QPoint(0, 0));
    const int buttonHeight = undo_->sizeHint().height();
    const PathBarPlace place =
        placePathBar({double(origin.x()), double(origin.y()), double(width()), double(height())},
                     {double(host_->width()), double(host_->height())}, caption, buttons, buttonHeight, captionHeight);
    const int captionWidth = int(std::ceil(place.captionWidth));
    // Both sizes are pinned to the chosen place, so the grid cannot wrap the caption in another
    // way than the bar was measured for.
    caption_->setFixedWidth(captionWidth);
    caption_->setFixedHeight(caption_->heightForWidth(captionWidth));
    // One row, or the caption on lines of its own above the buttons.
    auto* grid = static_cast<QGridLayout*>(bar_->layout());
    // All four leave the grid before any is added back, so no cell or span of the former
    // arrangement lingers.
    for (QWidget* w : {static_cast<QWidget*>(caption_), static_cast<QWidget*>(undo_), static_cast<QWidget*>(clear_),
                       static_cast<QWidget*>(done_)})
        grid->removeWidget(w);
    // Beside the buttons, the caption has column 0 and the buttons columns 1 to 3 of row 0. Above
    // them, the caption spans columns 0 to 2 and the buttons take those columns in row 1.
    const int row = place.captionAbove ? 1 : 0, first = place.captionAbove ? 0 : 1;
    grid->addWidget(caption_, 0, 0, 1, place.captionAbove ? 3 : 1, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(undo_, row, first);
    grid->addWidget(clear_, row, first + 1);
    grid->addWidget(done_, row, first + 2);
    // Rounds outwards, so a fractional place does not shave the bar: x 10.4 with width 100 reaches
    // 110.4 and becomes 10 to 111, 101 wide.
    bar_->setGeometry(QRectF(place.bar.x, place.bar.y, place.bar.width, place.bar.height).toAlignedRect());
    bar_->raise();
}

void PathEditor::showEvent(QShowEvent*) {
    // A bar in the host does not appear with the editor by itself; hideEvent does the reverse.
    if (bar_) bar_->show();
    placeBar();
    // Return ends editing at once, unless a field is being typed in, or the control that
    // began the drawing has the focus: pressed by keys, it now reads "Finish drawing" and
    // keeps the focus and its ring, and Return on it ends drawing.
    QWidget* focus = QApplication::focusWidget();
    if (isTextEditor(focus) || (focus && focus == stopOfRole(window(), focusRoles::pathDrawing))) return;
    setFocus(Qt::OtherFocusReason);
}

void PathEditor::hideEvent(QHideEvent*) {
    if (bar_ && host_ != this) bar_->hide();
}

void PathEditor::resizeEvent(QResizeEvent*) { placeBar(); }

bool PathEditor::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Move counts as well as Resize: a parent shifted within the host changes the editor's origin
    // there.
    if ((watched == host_ || watched == parentWidget()) && (type == QEvent::Resize || type == QEvent::Move))
        placeBar();
    return QWidget::eventFilter(watched, event);
}

LayerModel* PathEditor::layer() const { return project_.layer(layerId_); }

PathView PathEditor::view() const {
    const LayerModel* l = layer();
    // Without a layer a default state is used, so callers still get a view of the editor's size.
    return PathView::make(l ? l->state(project_.time()) : LayerState{}, width(), height());
}

void PathEditor::refreshBar() {
    const LayerModel* l = layer();
    const bool hasPoints = l && !l->pathPoints()->empty();
    undo_->setEnabled(hasPoints);
    clear_->setEnabled(hasPoints);
}

// Carries out one edit on a copy of the points and sets the list whole. An append goes at the end;
// another kind replaces the point at its index, which is checked against the list as it is now:
// with 4 points, index 3 replaces the last, while 4 or -1 changes nothing.
void PathEditor::apply(const PathGesture::Edit& edit) {
    LayerModel* l = layer();
    if (!l || edit.kind == PathGesture::Edit::Kind::none) return;
    PointList pts = *l->pathPoints();
    if (edit.kind == PathGesture::Edit::Kind::append) {
        pts.push_back(edit.stored);
    } else if (edit.index >= 0 && static_cast<std::size_t>(edit.index) < pts.size()) {
        pts[static_cast<std::size_t>(edit.index)] = edit.stored;
    } else {
        return;
    }
    l->setPathPoints(std::move(pts));
}

void PathEditor::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    press_ = local(e);
    const LayerModel* l = layer();
    if (!l) return;
    const PathView v = view();
    // A press is handed over as a drag of no length, from press_ to itself.
    for (const auto& edit : gesture_.change(press_, press_, v.handles(*l->pathPoints()), v)) apply(edit);
}

void PathEditor::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return;
    const LayerModel* l = layer();
    if (!l) return;
    const PathView v = view();
    // The handles are worked out once per event, before its edits. The edits are then applied in
    // turn, each on the points the one before left.
    for (const auto& edit : gesture_.change(press_, local(e), v.handles(*l->pathPoints()), v)) apply(edit);
}

void PathEditor::mouseReleaseEvent(QMouseEvent* e) {
    // Letting go of another button during a drag does not end it.
    if (!pressed_ || e->button() != Qt::LeftButton) return;
    pressed_ = false;
    // The gesture may close with one last edit; apply ignores it when its kind is none.
    apply(gesture_.end(local(e), view()));
}

void PathEditor::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Goes through the button, so the keys end editing by the same path as a click on it.
        done_->click();
        return;
    }
    // Other keys are left to the base class, which lets them travel on to the parent.
    QWidget::keyPressEvent(e);
}

void PathEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), theme::black(0.35));
    const LayerModel* l = layer();
    if (!l) return;
    const PathView v = view();
    const std::vector<Point> handles = v.handles(*l->pathPoints());
    const PathLine line = pathLine(handles, l->pathClosed(), l->pathSmooth());
    // An empty line has no front point to start from. The path begins at point 0, so the loop adds
    // from point 1 on.
    if (!line.points.empty()) {
        QPainterPath path(QPointF(line.points.front().x, line.points.front().y));
        for (std::size_t i = 1; i < line.points.size(); ++i) path.lineTo(line.points[i].x, line.points[i].y);
        if (line.closed) path.closeSubpath();
        p.setPen(theme::dashedPen(theme::white(0.9), 1.5, 6, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
    // Handles are drawn all or not at all: a path with more points than the limit shows its line
    // alone.
    if (handles.size() <= static_cast<std::size_t>(kMaxPathHandles)) {
        p.setPen(Qt::NoPen);
        for (std::size_t i = 0; i < handles.size(); ++i) {
            // The first point is told apart by size and colour. d is a diameter and drawEllipse
            // takes radii, so they are 6 for the first and 4.5 for the others.
            const double d = i == 0 ? 12 : 9;
            p.setBrush(i == 0 ? theme::accent() : QColor(Qt::white));
            p.drawEllipse(QPointF(handles[i].x, handles[i].y), d / 2, d / 2);
        }
    }
}

} // namespace orvane
