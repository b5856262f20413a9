#pragma once
// An inspector of one selected layer, shown active at 330 × 420 on the dark theme, with
// the user's defaults in memory; a test says which sections are open first.

#include "WidgetTestUtil.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "editor/Inspector.h"
#include "editor/ParamRow.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace orvane::test {

struct InspectorFixture : ::testing::Test {
    ProjectModel project;
    LayerPtr layer = std::make_shared<LayerModel>();
    ScriptedFilePanels panels;
    std::unique_ptr<Inspector> inspector;

    // Sets which sections are open before the inspector is made.
    virtual void openSections() {}

    void SetUp() override {
        theme::apply(*qApp);
        Prefs::shared().setMemoryOnly(true);
        openSections();
        project.setLayers({layer});
        project.setSelectedID(layer->id());
        inspector = std::make_unique<Inspector>(project, layer->id(), panels);
        inspector->resize(330, 420);
        ASSERT_TRUE(showActive(inspector.get()));
        turns();
    }
    ParamRow* row(const char* section, Param p) { return inspector->paramRow(QString::fromLatin1(section), p); }
    static void setSectionOpen(const char* id, bool open) {
        Prefs::shared().setValue(QStringLiteral("inspector.open.") + id, open);
    }
};

} // namespace orvane::test
