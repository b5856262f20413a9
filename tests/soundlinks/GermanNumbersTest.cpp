// In a German locale the node editor writes its numbers as its number fields do, with a
// decimal comma: a band card's slider values, a linked row's amount and the link bar's
// field, read from what the cards paint and the field shows.
#include "soundlinks/BandCard.h"
#include "soundlinks/LinkBar.h"
#include "soundlinks/TargetCard.h"
#include "soundlinks/rules/NodeRules.h"

#include "EditorFixture.h"
#include "PaintedText.h"
#include "editor/NumberField.h"

#include <QRegularExpression>

using namespace orvane;
using namespace orvane::nodes;

namespace {

// The user's locale German (as LANG=de_DE.UTF-8 makes it) while the editor is made.
struct GermanLocale {
    GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(before); }
    QLocale before;
};

class German : public GermanLocale, public nodes::test::Editor {
protected:
    German() {
        editBand(project, band, [](AudioBand& b) {
            b.gain = 1;
            b.floor = 0.35;
            b.attack = 0.15;
        });
        grain = link(project, band, LinkTarget::screen(LookParam::grain)).id;
        setLinkAmount(project, grain, 0.35);
        project.setSelectedLinkID(grain);
        settle();
    }
    QUuid grain;
};

} // namespace

TEST_F(German, TheCardsAndTheLinkBarShowADecimalComma) {
    const QStringList band = orvane::test::paintedTexts(*canvas().card(bandKey(this->band)));
    for (const char* text : {"1,0\u00D7", "0,35", "150 ms"})
        EXPECT_TRUE(band.contains(QString::fromUtf8(text))) << text << " in " << band.join(' ').toStdString();

    const QStringList screen = orvane::test::paintedTexts(*canvas().card(screenKey()));
    EXPECT_TRUE(screen.contains(QStringLiteral("+0,35"))) << screen.join(' ').toStdString();

    EXPECT_EQ(editor->linkBar()->amountField()->text(), "0,35");

    const QRegularExpression pointed(QStringLiteral("\\d\\.\\d"));
    EXPECT_TRUE(band.filter(pointed).isEmpty()) << band.filter(pointed).join(' ').toStdString();
    EXPECT_TRUE(screen.filter(pointed).isEmpty()) << screen.filter(pointed).join(' ').toStdString();
}
