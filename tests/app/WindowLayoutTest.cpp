// The whole editor window, put together as the program does, at the default size and at
// the least size, for each bottom panel, side tab and canvas shape: no control or text
// is cut. Every shown button, label, field and picker lies inside the window (and inside
// the side column's page), and shows its whole text.
#include "app/CommandLine.h"
#include "app/Shell.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/ContentView.h"
#include "editor/Icons.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/NodeEditor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <optional>
#include <string>
#include <vector>

using namespace orvane;

namespace {

struct Window {
    std::unique_ptr<ProjectModel> project;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
};

// The window as the snapshot run builds it, for these set-up flags, at `size`.
// The window the flags set up, at `size`; `storedHeight`, when given, is the bottom
// panel's height as the settings hold it (one beyond the flag's range as well).
std::unique_ptr<Window> makeWindow(const std::vector<std::string>& flags, QSize size,
                                   std::optional<double> storedHeight = std::nullopt) {
    static const bool themed = [] {
        theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
        icons::init();
        return true;
    }();
    (void)themed;
    std::vector<std::string> args{"orvane"};
    args.insert(args.end(), flags.begin(), flags.end());
    const Args a(args);
    Prefs& prefs = Prefs::shared();
    prefs.setMemoryOnly(true);
    const PreferenceOverride over = preferenceFlags(a);
    prefs.setOverlay(QStringLiteral("sideTab"), over.sideTab);
    prefs.setOverlay(QStringLiteral("timelineHeight"), storedHeight.value_or(over.timelineHeight.value_or(250)));
    auto w = std::make_unique<Window>();
    w->project = demoProjectWithFlags(a);
    w->window = makeMainWindow(*w->project, w->panels);
    w->window->resize(size);
    w->window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w->window.get()));
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    return w;
}

// The text a control shows, without its mnemonic marks.
QString shownText(const QWidget* w) {
    QString text;
    // A menu button cuts a long title with an ellipsis: that is what it paints.
    if (const auto* m = qobject_cast<const MenuButton*>(w)) return m->shownTitle();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    else if (const auto* l = qobject_cast<const QLabel*>(w); l && !l->wordWrap() && l->pixmap().isNull()) text = l->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\u0001"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

// The scroll area a widget is shown through, if any.
const QAbstractScrollArea* scrollAreaOf(const QWidget* w) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (const auto* area = qobject_cast<const QAbstractScrollArea*>(p)) return area;
    return nullptr;
}

// Every cut control of the window, one line each.
std::vector<std::string> cutControls(QWidget* window) {
    std::vector<std::string> cut;
    const QRect frame = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QSlider*>(w);
        if (!control || !w->isVisibleTo(window) || w->width() <= 0) continue;
        // A line edit inside a combo box or a label inside a button is part of that control.
        if (qobject_cast<QComboBox*>(w->parentWidget())) continue;
        const QString name = w->metaObject()->className() + QStringLiteral(" \"") + shownText(w) + QStringLiteral("\"");
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        if (const QAbstractScrollArea* area = scrollAreaOf(w)) {
            // Inside a scroll area a control may be scrolled away, but never reach past a
            // side that does not scroll.
            const QRect view(area->viewport()->mapTo(window, QPoint(0, 0)), area->viewport()->size());
            const bool scrollsAcross = area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
            if (!scrollsAcross && (r.left() < view.left() || r.right() > view.right()))
                cut.push_back(name.toStdString() + " runs past the side of its panel");
        } else if (!frame.contains(r)) {
            cut.push_back(name.toStdString() + " runs past the window");
        }
        // A widget is cut by every parent it reaches past (up to the scroll area that
        // shows it, if any).
        for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
            if (qobject_cast<const QAbstractScrollArea*>(p->parentWidget())) break; // a viewport
            const QRect pr(p->mapTo(window, QPoint(0, 0)), p->size());
            if (!pr.contains(r)) {
                cut.push_back(name.toStdString() + " is cut by its " + p->metaObject()->className());
                break;
            }
        }
        const QString text = shownText(w);
        if (!text.isEmpty() && !text.contains(QLatin1Char('\n'))) {
            const int need = w->fontMetrics().horizontalAdvance(text);
            const int room = qobject_cast<QAbstractButton*>(w) ? w->width() - 4 : w->contentsRect().width();
            if (need > room)
                cut.push_back(name.toStdString() + " needs " + std::to_string(need) + " of " + std::to_string(room));
        }
        // A menu button cuts its title only when its row is narrower than the title.
        if (auto* m = qobject_cast<MenuButton*>(w); m && m->width() >= m->sizeHint().width() && m->shownTitle() != m->title())
            cut.push_back(name.toStdString() + " is cut with room to spare");
        if (auto* f = qobject_cast<NumberField*>(w); f && f->fontMetrics().horizontalAdvance(f->text()) > f->textRoom())
            cut.push_back(name.toStdString() + " field text is cut");
    }
    return cut;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "\n  " + l;
    return out;
}

} // namespace

TEST(WindowLayout, NothingIsCutAtTheDefaultAndTheLeastWindow) {
    struct Setup {
        std::vector<std::string> flags;
        std::optional<double> storedHeight; // a panel height set beyond the flag's range
    };
    const std::vector<Setup> setups = {
        {{}, {}},
        {{"--side", "canvas"}, {}},
        {{"--side", "canvas", "--canvas", "1080x1920"}, {}},
        {{"--panel", "curves"}, {}},
        {{"--panel", "audio"}, {}},
        {{"--path", "--editing", "--canvas", "1080x1920"}, {}},
        {{"--panel", "audio"}, 600},
        {{"--panel", "curves", "--panel-height", "520", "--side", "canvas"}, {}},
        {{"--audio", "demo", "--audio-start", "-4.5"}, {}},
    };
    for (const QSize size : {QSize(1320, 900), QSize(1040, 700)}) {
        for (const auto& setup : setups) {
            std::string name = std::to_string(size.width()) + "x" + std::to_string(size.height());
            for (const auto& f : setup.flags) name += " " + f;
            if (setup.storedHeight) name += " (panel height " + std::to_string(*setup.storedHeight) + ")";
            SCOPED_TRACE(name);
            auto w = makeWindow(setup.flags, size, setup.storedHeight);
            const auto cut = cutControls(w->window.get());
            EXPECT_TRUE(cut.empty()) << joined(cut);
        }
    }
}

// With the least window and a bottom panel taller than it has room for, the node editor
// gets the room there is: its canvas scrolls and the link bar lies inside the window.
TEST(WindowLayout, TheLinkBarStaysInViewInTheLeastWindow) {
    for (const double height : {520.0, 600.0}) {
        SCOPED_TRACE(height);
        auto w = makeWindow({"--panel", "audio"}, QSize(1040, 700), height);
        auto* editor = w->window->findChild<nodes::NodeEditor*>();
        ASSERT_TRUE(editor);
        nodes::LinkBar* bar = editor->linkBar();
        ASSERT_TRUE(bar->isVisibleTo(w->window.get()));
        const QRect r(bar->mapTo(w->window.get(), QPoint(0, 0)), bar->size());
        EXPECT_TRUE(w->window->rect().contains(r)) << r.y() << "+" << r.height() << " in " << w->window->height();
        EXPECT_GT(editor->scrollArea()->verticalScrollBar()->maximum(), 0);
    }
}
