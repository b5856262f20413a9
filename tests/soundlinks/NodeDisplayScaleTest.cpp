// The node editor at display scales above 1: the wires (drawn into a picture of their
// own), the cards' frames and the spectrum views, after the playhead has moved a few
// times and the link's level with it, against the picture at scale 1; and the link bar in
// its own strip under the view, clear of every card row.
#include "EditorFixture.h"
#include "ScreenScale.h"
#include "soundlinks/BandCard.h"
#include "soundlinks/LinkBar.h"
#include "editor/DoubleSlider.h"

#include <QScrollArea>

#include <string>

using namespace orvane;
using namespace orvane::nodes;
using namespace orvane::nodes::test;

namespace {

class NodeDisplayScale : public Editor {};

} // namespace

TEST_F(NodeDisplayScale, WiresCardsAndSpectraAreDrawnRightAtEveryScale) {
    project.setAudio(steadySound());
    const AudioLink wire = link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
    link(project, band, LinkTarget::screen(LookParam::glow));
    project.setSelectedLinkID(wire.id);
    settle();
    const double times[] = {2.0, 2.5, 3.3, 4.1, 6.0, 8.7};
    for (const double scale : {1.25, 2.0}) {
        const auto d = orvane::test::scaledAgainstScaleOne(
            editor.get(), scale, 5, [&](int i) { project.setTime(times[i]); }, [this] { settle(); });
        EXPECT_TRUE(orvane::test::samePictureAtScale(d))
            << "at scale " << scale << ": mean " << d.mean << ", worst block " << d.worst;
    }
}

// With a link shown, the bar lies in a strip of its own under the view at every scale,
// never over it: the band card's last rows (Rise and Fall) are brought into sight above
// the bar however short the editor is.
TEST_F(NodeDisplayScale, TheLinkBarLiesOverNoCardAtAnyScale) {
    const AudioLink wire = link(project, band, LinkTarget::layer(layer->id(), Param::rotation));
    project.setSelectedLinkID(wire.id);
    settle();
    auto* card = static_cast<BandCard*>(canvas().card(bandKey(band)));
    ASSERT_TRUE(card);
    for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
        for (const int height : {700, 250, 200}) {
            SCOPED_TRACE(std::to_string(scale) + ", " + std::to_string(height) + " high");
            ASSERT_TRUE(orvane::test::moveToScale(editor.get(), scale));
            editor->resize(1100, height);
            settle();
            QWidget* bar = editor->linkBar();
            ASSERT_TRUE(bar->isVisible());
            QWidget* view = editor->scrollArea()->viewport();
            const QRect shown(view->mapTo(editor.get(), QPoint(0, 0)), view->size());
            const QRect barPlace(bar->mapTo(editor.get(), QPoint(0, 0)), bar->size());
            EXPECT_FALSE(shown.intersects(barPlace));
            for (const std::size_t row : {std::size_t{2}, std::size_t{3}}) {
                QWidget* slider = card->slider(row);
                editor->scrollArea()->ensureWidgetVisible(slider, 0, 0);
                settle();
                const QRect at(slider->mapTo(editor.get(), QPoint(0, 0)), slider->size());
                EXPECT_TRUE(shown.contains(at)) << "row " << row << " at " << at.y() << "+" << at.height() << ", the view "
                                                << shown.y() << "+" << shown.height();
                EXPECT_FALSE(at.intersects(barPlace));
            }
        }
    }
}
