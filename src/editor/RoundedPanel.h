#pragma once
// A plain widget painted as a filled rounded rectangle: the backing of small floating
// bars and cards. Presses on it stay on it (they are not clicks on what lies below).

#include <QColor>
#include <QWidget>

namespace orvane {

class RoundedPanel : public QWidget {
public:
    RoundedPanel(const QColor& fill, double radius, QWidget* parent = nullptr)
        : QWidget(parent), fill_(fill), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor fill_;
    double radius_;
};

} // namespace orvane
