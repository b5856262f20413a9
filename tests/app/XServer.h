#pragma once
// A private X server (Xvfb) for starting the windowed program for real, and a small X
// client to look at its windows and close them the way a window manager does.

#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Makes a child process die with the test process, so no server or program outlives a
// crashed test.
void dieWithParent(QProcess& process);

// Xvfb on a display number of its own choosing (-displayfd), killed when this goes.
class Xvfb {
public:
    Xvfb() = default;
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    static bool installed();
    // Starts the server with one screen of `screen` pixels; false (with `error`) when it
    // did not come up.
    bool start(QString* error, QSize screen = QSize(1600, 1000));
    // ":N", valid after start().
    QString display() const { return display_; }

private:
    enum class Start { running, tryAgain, failed };
    Start startOnce(QString* error, QSize screen);

    QProcess server_;
    QString display_;
};

// A window manager with decorations (openbox) on a display, killed when this goes.
class WindowManager {
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    static bool installed();
    // Starts it on `display` with its settings in `home`; true once it manages the screen
    // (false, with `error`, when it does not).
    bool start(const QString& display, const QString& home, QString* error);

private:
    QProcess wm_;
};

// One connection to the display.
class XClient {
public:
    explicit XClient(const QString& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const;
    // The mapped top-level windows of process `pid` (by _NET_WM_PID), bottom to top; under a
    // window manager, the windows inside its frames.
    std::vector<std::uint32_t> viewableWindowsOf(qint64 pid);
    // Those of any of `pids`, in one look at the screen.
    std::vector<std::uint32_t> viewableWindowsOf(const std::vector<qint64>& pids);
    // The window that has the keyboard's focus now, or 0.
    std::uint32_t focusedWindow();
    // The lowest of them (the main window, before any dialog), or 0.
    std::uint32_t viewableWindowOf(qint64 pid);
    // The window's size in pixels.
    QSize size(std::uint32_t window);
    // The least size the window asks a window manager to keep (its WM_NORMAL_HINTS), or
    // an empty size when it asks for none.
    QSize leastSize(std::uint32_t window);
    // The size of the screen (the root window), in pixels.
    QSize screenSize();
    // The screen's area that windows may take (_NET_WORKAREA of a window manager, else the
    // whole screen), in pixels.
    QRect workArea();
    // Whether a window manager manages the screen (the root names its check window).
    bool managedByWindowManager();
    // Whether a window manager has put `window` in a frame of its own.
    bool framed(std::uint32_t window);
    // The window with its frame, decorations included, on the screen (the root's
    // coordinates); the window itself when it has no frame.
    QRect frameRect(std::uint32_t window);
    // The window's own place on the screen (the root's coordinates).
    QRect placeOnScreen(std::uint32_t window);
    // What the window shows on the screen now (RGB32), or a null image; `part` (in the
    // window's coordinates) for a part of it.
    QImage grab(std::uint32_t window, QRect part = {});
    // The window's title (_NET_WM_NAME, else WM_NAME).
    QString title(std::uint32_t window);
    // Asks the window to close: the WM_DELETE_WINDOW message of a window manager.
    void requestClose(std::uint32_t window);
    // Pings the window as a window manager does to see whether its program answers
    // (_NET_WM_PING, which the program answers from its event loop) and waits at most
    // `ms` for the answer: how long it took in milliseconds, or none.
    std::optional<double> ping(std::uint32_t window, int ms);
    // Gives the window a new size, as a user dragging its corner would.
    void resize(std::uint32_t window, QSize size);

    // Input as from the devices, through the server's XTEST extension, so the program
    // gets it as it gets the user's. Points are in `window`'s coordinates.
    bool canFakeInput();
    void focus(std::uint32_t window);
    void moveTo(std::uint32_t window, QPoint at);
    // A click of `button` (1 the left, 3 the right).
    void click(std::uint32_t window, QPoint at, int button = 1);
    // The button pressed at `at` and held, until release().
    void press(std::uint32_t window, QPoint at, int button = 1);
    void release(int button = 1);
    // One notch of the wheel at the pointer; `away` rolls it away from the user (up).
    void wheelNotch(bool away);
    // `count` notches, `gapMs` apart by the server's own clock, the first `restMs` after
    // the input before: the server holds each notch back that long (XTEST's delay) and
    // stamps it when it delivers it, so however late this process runs, the notches keep
    // their pace.
    void wheelNotches(bool away, int count, int gapMs, int restMs = 0);
    // Presses and releases the key of an X keysym (XK_Tab is 0xff09), with Shift,
    // Control or Alt held when asked.
    void key(std::uint32_t keysym, bool shift = false, bool control = false, bool alt = false);
    // Types digits, letters and '.', '-'.
    void type(const QString& text);

private:
    std::uint32_t atom(const char* name);
    // The window's parent, or 0.
    std::uint32_t parentOf(std::uint32_t window);
    QByteArray property(std::uint32_t window, std::uint32_t name, std::uint32_t type);

    struct Connection;
    std::unique_ptr<Connection> c_;
    std::uint32_t pings_ = 0;
};

// What the window system shows as the title of the program's window titled `title`:
// the title, then the program's name ("Spiral — Orvane").
inline QString shownTitle(const QString& title) { return title + QStringLiteral(" \u2014 Orvane"); }
