#pragma once
// The compact number field used wherever a number is typed: the side panels, the bottom
// panel's editors and the self test. It is bound by a getter and a setter; the setter
// applies whatever limits the value has, the field applies none.
//
// The text is the bound value in the widget's locale (the user's, by default) with at most
// two fraction digits and no grouping, trailing-aligned in monospaced digits on a dark
// rounded background. It is always shown whole, sign included: a text too long for the
// field is shown smaller (down to kLeastTextSize pixels), then with fewer fraction digits,
// then as a power of ten ("1e308"); a text that fits keeps the field's size. A point and
// a comma both read as the decimal mark. A commit (Return, or losing the focus) writes
// what was typed when it is a finite number; anything else writes nothing and shows the
// bound value again. Return then ends typing in every window on a later turn of the event
// loop, this field keeping the focus at rest (Typing.h). Escape gives up what was typed:
// the field shows its value again and typing ends, with nothing written, the field at rest.

#include "editor/rules/LocaleNumbers.h"

#include <QLineEdit>

class QPainter;

#include <functional>

namespace orvane {

class NumberField : public QLineEdit {
    Q_OBJECT
public:
    NumberField(std::function<double()> read, std::function<void(double)> write, int width,
                QWidget* parent = nullptr);

    // Shows the bound value again; the owning view calls it from its watch. It never
    // overwrites text that is being typed (the field has the focus and is not at rest, or
    // holds an edit not yet committed) and never writes back.
    void refresh();

    static constexpr int kLeastTextSize = 8;
    // The width a text may take inside the field without being cut.
    double textRoom() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The text's place inside the margins, and the shown (not typed) text painted there.
    QRect textArea() const;
    void paintShownText(QPainter& p) const;
    void commit();
    void showValue();
    // Has the focus and is not at rest.
    bool typing() const;
    // The font the owner chose (the field shows smaller text only to fit) and the size
    // the field keeps whatever it shows.
    void takeBaseFont();

    QFont base_;
    QSize baseHint_;
    QSize baseMinimum_;
    bool fitting_ = false;

    std::function<double()> read_;
    std::function<void(double)> write_;
};

} // namespace orvane
