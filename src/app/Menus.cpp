/*
 * Builds the editor window's menus in two steps: functions that turn the project's present state
 * into lists of items, and installMenus, which hands those lists to the fillers. File is filled
 * once because nothing in its list depends on state, Edit and Timeline are filled again when a
 * watched project field changes, and Help is built on opening. Titles and enabled flags are fixed
 * when a list is built, while the actions read the project when they run. The actions hold plain
 * pointers, so the project, panels and updater must live as long as the menus can be used.
 */
#include "Menus.h"

#include "Docs.h"
#include "HelpMenu.h"
#include "ShellActions.h"
#include "Updater.h"

#include "document/History.h"
#include "document/ProjectFiles.h"
#include "editor/ExportCommands.h"
#include "editor/MenuBuilder.h"
#include "editor/Watch.h"
#include "model/ProjectModel.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <algorithm>

namespace orvane {

QString playItemTitle(bool playing) { return playing ? QStringLiteral("Pause") : QStringLiteral("Play"); }

MenuItems fileMenuItems(ProjectModel& project, FilePanels& panels, std::function<void()> quit) {
    // The actions run long after this call, so they copy pointers; capturing the reference
    // parameters by value would copy the objects themselves.
    ProjectModel* p = &project;
    FilePanels* fp = &panels;
    return {
        MenuItem::button(QStringLiteral("New"), [p, fp] {
            // The present project is replaced only after confirmDiscard returns true; otherwise
            // New does nothing.
            if (ProjectFiles::confirmDiscard(*p, *fp)) newProject(*p);
        }).withShortcut(QKeySequence(QStringLiteral("Ctrl+N"))),
        MenuItem::button(QStringLiteral("Open\u2026"), [p, fp] { ProjectFiles::open(*p, *fp); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+O"))),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Save"), [p, fp] { ProjectFiles::save(*p, *fp); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+S"))),
        MenuItem::button(QStringLiteral("Save As\u2026"), [p, fp] { ProjectFiles::saveAs(*p, *fp); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Export Lines as SVG\u2026"), [p, fp] { exportSVG(*p, *fp); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E"))),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Quit"), std::move(quit)).withShortcut(QKeySequence(QStringLiteral("Ctrl+Q"))),
    };
}

// The enabled flags are a snapshot of canUndo and canRedo, kept current only by building the list
// again.
MenuItems editMenuItems(ProjectModel& project) {
    ProjectModel* p = &project;
    return {
        MenuItem::button(QStringLiteral("Undo"), [p] { History::of(*p).undo(); }, project.canUndo())
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+Z"))),
        MenuItem::button(QStringLiteral("Redo"), [p] { History::of(*p).redo(); }, project.canRedo())
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
    };
}

// Zoom steps multiply or divide by 1.5 and are held between 1 and 24. From 16, Zoom In asks for 24
// and a further one still for 24; from 1.2, Zoom Out asks for 1, not 0.8.
MenuItems timelineMenuItems(ProjectModel& project) {
    ProjectModel* p = &project;
    return {
        // Space and M are the application-wide keys; the menu shows them.
        MenuItem::button(playItemTitle(project.isPlaying()), [p] {
            // Asks the project at the click, not the title, so the item toggles correctly even if
            // its title is out of date.
            if (p->isPlaying()) p->pause();
            else p->play();
        }).withKeyHint(QKeySequence(Qt::Key_Space)),
        MenuItem::button(QStringLiteral("Back to Start"), [p] { p->seek(0); }).withShortcut(QKeySequence(Qt::Key_Home)),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Add Marker at Playhead"), [p] { p->addMarker(p->time()); })
            .withKeyHint(QKeySequence(Qt::Key_M)),
        MenuItem::button(QStringLiteral("Remove All Markers"), [p] { p->setMarkers({}); }, !project.markers().empty()),
        MenuItem::divider(),
        MenuItem::button(QStringLiteral("Zoom In"), [p] { p->setTimelineZoom(std::min(p->timelineZoom() * 1.5, 24.0)); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+="))),
        MenuItem::button(QStringLiteral("Zoom Out"), [p] { p->setTimelineZoom(std::max(p->timelineZoom() / 1.5, 1.0)); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+-"))),
        MenuItem::button(QStringLiteral("Fit Timeline"), [p] { p->setTimelineZoom(1); })
            .withShortcut(QKeySequence(QStringLiteral("Ctrl+0"))),
    };
}

MenuItems helpMenuItems(const std::vector<HelpEntry>& entries, Updater& updater, std::function<void()> about) {
    MenuItems items;
    Updater* u = &updater;
    for (const HelpEntry& entry : entries) {
        // Each button copies its entry, because the caller's vector may be gone by the click:
        // installMenus passes a temporary.
        if (entry.kind == HelpEntry::Kind::divider) items.push_back(MenuItem::divider());
        else items.push_back(MenuItem::button(entry.title, [entry, u] { runHelpEntry(entry, *u); }));
    }
    items.push_back(MenuItem::divider());
    items.push_back(MenuItem::button(aboutTitle(), std::move(about)));
    return items;
}

void installMenus(QMainWindow& window, ProjectModel& project, FilePanels& panels, Updater& updates) {
    QMenuBar* bar = window.menuBar();
    ProjectModel* p = &project;
    QWidget* w = &window;
    // Quit closes the window instead of ending the application directly, so the window's close
    // event still runs and can refuse.
    fillMenu(*bar->addMenu(QStringLiteral("&File")), fileMenuItems(project, panels, [w] { w->close(); }));
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QMenu* timeline = bar->addMenu(QStringLiteral("&Timeline"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    // The document items exist only when their files do: decided each time the menu opens.
    Updater* updater = &updates;
    fillMenuOnOpen(*help, [updater, w] {
        return helpMenuItems(helpMenuEntries(Docs::folder()), *updater, [w] { showAbout(w); });
    });
    // The play item's title and the enabled states follow the project; the actions stay
    // the same ones, so their shortcuts always work.
    const auto refresh = [=] {
        fillMenu(*edit, editMenuItems(*p));
        fillMenu(*timeline, timelineMenuItems(*p));
    };
    using F = ProjectModel::Field;
    // These are the fields the Edit and Timeline lists read while being built. An item whose title
    // or enabled flag reads another field needs that field added here, or it goes stale; the zoom
    // is read only at the click.
    watchNow(bar, *p, {F::canUndo, F::canRedo, F::isPlaying, F::markers}, [refresh](F) { refresh(); });
    // Both menus were created empty, so they are filled once here without waiting for a change.
    refresh();
}

} // namespace orvane
