#include "NodeCanvas.h"

#include "BandCard.h"
#include "NodePaint.h"
#include "soundlinks/rules/NodeRules.h"
#include "soundlinks/rules/NodeWires.h"
#include "SoundCard.h"
#include "TargetCard.h"

#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/Numeric.h"
#include "sound/AudioLinks.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace orvane::nodes {

namespace {

// Widest stroke a link wire gets (glow of a selected wire at full level), plus room.
constexpr double kWireMargin = 10;

// The card widgets for a new list of cards: kept (and updated) by key where they exist
// and lie near the view (or are in use), made for new keys near the view, and dropped for
// keys that are gone or far; stacked in list order.
template <class Card, class Key, class Item, class KeyOf, class Near, class Make, class Update>
std::map<Key, Card*> reconcile(std::map<Key, Card*>& old, const std::vector<Item>& items, KeyOf keyOf, Near near,
                               Make make, Update updateCard) {
    std::map<Key, Card*> kept;
    for (const Item& item : items) {
        const Key key = keyOf(item);
        Card* card = nullptr;
        if (const auto it = old.find(key); it != old.end()) {
            // A card in the middle of a drag or holding the focus stays until it is let go.
            if (!near(item) && !heldByUser(it->second)) continue; // dropped below with the gone ones
            card = it->second;
            old.erase(it);
            updateCard(*card, item);
        } else {
            if (!near(item)) continue;
            card = make(item);
            updateCard(*card, item);
            card->show();
        }
        card->raise();
        kept.emplace(key, card);
    }
    for (auto& [key, card] : old) {
        card->hide();
        card->deleteLater();
    }
    return kept;
}

} // namespace

NodeCanvas::NodeCanvas(ProjectModel& project, AddAudio addAudio, QWidget* parent)
    : QWidget(parent), project_(project), addAudio_(std::move(addAudio)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    using F = ProjectModel::Field;
    relayout_ = watch(this, project_, {F::layers, F::bands, F::links, F::nodePositions, F::audio, F::unplayableSound},
                      [this] { relayout(); });
    watch(this, project_, {F::time, F::audioOffset}, [this] { playheadMoved(); });
    watch(this, project_, {F::selectedLinkID}, [this] { selectionChanged(); });
    using L = LayerModel::Field;
    watchLayers(relayout_, project_, {L::name, L::mode, L::baseColors});
    // The link index is rebuilt at once, not on the coalesced relayout: cards that paint
    // before the relayout runs must never read positions of a link list that has changed.
    watchNow(this, project_, {F::links, F::bands, F::layers, F::nodePositions}, [this](ProjectModel::Field f) {
        if (f == F::links) links_.emplace(project_);
        shapesStale_ = true;
    });
    sound_ = new SoundCard(*this, this);
    if (parentWidget()) parentWidget()->installEventFilter(this);
    relayout();
}

void NodeCanvas::flush() { relayout_->flush(); }

NodeCard* NodeCanvas::card(const QString& key) const {
    if (key == soundKey()) return sound_;
    for (const auto& [id, card] : bandCards_)
        if (card->key() == key) return card;
    const auto it = targetCards_.find(key);
    return it == targetCards_.end() ? nullptr : it->second;
}

void NodeCanvas::toggleExpanded(const QString& key) {
    if (!expanded_.erase(key)) expanded_.insert(key);
    relayout();
}

void NodeCanvas::relayout() {
    links_.emplace(project_);
    layout_ = nodes::layout(project_, expanded_, *links_);
    shapesStale_ = true;

    sound_->place(layout_.sound, kSoundCardHeight);
    sound_->refresh();

    const QSize size(saturatingRound<int>(std::min(layout_.size.width, double(QWIDGETSIZE_MAX))),
                     saturatingRound<int>(std::min(layout_.size.height, double(QWIDGETSIZE_MAX))));
    if (this->size() != size) setFixedSize(size);
    // The cards after the size: a smaller canvas may have moved the view.
    placeCards();
    update();
    emit laidOut();
}

QRectF NodeCanvas::nearRect() const {
    // The scroll area's viewport is the parent; without one every card is near.
    const QWidget* view = parentWidget();
    if (!view) return QRectF(rect());
    const QRectF shown(-pos(), view->size());
    const double dx = std::max<double>(shown.width(), kBuiltMargin);
    const double dy = std::max<double>(shown.height(), kBuiltMargin);
    return shown.adjusted(-dx, -dy, dx, dy);
}

void NodeCanvas::placeCards() {
    const QRectF near = nearRect();
    // A card with its ports, which stand out at its sides.
    const auto isNear = [&near](const auto& frame) { return near.intersects(toQt(frame).adjusted(-kPortMargin, 0, kPortMargin, 0)); };
    // Cards are widgets beside each other: thousands of them would make every placing,
    // showing and painting look at thousands of siblings.
    bandCards_ = reconcile(
        bandCards_, layout_.bands, [](const BandPlace& b) { return b.id; },
        [&isNear](const BandPlace& b) { return isNear(b.frame()); },
        [this](const BandPlace& b) { return new BandCard(*this, b.id, this); },
        [](BandCard& card, const BandPlace& b) {
            card.place(b.origin, kBandCardHeight);
            card.refresh();
        });
    targetCards_ = reconcile(
        targetCards_, layout_.targets, [](const Target& t) { return t.key; },
        [&isNear](const Target& t) { return isNear(t.frame()); },
        [this](const Target& t) { return new TargetCard(*this, t, this); },
        [](TargetCard& card, const Target& t) {
            card.setTarget(t);
            card.place(t.origin, t.height());
        });
}

void NodeCanvas::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    placeCards();
}

bool NodeCanvas::event(QEvent* e) {
    // The view it lies in: its size says how much is shown.
    if (e->type() == QEvent::ParentAboutToChange && parentWidget()) parentWidget()->removeEventFilter(this);
    if (e->type() == QEvent::ParentChange && parentWidget()) parentWidget()->installEventFilter(this);
    return QWidget::event(e);
}

bool NodeCanvas::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) placeCards();
    return QWidget::eventFilter(watched, e);
}

const std::vector<NodeCanvas::WireShape>& NodeCanvas::wireShapes() {
    if (shapesStale_) {
        wireShapes_.clear();
        for (LinkWire& w : linkWires(project_, layout_)) {
            Polyline line = flatten(w.curve);
            wireShapes_.push_back({std::move(w), std::move(line)});
        }
        feedShapes_.clear();
        for (const Cubic& c : feedWires(layout_)) feedShapes_.push_back(flatten(c));
        shapesStale_ = false;
    }
    return wireShapes_;
}

const std::vector<Polyline>& NodeCanvas::feedShapes() {
    wireShapes();
    return feedShapes_;
}

QRegion NodeCanvas::wireRegion() {
    QRegion region;
    for (const WireShape& s : wireShapes()) {
        const Rect h = s.wire.curve.hull();
        region += pixelRect({h.x - kWireMargin, h.y - kWireMargin, h.width + 2 * kWireMargin, h.height + 2 * kWireMargin});
    }
    return region;
}

void NodeCanvas::playheadMoved() {
    // Only what follows the playhead: the link wires, the spectra and the meters.
    update(wireRegion());
    sound_->playheadMoved();
    for (const auto& [id, card] : bandCards_) card->playheadMoved();
}

void NodeCanvas::selectionChanged() {
    update(wireRegion());
    for (const auto& [key, card] : targetCards_) card->update();
}

void NodeCanvas::setPending(const QUuid& band, Point to) {
    pending_ = Pending{band, to};
    update();
}

void NodeCanvas::dropPending(const QUuid& band, Point at) {
    pending_.reset();
    update();
    relayout_->flush();
    if (!findBand(project_, band)) return;
    const auto hit = dropTarget(layout_, at);
    if (!hit) return;
    const AudioLink made = link(project_, band, hit->target);
    project_.setSelectedLinkID(made.id);
}

void NodeCanvas::composeFrame(const QRect& box, double scale) {
    const QSize pixels(saturatingRound<int>(box.width() * scale), saturatingRound<int>(box.height() * scale));
    if (frame_.size() != pixels) frame_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    frame_.fill(theme::grey(0.075));
    const QRect all = frame_.rect();
    const Point origin{double(box.x()), double(box.y())};

    const std::vector<WireStroke> feed{wireStroke(1, 1, 1, 0.14, 1.5 * scale, 4 * scale, 4 * scale)};
    for (const Polyline& line : feedShapes()) strokeWire(frame_, all, toPixels(line, origin, scale), feed, scratch_);

    const auto& bands = project_.bands();
    std::vector<double> levels(bands.size(), -1);
    const double time = project_.time();
    const auto& selected = project_.selectedLinkID();
    std::vector<WireStroke> strokes(2);
    for (const WireShape& s : wireShapes()) {
        const LinkWire& w = s.wire;
        if (w.bandIndex >= bands.size()) continue;
        double& level = levels[w.bandIndex];
        if (level < 0) level = clamp01(bandLevel(project_, bands[w.bandIndex], time));
        const RGBA c = bandColor(w.bandIndex);
        const bool isSelected = selected && *selected == w.link;
        strokes[0] = wireStroke(c.r, c.g, c.b, level * 0.3 + 0.18, (level * 6 + (isSelected ? 9 : 6)) * scale);
        strokes[1] = isSelected ? wireStroke(1, 1, 1, 1, 2.5 * scale)
                                : wireStroke(c.r, c.g, c.b, level * 0.45 + 0.55, 1.8 * scale);
        strokeWire(frame_, all, toPixels(s.line, origin, scale), strokes, scratch_);
    }
}

void NodeCanvas::paintEvent(QPaintEvent* e) {
    const QRect box = e->region().boundingRect();
    if (box.isEmpty()) return;
    const double scale = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1;
    composeFrame(box, scale);

    QPainter p(this);
    drawImageByRects(p, e->region(), box.topLeft(), frame_, scale);

    if (pending_)
        if (const auto from = layout_.bandOut(pending_->band)) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(theme::dashedPen(theme::white(0.8), 2, 6, 4));
            p.drawPath(wirePath(wireCurve(*from, pending_->to)));
        }
}

void NodeCanvas::mousePressEvent(QMouseEvent* e) {
    tapPressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void NodeCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (!tapPressed_ || e->button() != Qt::LeftButton) return;
    tapPressed_ = false;
    project_.setSelectedLinkID(nearestLink(project_, layout_, fromQt(e->position())));
}

} // namespace orvane::nodes
