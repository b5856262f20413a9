#pragma once
// A colour well: a swatch that opens a (non-native) colour dialog and reports every colour
// picked there while it is open. With `alpha` the dialog edits the opacity too.

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QColorDialog>

namespace orvane {

class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(bool alpha, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Shows a colour; emits nothing (an open dialog keeps what the user is picking).
    void setColor(const QColor& c);
    // The dialog while it is open.
    QColorDialog* dialog() const { return dialog_.data(); }
    void openDialog();

    QSize sizeHint() const override { return {38, 22}; }

signals:
    void picked(const QColor& c);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool alpha_;
    QColor color_ = Qt::white;
    QPointer<QColorDialog> dialog_;
};

} // namespace orvane
