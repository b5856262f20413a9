// The whole editor window, put together as the program does: Tab walks the Layer tab's
// fields from the first to the last and Shift+Tab back, committing a value at each stop,
// at the default window size and at the least one.
#include "app/CommandLine.h"
#include "app/Shell.h"

#include "TestApp.h"
#include "document/FilePanels.h"
#include "document/Snapshot.h"
#include "editor/Icons.h"
#include "editor/Inspector.h"
#include "editor/NumberField.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"
#include "model/ProjectModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <string>
#include <vector>

using namespace orvane;

namespace {

void settleEvents() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
}

// The label of the row a field is in, for messages.
std::string rowOf(const QWidget* field) {
    for (const QWidget* row = field->parentWidget(); row; row = row->parentWidget())
        for (const QObject* child : row->children())
            if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->text().isEmpty())
                return label->text().toStdString();
    return field->metaObject()->className();
}

// Whether `w` lies inside the visible part of its scroll area.
bool inView(QWidget* w, QScrollArea* area) {
    const QRect view = area->viewport()->rect();
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return view.contains(r);
}

} // namespace

TEST(FieldTabWindow, TabWalksTheLayerTabToItsLastFieldAndShiftTabBackCommittingEach) {
    static const bool themed = [] {
        theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
        icons::init();
        return true;
    }();
    (void)themed;
    for (const QSize size : {QSize(1320, 900), QSize(1040, 700)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        Prefs& prefs = Prefs::shared();
        prefs.setMemoryOnly(true);
        prefs.setOverlay(QStringLiteral("sideTab"), QStringLiteral("layer"));
        auto project = demoProjectWithFlags(Args(std::vector<std::string>{"orvane"}));
        ScriptedFilePanels panels;
        auto window = makeMainWindow(*project, panels);
        window->resize(size);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settleEvents();
        // The window's activation put the focus in no field.
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));

        auto* inspector = window->findChild<Inspector*>();
        ASSERT_TRUE(inspector);
        QLineEdit* name = inspector->nameField();
        QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
        ASSERT_TRUE(name->hasFocus());
        const LayerModel* layer = project->selectedLayer();
        ASSERT_TRUE(layer);

        // Forward: type at each stop and leave it with Tab, until the name comes round.
        std::vector<QWidget*> stops{name};
        name->selectAll();
        QTest::keyClicks(name, "Walked");
        for (int step = 0; step < 100; ++step) {
            QWidget* left = QApplication::focusWidget();
            const std::string before = encodeProject(snapshotProject(*project));
            QTest::keyClick(left, Qt::Key_Tab);
            settleEvents();
            QWidget* reached = QApplication::focusWidget();
            ASSERT_TRUE(reached && inspector->isAncestorOf(reached)) << "Tab left the Layer tab from " << rowOf(left);
            if (left != name) {
                EXPECT_FALSE(encodeProject(snapshotProject(*project)) == before) << rowOf(left) << " did not commit";
            }
            EXPECT_TRUE(inView(reached, inspector)) << rowOf(reached) << " is not scrolled into view at step " << step;
            if (reached == name) break;
            ASSERT_TRUE(qobject_cast<NumberField*>(reached)) << rowOf(reached);
            EXPECT_EQ(static_cast<QLineEdit*>(reached)->selectedText(), static_cast<QLineEdit*>(reached)->text());
            stops.push_back(reached);
            QTest::keyClicks(reached, "7");
        }
        EXPECT_EQ(layer->name(), "Walked");
        // The demo's first layer: timing 2, transform 5, guide 1, pen offset 3, line 1.
        EXPECT_GE(stops.size(), 13u);
        // Every stop lies below the one before it, or beside it to the right.
        for (std::size_t i = 1; i < stops.size(); ++i) {
            const QPoint a = stops[i - 1]->mapTo(inspector->widget(), QPoint(0, 0));
            const QPoint b = stops[i]->mapTo(inspector->widget(), QPoint(0, 0));
            EXPECT_TRUE(b.y() > a.y() || (b.y() == a.y() && b.x() > a.x()))
                << rowOf(stops[i]) << " at " << b.x() << "," << b.y() << " after " << rowOf(stops[i - 1]) << " at "
                << a.x() << "," << a.y();
        }

        // Back: Shift+Tab from the name reaches the last field, then each one before it.
        for (std::size_t i = stops.size(); i-- > 0;) {
            QWidget* left = QApplication::focusWidget();
            if (left != name) QTest::keyClicks(left, "9");
            const std::string before = encodeProject(snapshotProject(*project));
            QTest::keyClick(left, Qt::Key_Tab, Qt::ShiftModifier);
            settleEvents();
            if (left != name) {
                EXPECT_FALSE(encodeProject(snapshotProject(*project)) == before) << rowOf(left) << " did not commit";
            }
            QWidget* want = stops[i];
            EXPECT_EQ(QApplication::focusWidget(), want)
                << "Shift+Tab should reach " << rowOf(want) << ", reached "
                << (QApplication::focusWidget() ? rowOf(QApplication::focusWidget()) : "nothing");
            EXPECT_TRUE(inView(want, inspector)) << rowOf(want) << " is not scrolled into view";
        }
        EXPECT_TRUE(name->hasFocus());
        window->close();
        settleEvents();
    }
}
