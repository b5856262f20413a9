// The node editor at display scales above 1: the wires (drawn into a picture of their
// own), the cards' frames and the spectrum views, after the playhead has moved a few
// times and the link's level with it, against the picture at scale 1.
#include "EditorFixture.h"
#include "ScreenScale.h"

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
