#pragma once
// The whole editor window as the program puts it together (menus included), offscreen, for
// the tests that drive it by keys, and what they read of it: a control's name, the ring
// pixels along a control's edges.
#include "app/CommandLine.h"
#include "app/Menus.h"
#include "app/Shell.h"
#include "app/Updater.h"

#include "document/FilePanels.h"
#include "editor/CanvasColumn.h"
#include "editor/ContentView.h"
#include "editor/Icons.h"
#include "editor/LayersPanel.h"
#include "editor/MainWindow.h"
#include "editor/Prefs.h"
#include "editor/SideColumn.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace orvane::editorwindow {

inline void settleEvents() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

inline std::string nameOf(const QWidget* w) {
    if (!w) return "nothing";
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        return w->metaObject()->className() + std::string(" ") + b->text().toStdString();
    return w->metaObject()->className();
}

// Ring pixels just inside the edges of `w`, on a picture of its place in the window.
inline int ringPixels(QWidget* window, QWidget* w) {
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    const QImage image = window->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x > 1 && x < image.width() - 2 && y > 1 && y < image.height() - 2) continue;
            const QColor c = image.pixelColor(x, y);
            if (c.blue() - c.green() > 25 && c.blue() > c.red()) ++n;
        }
    return n;
}

struct Editor {
    std::unique_ptr<ProjectModel> project;
    ScriptedFilePanels panels;
    std::unique_ptr<MainWindow> window;
    Updater updater; // never asked to check here

    explicit Editor(QSize size, std::unique_ptr<ProjectModel> p = nullptr) {
        static const bool themed = [] {
            theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
            icons::init();
            return true;
        }();
        (void)themed;
        Prefs& prefs = Prefs::shared();
        prefs.setMemoryOnly(true);
        prefs.setOverlay(QStringLiteral("sideTab"), QStringLiteral("layer"));
        project = p ? std::move(p) : demoProjectWithFlags(Args(std::vector<std::string>{"orvane"}));
        window = makeMainWindow(*project, panels);
        installMenus(*window, *project, panels, updater);
        window->resize(size);
    }
    bool show() {
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) return false;
        settleEvents();
        return true;
    }
    QListWidget* list() const { return window->content()->layersPanel()->list(); }
    // The region of the window a stop lies in.
    int regionOf(const QWidget* w) const {
        const ContentView* c = window->content();
        const QWidget* regions[] = {c->layersPanel(), c->canvasColumn(), c->sideColumn(), c->bottomPanel()};
        for (int i = 0; i < 4; ++i)
            if (regions[i]->isAncestorOf(w)) return i;
        return 4; // the toolbar
    }
    void tab(bool next = true) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, next ? Qt::NoModifier : Qt::ShiftModifier);
        settleEvents();
    }
};

} // namespace orvane::editorwindow
