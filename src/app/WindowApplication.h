#pragma once
// The application object of the windowed program: after each key press, click and shortcut
// it brings the window up to date at once (the refreshes the input asked for), before the
// next input is read. Keys a fast typist sends while the window is busy are read in one
// go; without this, a Tab typed after a Return would move the focus through the window as
// it was before the Return showed a bar or a card. Between inputs, the refreshes of one
// turn take a frame's share of it at most, the rest following in the next turns, so that a
// change every view of a large project refreshes for leaves the window answering.

#include <QApplication>

namespace orvane {

class WindowApplication : public QApplication {
public:
    WindowApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace orvane
