/*
 * Paints the sound's spectrum at the playhead as bars and, when given a band, lets a drag across
 * them set that band's low and high frequency. Nothing about the range is kept here: painting
 * reads the band from the project each time, and dragging writes to it there. A press stores the
 * anchor, moves turn anchor and pointer into a range, and the release forgets the anchor.
 */
#include "SpectrumStrip.h"

#include "NodePaint.h"
#include "soundlinks/rules/NodeRules.h"
#include "soundlinks/rules/SpectrumGeometry.h"

#include "editor/Theme.h"
#include "sound/AudioLinks.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace orvane::nodes {

SpectrumStrip::SpectrumStrip(ProjectModel& project, std::optional<QUuid> band, QWidget* parent)
    : QWidget(parent), project_(project), band_(band), color_(theme::soundColor()) {
    if (band_) setToolTip(QStringLiteral("Drag across the bars to pick the frequencies this band listens to"));
}

void SpectrumStrip::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    update();
}

void SpectrumStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), theme::white(0.04));
    const auto& audio = project_.audio();
    if (!audio || !audio->spectrum) return;
    const Spectrum& s = *audio->spectrum;
    std::optional<FrequencyRange> range;
    if (band_) {
        const AudioBand* band = findBand(project_, *band_);
        // The band may be gone from the project while its strip still exists; only the background
        // is drawn then.
        if (!band) return;
        range = FrequencyRange{band->low, band->high};
    }
    // The bars are read in the sound's own time: at project time 10 with an offset of 2, they are
    // those at 8.
    const SpectrumPicture picture = spectrumPicture(s.bars(project_.time() - project_.audioOffset()), s.edges(), s.fMax,
                                                    range, width(), height());
    if (picture.highlight) {
        QColor c = color_;
        c.setAlphaF(0.14f);
        p.fillRect(toQt(*picture.highlight), c);
    }
    const QColor off = theme::white(0.22);
    for (const SpectrumBar& bar : picture.bars) p.fillRect(toQt(bar.rect), bar.inBand ? color_ : off);
}

void SpectrumStrip::mousePressEvent(QMouseEvent* e) {
    // press_ is set only when there is a band, which is what lets mouseMoveEvent dereference band_
    // after checking press_ alone.
    if (!band_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    press_ = e->position();
    dragging_ = false;
}

void SpectrumStrip::mouseMoveEvent(QMouseEvent* e) {
    if (!press_) {
        e->ignore();
        return;
    }
    const QPointF d = e->position() - *press_;
    // A move of less than one pixel from the anchor leaves the range alone, so a plain click does
    // not change it. Once past that, dragging_ stays set and a return to the anchor still edits.
    if (!dragging_ && std::hypot(d.x(), d.y()) < 1) return;
    dragging_ = true;
    const auto& audio = project_.audio();
    if (!audio || !audio->spectrum) return;
    const FrequencyRange r = rangeFromDrag(press_->x(), e->position().x(), width(), audio->spectrum->fMax);
    editBand(project_, *band_, [&r](AudioBand& b) {
        b.low = r.low;
        b.high = r.high;
    });
}

void SpectrumStrip::mouseReleaseEvent(QMouseEvent* e) {
    if (!press_) {
        e->ignore();
        return;
    }
    press_.reset();
    dragging_ = false;
}

} // namespace orvane::nodes
