/*
 * Draws the project's sound as a waveform on the timeline and passes presses on it to a gesture
 * that seeks or shifts the sound. One watch on the model both lays out the problem label anew and
 * asks for a repaint; each paint builds the waveform shape afresh from the project, so no drawn
 * state can go stale. A press starts the gesture, moves feed it and the release ends it, with
 * pressed_ keeping out moves and releases that began elsewhere.
 */
#include "SoundRowView.h"

#include "timeline/rules/TimelineLayout.h"

#include "editor/Theme.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <vector>

namespace orvane {

namespace {
constexpr int kProblemInset = 8;

QColor sound(double alpha) {
    QColor c = theme::soundColor();
    c.setAlphaF(float(alpha));
    return c;
}
} // namespace

void paintWaveform(QPainter& p, const WaveformShape& shape) {
    if (!shape.span) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Rect& s = *shape.span;
    p.setPen(Qt::NoPen);
    p.setBrush(sound(wave::kSpanOpacity));
    p.drawRoundedRect(QRectF(s.x, s.y, s.width, s.height), wave::kCornerRadius, wave::kCornerRadius);
    if (shape.startMark) {
        const Rect& m = *shape.startMark;
        p.fillRect(QRectF(m.x, m.y, m.width, m.height), sound(wave::kStartMarkOpacity));
    }
    // One stroke per column; the columns never overlap, so separate lines look the same
    // as one path and draw faster.
    std::vector<QLineF> lines;
    lines.reserve(shape.columns.size());
    for (const WaveColumn& c : shape.columns) lines.emplace_back(c.x, c.y0, c.x, c.y1);
    p.setPen(QPen(sound(wave::kStrokeOpacity), 1));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    p.restore();
}

SoundRowView::SoundRowView(ProjectModel& project, QWidget* parent)
    : TrackRow(project, tl::kSoundRowHeight, parent) {
    problem_ = new QLabel(this);
    problem_->setTextFormat(Qt::PlainText); // the reason quotes a file name
    problem_->setFont(theme::font(theme::TextStyle::caption));
    QPalette secondary = problem_->palette();
    secondary.setColor(QPalette::WindowText, theme::secondaryText());
    problem_->setPalette(secondary);
    watch(this, project_,
          {ProjectModel::Field::audio, ProjectModel::Field::audioOffset, ProjectModel::Field::duration,
           ProjectModel::Field::unplayableSound},
          [this] {
              refreshProblem();
              update();
          });
    refreshProblem();
}

void SoundRowView::refreshProblem() {
    const auto& unplayable = project_.unplayableSound();
    problem_->setVisible(unplayable.has_value());
    if (!unplayable) return;
    // From the track's start to the end of the row; cut in the middle, so that its start
    // still names the file and its end says why.
    const int x = static_cast<int>(std::ceil(zeroX_)) + kProblemInset;
    // With zeroX_ at 10.5 and a row 300 wide, x is 11 + 8 = 19 and w is 300 - 19 - 8 = 273. A row
    // too narrow for the insets still gets a width of 1.
    const int w = std::max(width() - x - kProblemInset, 1);
    const QString reason = boundedText(unplayable->reason, kMessageTextMax);
    problem_->setGeometry(x, 0, w, height());
    problem_->setText(problem_->fontMetrics().elidedText(reason, Qt::ElideMiddle, w));
    problem_->setToolTip(reason);
}

void SoundRowView::resizeEvent(QResizeEvent* e) {
    TrackRow::resizeEvent(e);
    // The reason is cut to the row's width, so each new width needs a new cut.
    refreshProblem();
}

double SoundRowView::waveWidth() const {
    // Whole points only: 10.3 s at 50.5 points a second is 520.15, which gives 520. A negative
    // product counts as 0.
    return static_cast<double>(widgetLength(std::floor(std::max(project_.duration() * pps_, 0.0))));
}

void SoundRowView::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    const QRectF exposed = beginTrackPaint(p, e);
    // Filled before the test for a sound, so the problem label too has this ground behind it.
    p.fillRect(onTrack(exposed), theme::white(0.04));
    const auto& audio = project_.audio();
    if (!audio) return;
    const WaveformShape shape = waveformShape(audio->peaks, audio->duration, project_.duration(),
                                              project_.audioOffset(), project_.duration() * pps_, height(),
                                              exposed.left(), exposed.right());
    paintWaveform(p, shape);
}

void SoundRowView::mousePressEvent(QMouseEvent* e) {
    const double x = trackPos(e->position()).x();
    // The end is exclusive: with a width of 520, a press at 519.9 starts the gesture and one at
    // 520 goes to QWidget, as do presses left of time 0.
    if (e->button() != Qt::LeftButton || !project_.audio() || x < 0 || x >= waveWidth())
        return QWidget::mousePressEvent(e);
    pressed_ = true;
    // Kept in screen coordinates, so the drag's distance stays right when the row scrolls under
    // the mouse.
    pressGlobalX_ = e->globalPosition().x();
    gesture_.press();
}

void SoundRowView::mouseMoveEvent(QMouseEvent* e) {
    // The sound can go away in mid-drag; moves then do nothing, while pressed_ stays set until the
    // release.
    if (!pressed_ || !project_.audio()) return;
    gesture_.move(project_, pps_, e->globalPosition().x() - pressGlobalX_);
}

void SoundRowView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return QWidget::mouseReleaseEvent(e);
    pressed_ = false;
    // Unlike a move, the release hands over a place on the track, not a distance, since a click
    // seeks to a place.
    gesture_.release(project_, pps_, trackPos(e->position()).x());
}

MenuItems SoundRowView::menuAt(QPointF) { return project_.namesSound() ? soundMenu(project_) : MenuItems{}; }

QString SoundRowView::tipAt(QPointF pos) const {
    return project_.audio() && pos.x() < waveWidth() ? soundRowTip() : QString();
}

} // namespace orvane
