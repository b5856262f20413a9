#pragma once
// A band card: the band's name, its frequency range (shown on its own spectrum strip and
// set by dragging across it), the value texts of its four tuning rows, its live level,
// and its out port, from which a drag onto a parameter row links the band. Every edit
// goes to the band by id; an edit to a band removed meanwhile is dropped.

#include "NodeCard.h"

#include <QUuid>

#include <optional>

class QLineEdit;
class QToolButton;

namespace orvane::nodes {

class SpectrumStrip;

class BandCard : public NodeCard {
    Q_OBJECT
public:
    BandCard(NodeCanvas& canvas, const QUuid& band, QWidget* parent);

    const QUuid& band() const { return band_; }
    // Follows the band's fields and colour; a name being typed is left alone.
    void refresh();
    void playheadMoved();

    // The out port's centre in widget coordinates.
    QPointF outPort() const;
    QRectF meterRect() const;
    QLineEdit* nameField() const { return name_; }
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
    bool onOutPort(QPointF local) const;

    QUuid band_;
    QLineEdit* name_;
    QToolButton* remove_;
    SpectrumStrip* spectrum_;
    QWidget* placeholder_; // the empty strip shown without a sound
    bool portDrag_ = false;
    std::optional<QPointF> portPress_; // global press point of a drag from the out port
};

} // namespace orvane::nodes
