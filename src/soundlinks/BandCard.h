#pragma once
// A band card: the band's name, its frequency range (typed in two number fields, shown on
// its own spectrum strip and set by dragging across it), its four tuning sliders with
// their value texts, its live level, and its out port, from which a drag onto a parameter
// row links the band. Every edit goes to the band by id; an edit to a band removed
// meanwhile is dropped.

#include "NodeCard.h"

#include "model/AudioRecords.h"

#include <QUuid>

#include <array>
#include <optional>

class QLineEdit;
class QToolButton;

namespace orvane {
class DoubleSlider;
class NumberField;
} // namespace orvane

namespace orvane::nodes {

class SpectrumStrip;

class BandCard : public NodeCard {
    Q_OBJECT
public:
    BandCard(NodeCanvas& canvas, const QUuid& band, QWidget* parent);

    const QUuid& band() const { return band_; }
    // Follows the band's fields and colour; a name or frequency being typed is left alone.
    void refresh();
    void playheadMoved();

    // The out port's centre in widget coordinates.
    QPointF outPort() const;
    QRectF meterRect() const;
    QLineEdit* nameField() const { return name_; }
    NumberField* lowField() const { return low_; }
    NumberField* highField() const { return high_; }
    // "Sensitivity", "Ignore below", "Rise", "Fall", in card order.
    DoubleSlider* slider(std::size_t i) const { return sliders_.at(i); }
    QToolButton* removeButton() const { return remove_; }
    SpectrumStrip* spectrum() const { return spectrum_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor accent() const;
    const AudioBand& shown() const;
    bool onOutPort(QPointF local) const;

    QUuid band_;
    // The band as last shown: what the fields read once the band is gone.
    AudioBand shown_;
    QLineEdit* name_;
    NumberField* low_;
    NumberField* high_;
    std::array<DoubleSlider*, 4> sliders_{};
    QToolButton* remove_;
    SpectrumStrip* spectrum_;
    QWidget* placeholder_; // the empty strip shown without a sound
    bool portDrag_ = false;
    std::optional<QPointF> portPress_; // global press point of a drag from the out port
};

} // namespace orvane::nodes
