// The wheel over the node editor's cards and over the link bar: it scrolls the canvas and
// leaves the project alone, until a click has focused a control; then the wheel edits it.
#include "soundlinks/BandCard.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/rules/NodeRules.h"

#include "EditorFixture.h"
#include "TestApp.h"
#include "UiEvents.h"
#include "document/Snapshot.h"
#include "editor/DoubleSlider.h"
#include "editor/NumberField.h"

#include <QScrollArea>
#include <QScrollBar>

#include <functional>

using namespace orvane;
using namespace orvane::nodes;
using orvane::nodes::test::Editor;

namespace {

class NodeWheel : public Editor {
protected:
    void SetUp() override {
        // Four bands make a column taller than the canvas; a link puts the bar up.
        for (int i = 0; i < 3; ++i) addBand(project, AudioBand::presets()[1]);
        editBand(project, band, [](AudioBand& b) { b.gain = 1.5; });
        const AudioLink l = link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
        project.setSelectedLinkID(l.id);
        editor->resize(900, 420);
        settle();
        ASSERT_TRUE(editor->linkBar()->isVisible());
    }
    BandCard* bandCard() const { return static_cast<BandCard*>(canvas().card(bandKey(band))); }
    QScrollBar* bar() const { return editor->scrollArea()->verticalScrollBar(); }

    // A stray wheel over `control` scrolls the canvas and changes nothing; after a click
    // on it, a wheel over it edits (when `edits`).
    void check(const char* name, QWidget* control, bool edits) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(control && control->isVisible());
        bar()->setValue(0);
        settle();
        ASSERT_GT(bar()->maximum(), 0);
        const std::string before = encodeProject(snapshotProject(project));
        orvane::test::wheelAt(editor.get(), orvane::test::centreIn(editor.get(), control), -1);
        settle();
        EXPECT_TRUE(encodeProject(snapshotProject(project)) == before) << "a stray wheel edited the project";
        EXPECT_GT(bar()->value(), 0) << "the canvas did not scroll";
        if (!edits) return;
        bar()->setValue(0);
        settle();
        QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        settle();
        ASSERT_TRUE(control->hasFocus());
        const std::string clicked = encodeProject(snapshotProject(project));
        orvane::test::wheelAt(editor.get(), orvane::test::centreIn(editor.get(), control), -1);
        settle();
        EXPECT_FALSE(encodeProject(snapshotProject(project)) == clicked) << "the focused control takes the wheel";
        EXPECT_EQ(bar()->value(), 0);
        control->clearFocus();
    }
};

} // namespace

TEST_F(NodeWheel, AWheelScrollsTheCanvasAndEditsOnlyAClickedControl) {
    check("band card Sensitivity slider", bandCard()->slider(0), true);
    check("band card low field", bandCard()->lowField(), false);
    check("link bar slider", editor->linkBar()->amountSlider(), true);
    check("link bar amount field", editor->linkBar()->amountField(), false);
}
