#pragma once
// The windowed program on a private X server, and a twin of its window built in this
// process at the same size from the same project file, with the preferences a new home
// has. The twin is driven offscreen the same way as the program; where to point, and
// which control the program's focus is on, is read from the twin.

#include "ChildHome.h"
#include "XServer.h"

#include "app/Updater.h"
#include "document/FilePanels.h"
#include "editor/MainWindow.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>

namespace orvane {
class Inspector;
}

class WindowTwinTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the demo project (its first layer selected, then changed by `adjust` when
    // given) as `name`.orvane, builds the twin from it at `size` and starts the program on
    // it, its window at `size` and focused; the twin's side panel looks like the program's.
    void startBoth(const QString& name, QSize size, const std::function<void(orvane::ProjectModel&)>& adjust = {});

    QPoint at(const QWidget* w, QPoint local) const { return w->mapTo(twin.get(), local); }
    QPoint centre(const QWidget* w) const { return at(w, w->rect().center()); }
    QRect placeOf(const QWidget* w) const { return {at(w, QPoint(0, 0)), w->size()}; }

    // Whether the twin shows `part` of the window (its coordinates) as the program does:
    // fewer than one pixel in fifty apart.
    ::testing::AssertionResult looksLikeTheProgram(QRect part);

    // The program's first layer as its session file has it, or none while there is none.
    std::unique_ptr<orvane::ProjectModel> session() const;

    Xvfb xvfb;
    std::unique_ptr<XClient> x;
    QTemporaryDir dir;
    std::unique_ptr<ChildHome> home;
    QProcess program;
    // Set in the program's environment besides its home's (LANG, ...), before startBoth.
    QProcessEnvironment settings;
    std::uint32_t window = 0;

    std::unique_ptr<orvane::ProjectModel> project; // the twin's
    orvane::ScriptedFilePanels panels;
    orvane::Updater updater; // never asked to check here
    std::unique_ptr<orvane::MainWindow> twin;
    orvane::Inspector* inspector = nullptr;
};
