#pragma once
// A strip across the top of the main window's content that says one thing in a line of
// plain text (what it quotes comes from outside), wrapped where it is long. Hidden, it
// takes no room. The window's notices are strips of this kind in their own colours.

#include <QColor>
#include <QFrame>

class QLabel;

namespace orvane {

class NoticeStrip : public QFrame {
    Q_OBJECT
public:
    NoticeStrip(const QColor& ground, QWidget* parent = nullptr);

    QLabel* label() const { return label_; }

protected:
    // Shows `text`, or hides the strip when it is empty.
    void say(const QString& text);

private:
    QLabel* label_;
};

} // namespace orvane
