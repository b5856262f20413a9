/*
 * Runs a real X server and a window manager as child processes of a test, and speaks to the server
 * through xcb to look at windows and send them input. Control starts with the server, which prints
 * the display number that the window manager and each client connection are then given. A client
 * first finds a program's windows by process id, and the window ids it gets are the handles its
 * other methods take. Queries send one request, wait for the reply and free it, while input and
 * window requests are only queued and flushed, so the program under test may not have reacted when
 * they return.
 */
#include "XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QProcessEnvironment>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>

// The modifier runs in the child between fork and exec, so this has to be called before start().
// The signal is bound to the thread that forked the child: when that thread ends the child is
// killed, even if the test process goes on.
void dieWithParent(QProcess& process) {
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

// ---- Xvfb

namespace {

// Asks a server the test started to end, and ends it when it does not.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        // SIGKILL cannot be ignored. The second wait collects the ended process, so the QProcess
        // is no longer running when it is destroyed or started again. Both waits together take at
        // most about 6 seconds.
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

// The server gets its chance to end by itself here, before the QProcess member is destroyed, which
// would kill it at once.
Xvfb::~Xvfb() { stop(server_); }

// Looks along PATH, where QProcess also looks for the bare program name given to start().
bool Xvfb::installed() { return !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty(); }

bool Xvfb::start(QString* error, QSize screen) {
    // Servers started at the same moment (parallel tests) can reach for the same free
    // display: the one that loses it may end ("server already running", "already active")
    // or never name a display. It is started again, and takes another display then.
    for (int attempt = 0;; ++attempt) {
        const Start result = startOnce(error, screen);
        // Attempts run from 0 to 4, so a server that keeps losing its display is started five
        // times at most, and the fifth tryAgain counts as a failure. `error` keeps the text of a
        // failed attempt even when a later one succeeds, so go by the result.
        if (result != Start::tryAgain || attempt == 4) return result == Start::running;
    }
}

Xvfb::Start Xvfb::startOnce(QString* error, QSize screen) {
    dieWithParent(server_);
    // The display number is parsed from standard output and the reason for a failure from standard
    // error. Merged, any warning would get into the number.
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    // With -displayfd the server takes the first free display and prints its number.
    const QString mode = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    // The 1 after -displayfd is the server's standard output, read below. The default screen gives
    // the mode "1600x1000x24", and grab() depends on that depth of 24.
    server_.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0", mode, "-nolisten", "tcp"});
    if (!server_.waitForStarted(5000)) {
        *error = QStringLiteral("Xvfb did not start: ") + server_.errorString();
        return Start::failed;
    }
    QByteArray out;
    // Output is gathered until a line end, since the number may come in pieces: for display 12 a
    // first read could hold just "1". An ended server also stops the wait, so a quick failure does
    // not cost the 30 seconds.
    const bool ready = QTest::qWaitFor([&] {
        server_.waitForReadyRead(50);
        out += server_.readAllStandardOutput();
        return out.contains('\n') || server_.state() == QProcess::NotRunning;
    }, 30000);
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    // `ready` is also true when the server ended without a word. The empty output then fails to
    // parse, and `ok` keeps it from passing as display 0.
    if (ready && ok) {
        display_ = QStringLiteral(":") + QString::number(number);
        return Start::running;
    }
    // A server still running without a display is taken down; a server that said why it
    // ended is started again only when another server took its display.
    const bool held = server_.state() != QProcess::NotRunning;
    // `held` is read before this call because afterwards the state is NotRunning in either case.
    // Standard error is read after it, so that it holds all the server said up to its end.
    stop(server_);
    const QByteArray said = server_.readAllStandardError();
    *error = QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(said);
    return held || said.contains("already running") || said.contains("already active") ? Start::tryAgain : Start::failed;
}

// ---- WindowManager

WindowManager::~WindowManager() { stop(wm_); }

bool WindowManager::installed() { return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty(); }

bool WindowManager::start(const QString& display, const QString& home, QString* error) {
    dieWithParent(wm_);
    // Starts from the test's own environment, so PATH and the rest stay, and then points the home,
    // settings and cache directories at `home`, away from those of the user running the test.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    env.insert("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
    wm_.setProcessEnvironment(env);
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.start(QStringLiteral("openbox"), {"--sm-disable"});
    if (!wm_.waitForStarted(5000)) {
        *error = QStringLiteral("openbox did not start: ") + wm_.errorString();
        return false;
    }
    // It manages the screen once the root names its check window.
    XClient x(display);
    // The work area alone proves nothing, as it falls back to the whole screen when no manager has
    // set it. The check window is what tells that the manager has taken over.
    const bool managing = QTest::qWaitFor([&] { return x.workArea().isValid() && x.managedByWindowManager(); }, 10000);
    if (!managing) *error = QStringLiteral("openbox does not manage the screen: ") + QString::fromLocal8Bit(wm_.readAll());
    return managing;
}

// ---- XClient

struct XClient::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
};

// xcb_connect() returns an object even when it fails, and that object must be disconnected too, so
// the destructor does not ask about errors. After a failure the root stays 0 and connected() is
// false. The root taken is that of the first screen.
XClient::XClient(const QString& display) : c_(std::make_unique<Connection>()) {
    c_->c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c_->c)) return;
    c_->root = xcb_setup_roots_iterator(xcb_get_setup(c_->c)).data->root;
}

XClient::~XClient() {
    if (c_->c) xcb_disconnect(c_->c);
}

// The error state is asked anew each time, so this also turns false when the server goes away
// later.
bool XClient::connected() const { return c_->c && !xcb_connection_has_error(c_->c) && c_->root != 0; }

// The 0 asks the server to create the atom if it does not exist yet, so a name no program has used
// still gets a number. Nothing is cached: each call is a round trip.
std::uint32_t XClient::atom(const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c_->c, xcb_intern_atom(c_->c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!r) return XCB_ATOM_NONE;
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

// The limit of 4096 counts 32-bit units, so at most 16384 bytes come back. A missing property, one
// of another type and a window that is gone all give an empty array, which is why callers check
// the size before they read words from it.
QByteArray XClient::property(std::uint32_t window, std::uint32_t name, std::uint32_t type) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c_->c, xcb_get_property(c_->c, 0, window, name, type, 0, 4096), nullptr);
    if (!r) return {};
    const QByteArray value(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return value;
}

std::vector<std::uint32_t> XClient::viewableWindowsOf(qint64 pid) { return viewableWindowsOf(std::vector<qint64>{pid}); }

std::uint32_t XClient::focusedWindow() {
    if (!connected()) return 0;
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c_->c, xcb_get_input_focus(c_->c), nullptr);
    // The server may also answer 1 (PointerRoot), which means the focus follows the pointer and
    // names no window.
    const std::uint32_t w = r ? r->focus : 0;
    std::free(r);
    return w;
}

// Searches below each child of the root level by level and takes at most one window from each.
// Windows can vanish between two requests; their replies are then null and they count as having no
// children, no process and no place on the screen.
std::vector<std::uint32_t> XClient::viewableWindowsOf(const std::vector<qint64>& pids) {
    std::vector<std::uint32_t> found;
    if (!connected()) return found;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    const auto children = [this](xcb_window_t w) {
        std::vector<xcb_window_t> out;
        if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_->c, xcb_query_tree(c_->c, w), nullptr)) {
            const xcb_window_t* kids = xcb_query_tree_children(tree);
            out.assign(kids, kids + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return out;
    };
    const auto viewable = [this](xcb_window_t w) {
        xcb_get_window_attributes_reply_t* attr =
            xcb_get_window_attributes_reply(c_->c, xcb_get_window_attributes(c_->c, w), nullptr);
        // Viewable means that the window and all its ancestors are mapped, so a mapped window
        // inside an unmapped frame is left out.
        const bool shown = attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attr);
        return shown;
    };
    const auto ofProcess = [&](xcb_window_t w) {
        const QByteArray p = property(w, pidAtom, XCB_ATOM_CARDINAL);
        // The process id is a single 32-bit word. Any other size, including the empty value of a
        // window without the property, matches no process.
        if (p.size() != 4) return false;
        const qint64 owner = *reinterpret_cast<const std::uint32_t*>(p.constData());
        return std::find(pids.begin(), pids.end(), owner) != pids.end();
    };
    // The root's children come in stacking order, bottom first; a window manager's frame
    // holds the program's window a level or two below.
    for (const xcb_window_t top : children(c_->root)) {
        std::vector<xcb_window_t> level{top};
        // With a frame F holding a container C that holds the program's window P, the levels are
        // {F}, {C}, {P}: P is found at depth 2, the last one looked at.
        for (int depth = 0; depth < 3 && !level.empty(); ++depth) {
            std::vector<xcb_window_t> next;
            bool hit = false;
            for (const xcb_window_t w : level) {
                if (ofProcess(w)) {
                    if (viewable(w)) found.push_back(w);
                    // A match ends the search under this top-level window even when the window is
                    // not viewable, so inner windows of the same program are not reported in its
                    // place.
                    hit = true;
                    break;
                }
                const std::vector<xcb_window_t> kids = children(w);
                next.insert(next.end(), kids.begin(), kids.end());
            }
            if (hit) break;
            level = std::move(next);
        }
    }
    return found;
}

std::uint32_t XClient::viewableWindowOf(qint64 pid) {
    const std::vector<std::uint32_t> windows = viewableWindowsOf(pid);
    return windows.empty() ? 0 : windows.front();
}

// The size leaves out the window's border. For a window that is gone it is an invalid QSize, which
// isEmpty() also reports as empty.
QSize XClient::size(std::uint32_t window) {
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_->c, xcb_get_geometry(c_->c, window), nullptr);
    if (!g) return {};
    const QSize s(g->width, g->height);
    std::free(g);
    return s;
}

QSize XClient::leastSize(std::uint32_t window) {
    // WM_SIZE_HINTS: 18 words, the flags first; the least size is words 5 and 6, given when
    // the flags hold PMinSize.
    const QByteArray hints = property(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    // Words 0 to 6 are all that is read, so 28 bytes are enough and hints shorter than the full 18
    // words are still accepted.
    if (hints.size() < 7 * 4) return {};
    const auto word = [&](int i) { return reinterpret_cast<const std::uint32_t*>(hints.constData())[i]; };
    constexpr std::uint32_t kMinSize = 1u << 4;
    if (!(word(0) & kMinSize)) return {};
    return QSize(static_cast<int>(word(5)), static_cast<int>(word(6)));
}

QSize XClient::screenSize() { return connected() ? size(c_->root) : QSize(); }

QRect XClient::workArea() {
    const QByteArray area = property(c_->root, atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL);
    // The property holds x, y, width and height for each desktop in turn; the first four words are
    // those of the first desktop. Fewer than 16 bytes means that no manager has set it.
    if (area.size() < 4 * 4) return {QPoint(0, 0), screenSize()};
    const auto* word = reinterpret_cast<const std::uint32_t*>(area.constData());
    return {int(word[0]), int(word[1]), int(word[2]), int(word[3])};
}

bool XClient::managedByWindowManager() {
    return property(c_->root, atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW).size() == 4;
}

std::uint32_t XClient::parentOf(std::uint32_t window) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_->c, xcb_query_tree(c_->c, window), nullptr);
    if (!tree) return 0;
    // The root's own parent is 0, so 0 stands both for the root and for a window that is gone.
    // framed() and frameRect() check for it.
    const std::uint32_t parent = tree->parent;
    std::free(tree);
    return parent;
}

bool XClient::framed(std::uint32_t window) {
    const std::uint32_t parent = parentOf(window);
    return parent != 0 && parent != c_->root;
}

QRect XClient::placeOnScreen(std::uint32_t window) {
    QPoint at;
    // The window's corner (0, 0) is translated by the server, since a window's geometry gives its
    // position relative to its parent, which under a window manager is the frame.
    if (xcb_translate_coordinates_reply_t* r =
            xcb_translate_coordinates_reply(c_->c, xcb_translate_coordinates(c_->c, window, c_->root, 0, 0), nullptr)) {
        at = QPoint(r->dst_x, r->dst_y);
        std::free(r);
    }
    return {at, size(window)};
}

QRect XClient::frameRect(std::uint32_t window) {
    // The outermost window below the root that holds it: the frame with its decorations.
    std::uint32_t top = window;
    // Climbs until the parent is the root. For a window without a frame the loop does not run, and
    // `top` stays the window itself.
    for (std::uint32_t p = parentOf(top); p != 0 && p != c_->root; p = parentOf(top)) top = p;
    // The parent of `top` is the root, so x and y are already screen coordinates. Width and height
    // leave out the border: a frame 800 wide with a border of 1 takes 802 pixels.
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_->c, xcb_get_geometry(c_->c, top), nullptr);
    if (!g) return {};
    // The border around the frame, when it has one, belongs to it too.
    const QRect frame(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
    std::free(g);
    return frame;
}

QImage XClient::grab(std::uint32_t window, QRect part) {
    const QRect whole(QPoint(0, 0), size(window));
    // The server refuses an image request that reaches beyond the window, so the part is clipped
    // first: in a window of 800x600, a part at (700, 500) of 200x200 becomes 100x100. A part
    // wholly outside ends up empty.
    const QRect area = part.isNull() ? whole : part & whole;
    const QSize s = area.size();
    if (s.isEmpty()) return {};
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        c_->c,
        xcb_get_image(c_->c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(area.x()),
                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(s.width()),
                      static_cast<uint16_t>(s.height()), ~0u),
        nullptr);
    if (!r) return {};
    QImage image;
    // The server's 24-bit screen keeps a pixel in 32 bits, blue first: Qt's RGB32.
    const qsizetype stride = qsizetype(s.width()) * 4;
    // The length check makes sure the rows are packed as the stride says: 100x50 pixels need 400 *
    // 50 = 20000 bytes. Any other depth or layout gives a null image. QImage only wraps the
    // reply's memory here, so the copy has to be made before the reply is freed.
    if (r->depth == 24 && xcb_get_image_data_length(r) == stride * s.height())
        image = QImage(xcb_get_image_data(r), s.width(), s.height(), stride, QImage::Format_RGB32).copy();
    std::free(r);
    return image;
}

QString XClient::title(std::uint32_t window) {
    const QByteArray net = property(window, atom("_NET_WM_NAME"), atom("UTF8_STRING"));
    if (!net.isEmpty()) return QString::fromUtf8(net);
    // The older property of type STRING is Latin-1, so it is decoded differently from the UTF-8
    // one.
    return QString::fromLatin1(property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
}

void XClient::requestClose(std::uint32_t window) {
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = atom("WM_PROTOCOLS");
    ev.data.data32[0] = atom("WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the message goes to the client that created the window. That
    // program decides whether to close, so the window may still be there afterwards.
    xcb_send_event(c_->c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c_->c);
}

std::optional<double> XClient::ping(std::uint32_t window, int ms) {
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    // Done once per connection, and before the first ping is sent, or its answer could be missed.
    // An event mask belongs to one client, so the window manager's own choice on the root is
    // untouched.
    if (pings_ == 0) {
        // The answer goes to the root window, to whoever hears its structure change.
        const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_->c, c_->root, XCB_CW_EVENT_MASK, &mask);
    }
    // Each ping has its own number, so a late answer is not taken for a newer one: if ping 1 timed
    // out and its answer comes during ping 2, the token 1 does not match and the event is dropped.
    const std::uint32_t token = ++pings_;
    xcb_client_message_event_t ev = {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = protocols;
    ev.data.data32[0] = ping;
    ev.data.data32[1] = token; // in the place of the time, which the answer carries back
    ev.data.data32[2] = window;
    const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    xcb_send_event(c_->c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
    xcb_flush(c_->c);
    const int fd = xcb_get_file_descriptor(c_->c);
    while (clock.elapsed() < ms && !xcb_connection_has_error(c_->c)) {
        // The queue is emptied before poll(), because xcb may already have read events while it
        // waited for a reply, and the socket would not wake for those. Events that are not the
        // answer are discarded.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_->c)) {
            // The mask removes the bit that marks an event sent by a client: the answer arrives as
            // 33 + 128 = 161, and 161 & 0x7f is 33, a client message.
            const bool answer = (e->response_type & 0x7f) == XCB_CLIENT_MESSAGE && [&] {
                const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(e);
                return m->type == protocols && m->data.data32[0] == ping && m->data.data32[1] == token &&
                       m->data.data32[2] == window;
            }();
            std::free(e);
            if (answer) return clock.nsecsElapsed() / 1e6;
        }
        // The wait is at least 1 ms, since the time may run out after the loop's check and a
        // negative timeout would make poll() wait without end.
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(std::max<qint64>(1, ms - clock.elapsed())));
    }
    return std::nullopt;
}

bool XClient::canFakeInput() {
    if (!connected()) return false;
    xcb_test_get_version_reply_t* r =
        xcb_test_get_version_reply(c_->c, xcb_test_get_version(c_->c, 2, 2), nullptr);
    const bool ok = r != nullptr;
    std::free(r);
    return ok;
}

void XClient::focus(std::uint32_t window) {
    // Sets the focus directly, without asking the window manager. If the window stops being
    // viewable, the focus goes to its parent.
    xcb_set_input_focus(c_->c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(c_->c);
}

void XClient::moveTo(std::uint32_t window, QPoint at) {
    // A faked motion is in the root window's coordinates.
    QPoint onRoot = at;
    if (xcb_translate_coordinates_reply_t* r = xcb_translate_coordinates_reply(
            c_->c,
            xcb_translate_coordinates(c_->c, window, c_->root, static_cast<int16_t>(at.x()),
                                      static_cast<int16_t>(at.y())),
            nullptr)) {
        onRoot = QPoint(r->dst_x, r->dst_y);
        std::free(r);
    }
    // The detail 0 makes the position absolute; 1 would move the pointer by that much. A point
    // (10, 20) in a window at (100, 80) gives (110, 100).
    xcb_test_fake_input(c_->c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, c_->root, static_cast<int16_t>(onRoot.x()),
                        static_cast<int16_t>(onRoot.y()), 0);
    xcb_flush(c_->c);
}

void XClient::click(std::uint32_t window, QPoint at, int button) {
    press(window, at, button);
    release(button);
}

void XClient::press(std::uint32_t window, QPoint at, int button) {
    // A faked button event carries no window and lands wherever the pointer is, so the motion has
    // to go first. For a drag, call moveTo() between press() and release().
    moveTo(window, at);
    xcb_test_fake_input(c_->c, XCB_BUTTON_PRESS, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_->c);
}

void XClient::release(int button) {
    xcb_test_fake_input(c_->c, XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_->c);
}

void XClient::wheelNotch(bool away) {
    // Buttons 4 and 5 are the wheel's two ways.
    const std::uint8_t button = away ? 4 : 5;
    xcb_test_fake_input(c_->c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c_->c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_->c);
}

void XClient::wheelNotches(bool away, int count, int gapMs, int restMs) {
    const std::uint8_t button = away ? 4 : 5;
    for (int i = 0; i < count; ++i) {
        // The delay counts from when the server handles the request, after the one before.
        const std::uint32_t delay = static_cast<std::uint32_t>(i == 0 ? restMs : gapMs);
        // With 3 notches, a gap of 20 and a rest of 100, the presses come at about 100, 120 and
        // 140 ms, each release right after its press. The call returns once they are sent, and
        // later requests on this connection wait behind them.
        xcb_test_fake_input(c_->c, XCB_BUTTON_PRESS, button, delay, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c_->c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c_->c);
}

namespace {

// The first key code whose unshifted keysym is `keysym`, or 0.
std::uint8_t keycodeOf(xcb_connection_t* c, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, static_cast<xcb_keycode_t>(first), static_cast<std::uint8_t>(count)), nullptr);
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    const int per = map->keysyms_per_keycode;
    std::uint8_t found = 0;
    // The map has `per` keysyms for each key code, the unshifted one first: with `per` 7 and first
    // code 8, i = 3 looks at entry 21 and stands for code 11. Key codes start at 8, so 0 is free
    // to mean not found.
    for (int i = 0; i < count && !found; ++i)
        if (per > 0 && syms[i * per] == keysym) found = static_cast<std::uint8_t>(first + i);
    std::free(map);
    return found;
}

} // namespace

// Only unshifted keysyms are found, so a capital A is the keysym of "a" with `shift` set.
// Modifiers go down before the key and up after it in reverse order, so they are held for the
// whole stroke.
void XClient::key(std::uint32_t keysym, bool shift, bool control, bool alt) {
    const std::uint8_t code = keycodeOf(c_->c, keysym);
    const std::uint8_t shiftCode = keycodeOf(c_->c, 0xffe1);   // Shift_L
    const std::uint8_t controlCode = keycodeOf(c_->c, 0xffe3); // Control_L
    const std::uint8_t altCode = keycodeOf(c_->c, 0xffe9);     // Alt_L
    const auto fake = [this](std::uint8_t type, std::uint8_t detail) {
        xcb_test_fake_input(c_->c, type, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    if (shift) fake(XCB_KEY_PRESS, shiftCode);
    if (control) fake(XCB_KEY_PRESS, controlCode);
    if (alt) fake(XCB_KEY_PRESS, altCode);
    fake(XCB_KEY_PRESS, code);
    fake(XCB_KEY_RELEASE, code);
    if (alt) fake(XCB_KEY_RELEASE, altCode);
    if (control) fake(XCB_KEY_RELEASE, controlCode);
    if (shift) fake(XCB_KEY_RELEASE, shiftCode);
    xcb_flush(c_->c);
}

void XClient::type(const QString& text) {
    // Letters are lowered to match the unshifted keysyms, and Shift is not pressed: "Ab" is typed
    // as "ab".
    for (const QChar ch : text) {
        // Latin-1 keysyms are the characters' own codes; '.' is "period", '-' is "minus".
        key(ch.toLower().unicode());
    }
}

void XClient::resize(std::uint32_t window, QSize size) {
    const std::uint32_t values[] = {static_cast<std::uint32_t>(size.width()), static_cast<std::uint32_t>(size.height())};
    // The values must follow the order of the mask's bits, width before height. Under a window
    // manager the request is handed to it, so the size may come later or differ from the one asked
    // for.
    xcb_configure_window(c_->c, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(c_->c);
}
