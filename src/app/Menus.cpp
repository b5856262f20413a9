#include "Menus.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/ExportCommands.h"
#include "editor/SafeOpen.h"
#include "model/ProjectModel.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace orvane {

QString playItemTitle(bool playing) {
    return playing ? QStringLiteral("Pause  (Space)") : QStringLiteral("Play  (Space)");
}

namespace {

QAction* item(QMenu* menu, const QString& text, const QKeySequence& keys, std::function<void()> action) {
    QAction* a = menu->addAction(text);
    a->setShortcut(keys);
    QObject::connect(a, &QAction::triggered, menu, [action = std::move(action)] { action(); });
    return a;
}

} // namespace

void installMenus(QMainWindow& window, ProjectModel& project, FilePanels& panels, const HelpHooks& help) {
    QMenuBar* bar = window.menuBar();
    ProjectModel* p = &project;
    FilePanels* fp = &panels;

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    item(file, QStringLiteral("New"), QKeySequence(QStringLiteral("Ctrl+N")), [p, fp] {
        if (ProjectFiles::confirmDiscard(*p, *fp)) newProject(*p);
    });
    item(file, QStringLiteral("Open\u2026"), QKeySequence(QStringLiteral("Ctrl+O")), [p, fp] { ProjectFiles::open(*p, *fp); });
    file->addSeparator();
    item(file, QStringLiteral("Save"), QKeySequence(QStringLiteral("Ctrl+S")), [p, fp] { ProjectFiles::save(*p, *fp); });
    item(file, QStringLiteral("Save As\u2026"), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
         [p, fp] { ProjectFiles::saveAs(*p, *fp); });
    file->addSeparator();
    item(file, QStringLiteral("Export Lines as SVG\u2026"), QKeySequence(QStringLiteral("Ctrl+Shift+E")),
         [p, fp] { exportSVG(*p, *fp); });
    file->addSeparator();
    item(file, QStringLiteral("Quit"), QKeySequence(QStringLiteral("Ctrl+Q")), [&window] { window.close(); });

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QAction* undo = item(edit, QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z")), [p] { History::of(*p).undo(); });
    QAction* redo = item(edit, QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")),
                         [p] { History::of(*p).redo(); });

    QMenu* timeline = bar->addMenu(QStringLiteral("&Timeline"));
    QAction* play = item(timeline, playItemTitle(false), {}, [p] {
        if (p->isPlaying()) p->pause();
        else p->play();
    });
    item(timeline, QStringLiteral("Back to Start"), QKeySequence(Qt::Key_Home), [p] { p->seek(0); });
    timeline->addSeparator();
    item(timeline, QStringLiteral("Add Marker at Playhead  (M)"), {}, [p] { p->addMarker(p->time()); });
    QAction* removeMarkers = item(timeline, QStringLiteral("Remove All Markers"), {}, [p] { p->setMarkers({}); });
    timeline->addSeparator();
    item(timeline, QStringLiteral("Zoom In"), QKeySequence(QStringLiteral("Ctrl+=")),
         [p] { p->setTimelineZoom(std::min(p->timelineZoom() * 1.5, 24.0)); });
    item(timeline, QStringLiteral("Zoom Out"), QKeySequence(QStringLiteral("Ctrl+-")),
         [p] { p->setTimelineZoom(std::max(p->timelineZoom() / 1.5, 1.0)); });
    item(timeline, QStringLiteral("Fit Timeline"), QKeySequence(QStringLiteral("Ctrl+0")), [p] { p->setTimelineZoom(1); });

    QMenu* helpMenu = bar->addMenu(QStringLiteral("&Help"));
    // The document items exist only when their files do: decided each time the menu opens.
    QObject::connect(helpMenu, &QMenu::aboutToShow, helpMenu, [helpMenu, help] {
        helpMenu->clear();
        if (help.openManual) item(helpMenu, QStringLiteral("Orvane Manual"), {}, help.openManual);
        if (help.showAIGuide) item(helpMenu, QStringLiteral("Guide for Your AI"), {}, help.showAIGuide);
        helpMenu->addSeparator();
        if (help.checkForUpdates) item(helpMenu, QStringLiteral("Check for Updates\u2026"), {}, help.checkForUpdates);
        const QUrl page = help.sitePage;
        if (!help.siteName.isEmpty())
            item(helpMenu, QStringLiteral("Orvane on ") + help.siteName, {}, [page] { openExternal(page); });
        if (help.about) {
            helpMenu->addSeparator();
            item(helpMenu, QStringLiteral("About Orvane"), {}, help.about);
        }
    });
    emit helpMenu->aboutToShow(); // built once now, so its items exist before it first opens

    const auto refresh = [=] {
        undo->setEnabled(p->canUndo());
        redo->setEnabled(p->canRedo());
        play->setText(playItemTitle(p->isPlaying()));
        removeMarkers->setEnabled(!p->markers().empty());
    };
    QObject::connect(p, &ProjectModel::changed, bar, [refresh](ProjectModel::Field f) {
        using F = ProjectModel::Field;
        if (f == F::canUndo || f == F::canRedo || f == F::isPlaying || f == F::markers) refresh();
    });
    refresh();
}

} // namespace orvane
