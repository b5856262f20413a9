#pragma once
// A segmented picker: checkable buttons in an exclusive group that can also show no
// selection (a stored value that matches none of the options). The option texts are shown
// as written ("Canvas & Look").
//
// By keys, as a group of exclusive buttons in Qt: Tab reaches the control once, at the
// chosen segment (at each while none is chosen), Up and Down choose the segment before or
// after it (Left and Right are the program's frame keys), and Return chooses the focused
// segment.

#include <QButtonGroup>
#include <QStringList>
#include <QWidget>

class QToolButton;

namespace orvane {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& options, QWidget* parent = nullptr);

    // Checks option `index`, or none for -1 (or any index out of range); emits nothing.
    void setCurrent(int index);
    int current() const;
    QToolButton* button(int index) const;
    int count() const;

signals:
    // The option the user clicked.
    void activated(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Makes the chosen segment the control's one Tab stop.
    void markStop();

    QButtonGroup group_;
};

} // namespace orvane
