/*
 * Checks the node editor's rules without its widgets: the texts, colours, limits and menus of the
 * cards, and the edits they make to the project. Tests that need a project share a fixture with
 * one layer and one band, call a rule and compare its result or the model afterwards. Links and
 * bands are addressed by id, so some tests delete them first and check that late reads give a
 * fallback and late writes change nothing. The last test follows the keyboard's place on a card
 * through a rebuild.
 */
#include "soundlinks/rules/NodeRules.h"

#include "model/ProjectModel.h"
#include "sound/AudioLinks.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <clocale>
#include <limits>

using namespace orvane;
using namespace orvane::nodes;

namespace {

class Rules : public ::testing::Test {
protected:
    Rules() {
        layer = p.layers()[0];
        AudioBand b;
        // The ampersand has to come through unchanged in the texts below, although Qt menus read a
        // single one as a shortcut mark.
        b.name = "Kick & Snare";
        band = addBand(p, b).id;
    }
    LinkTarget rotation() const { return LinkTarget::layer(layer->id(), Param::rotation); }

    ProjectModel p;
    LayerPtr layer;
    QUuid band;
};

} // namespace

TEST(SignedAmount, TwoDecimalsBelowTenTheDigitsItHasFromTenAndAPlusForNonNegativesInTheLocaleOfTheFields) {
    struct Case {
        double amount;
        const char* c;
        const char* german;
    };
    // The size before rounding picks the format: 9.999 is below ten, so it keeps two decimals and
    // reads +10.00. From ten on there are at most two decimals without trailing zeros, so 359.999
    // becomes 360.00 and then +360. The sign also comes from the value before rounding, hence
    // -0.00 for -0.001, while negative zero counts as zero and gets a plus. A million has neither
    // exponent nor group separators, and NaN has no sign.
    const Case cases[] = {
        {0.5, "+0.50", "+0,50"},     {-0.25, "-0.25", "-0,25"},      {0, "+0.00", "+0,00"},
        {9.999, "+10.00", "+10,00"}, {12.3, "+12.3", "+12,3"},       {-40, "-40", "-40"},
        {-12.5, "-12.5", "-12,5"},   {13.5, "+13.5", "+13,5"},       {359.999, "+360", "+360"},
        {-12.25, "-12.25", "-12,25"},
        {10, "+10", "+10"},          {-10, "-10", "-10"},            {-9.5, "-9.50", "-9,50"},
        {-0.0, "+0.00", "+0,00"},    {-0.001, "-0.00", "-0,00"},     {1e6, "+1000000", "+1000000"},
        {0.35, "+0.35", "+0,35"},    {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
    };
    // The C library's locale of the process does not reach the text, only the one given
    // (where a German locale is installed, this would make printf write "0,50").
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string that the pointer refers to.
    const std::string saved = old ? old : "C";
    // Where this locale is not installed the call fails and changes nothing, and the checks still
    // run.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const QLocale german(QLocale::German, QLocale::Germany);
    for (const Case& c : cases) {
        EXPECT_EQ(signedAmount(c.amount, QLocale::c()), c.c) << c.amount;
        EXPECT_EQ(signedAmount(c.amount, german), c.german) << c.amount;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // loop uses EXPECT, which does not leave the test early, so a mismatch still gets here.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(Rules, LinkReachFollowsTheTarget) {
    EXPECT_EQ(linkReach(link(p, band, rotation())), 360);
    EXPECT_EQ(linkReach(link(p, band, LinkTarget::screen(LookParam::glow))), 3.0);
    EXPECT_EQ(linkReach(link(p, band, LinkTarget::screen(LookParam::grain))), 1.5);
    AudioLink odd;
    // An unknown parameter name falls back to a reach of 1.
    odd.param = "sparkle";
    EXPECT_EQ(linkReach(odd), 1);
}

TEST_F(Rules, LinkAmountIsReadAndWrittenByLinkId) {
    const AudioLink l = link(p, band, rotation());
    EXPECT_EQ(linkAmount(p, l.id), l.amount);
    // 500 lies beyond the rotation's reach of 360 and is stored as given: the reach does not limit
    // this write.
    EXPECT_TRUE(setLinkAmount(p, l.id, 500));
    EXPECT_EQ(p.links()[0].amount, 500);
    EXPECT_EQ(linkBandName(p, l), "Kick & Snare");
    unlink(p, l.id);
    // l is a copy, so its id can still be asked for after unlink. The read gives 0, and the write
    // returns false without bringing the link back.
    EXPECT_EQ(linkAmount(p, l.id), 0);
    EXPECT_FALSE(setLinkAmount(p, l.id, 3));
    EXPECT_TRUE(p.links().empty());
    removeBand(p, band);
    EXPECT_EQ(linkBandName(p, l), "Band");
}

TEST_F(Rules, BandColoursRepeatEveryEightBands) {
    std::vector<QUuid> ids{band};
    for (int i = 0; i < 9; ++i) ids.push_back(addBand(p, AudioBand{}).id);
    EXPECT_EQ(bandColorIndex(p, ids[0]), 0u);
    EXPECT_EQ(bandColorIndex(p, ids[7]), 7u);
    // There are ten bands, so index 8 starts the colours again at 0 and index 9 gets 1. An id that
    // no band has also gets 0.
    EXPECT_EQ(bandColorIndex(p, ids[8]), 0u);
    EXPECT_EQ(bandColorIndex(p, ids[9]), 1u);
    EXPECT_EQ(bandColorIndex(p, QUuid::createUuid()), 0u);
    EXPECT_EQ(bandColor(0), (RGBA{1, 90 / 255.0, 95 / 255.0, 1}));
    EXPECT_EQ(bandColor(2), (RGBA{79 / 255.0, 209 / 255.0, 197 / 255.0, 1}));
    // 15 is one full round of 8 and 7 more, so bandColor accepts an index past the end of its
    // colours.
    EXPECT_EQ(bandColor(15), (RGBA{251 / 255.0, 146 / 255.0, 60 / 255.0, 1}));
}

TEST_F(Rules, AddBandMenuListsThePresetsAndAddsFreshCopies) {
    const QStringList titles{
        "Kick  (40\u2013120 Hz)",        "Sub  (20\u201360 Hz)",          "Bass  (60\u2013250 Hz)",
        "Low mids  (250\u2013500 Hz)",   "Mids  (500\u20132000 Hz)",      "Snare and claps  (1500\u20135000 Hz)",
        "Highs  (2000\u20136000 Hz)",    "Air  (6000\u201316000 Hz)",     "Everything  (20\u201316000 Hz)",
    };
    const auto menu = addBandMenu();
    ASSERT_EQ(menu.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(menu[i].title, titles[static_cast<qsizetype>(i)]);
        // The entry carries the preset's index, the same number that addPresetBand takes.
        EXPECT_EQ(menu[i].preset, i);
    }
    AudioBand odd;
    odd.name = "Odd";
    odd.low = 12345.9;
    odd.high = 1e300;
    // Fractions are cut, not rounded, so 12345.9 gives 12345. 1e300 is held to the largest signed
    // 64-bit integer, as converting it directly would be undefined behaviour.
    EXPECT_EQ(bandPresetTitle(odd), "Odd  (12345\u20139223372036854775807 Hz)");

    const auto a = addPresetBand(p, 0), b = addPresetBand(p, 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->id, b->id);
    // A copy that kept the preset's id would clash with the next copy, and links and edits find
    // their band by id.
    EXPECT_NE(a->id, AudioBand::presets()[0].id);
    EXPECT_EQ(p.bands().size(), 3u);
    EXPECT_EQ(p.bands()[1].name, "Kick");
    EXPECT_EQ(p.bands()[2].name, "Kick");
    // The presets are numbered 0 to 8, so 9 gives an empty result and adds no band. The three
    // bands are the fixture's and the two copies.
    EXPECT_FALSE(addPresetBand(p, 9));
    EXPECT_EQ(p.bands().size(), 3u);
}

TEST_F(Rules, ToolbarHintAndTidyUp) {
    EXPECT_EQ(toolbarHint(true),
              "Drag from a band\u2019s \u25CF to a parameter. Click a wire to set how far it moves things.");
    EXPECT_EQ(toolbarHint(false), "Add a sound file to make things move with it.");

    QSignalSpy spy(&p, &ProjectModel::changed);
    tidyUp(p); // nothing stored: nothing changes
    EXPECT_EQ(spy.count(), 0);
    p.setNodePosition("sound", {400, 400});
    tidyUp(p);
    EXPECT_TRUE(p.nodePositions().empty());
}

TEST_F(Rules, ExpandControlTitles) {
    Target card;
    card.canExpand = true;
    // A collapsed card lists only linked rows, so an empty list means nothing is linked yet; a
    // single row turns the title into "Show all".
    EXPECT_EQ(expandControl(card).title, "Show parameters");
    EXPECT_EQ(expandControl(card).symbol, "chevron.down");
    card.rows.push_back({rotation(), "Rotation"});
    EXPECT_EQ(expandControl(card).title, "Show all");
    card.isExpanded = true;
    EXPECT_EQ(expandControl(card).title, "Show linked only");
    EXPECT_EQ(expandControl(card).symbol, "chevron.up");
}

TEST_F(Rules, RowsShowTheirFirstLinkAndOfferOneRemovalPerLink) {
    AudioBand second;
    second.name = "Hats";
    const QUuid hats = addBand(p, second).id;
    const AudioLink first = link(p, band, rotation(), 30);
    const AudioLink later = link(p, hats, rotation(), -5);

    // Built once both links exist. The selection may change afterwards without a new index, as the
    // highlight check below shows.
    LinkIndex index(p);
    RowState row = rowState(p, index, rotation());
    EXPECT_TRUE(row.linked);
    EXPECT_EQ(row.shownLink, first.id);
    EXPECT_EQ(row.amount, 30);
    EXPECT_FALSE(row.highlighted);
    p.setSelectedLinkID(later.id);
    // The selected link is not the one the row shows, yet the row lights up: the highlight looks
    // at all its links, the amount only at the first.
    EXPECT_TRUE(rowState(p, index, rotation()).highlighted);

    auto menu = rowMenu(p, index, rotation());
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].title, "Remove Kick & Snare Link");
    EXPECT_EQ(menu[0].link, first.id);
    EXPECT_EQ(menu[1].title, "Remove Hats Link");
    EXPECT_EQ(menu[1].link, later.id);

    // A link whose band is gone still lists, under the name "band".
    AudioLink orphan;
    // Built by hand and appended directly, because its band id belongs to no band in the project.
    orphan.id = QUuid::createUuid();
    orphan.band = QUuid::createUuid();
    orphan.layer = layer->id();
    orphan.param = "rotation";
    p.appendLink(orphan);
    // A new index made after the append, so that it covers the orphan link too.
    menu = rowMenu(p, LinkIndex(p), rotation());
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[2].title, "Remove band Link");

    const LinkTarget unlinked = LinkTarget::layer(layer->id(), Param::phase);
    EXPECT_FALSE(rowState(p, index, unlinked).linked);
    menu = rowMenu(p, index, unlinked);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].title, "Drag a band\u2019s \u25CF here to link it");
    // The hint is an entry without a link, which tells it apart from a removal.
    EXPECT_FALSE(menu[0].link);
}

TEST(BandCardRules, FrequenciesAreHeldToTheAudibleRange) {
    EXPECT_EQ(clampFrequency(5), 20);
    EXPECT_EQ(clampFrequency(30000), 20000);
    EXPECT_EQ(clampFrequency(440), 440);
    // NaN compares false with both limits, so a plain pair of comparisons could let it through; it
    // has to come out as 20.
    EXPECT_EQ(clampFrequency(std::numeric_limits<double>::quiet_NaN()), 20);
    EXPECT_EQ(clampFrequency(-std::numeric_limits<double>::infinity()), 20);
}

TEST(BandCardRules, SliderRowsShowAndWriteTheirFields) {
    const auto& sliders = bandSliders();
    ASSERT_EQ(sliders.size(), 4u);
    AudioBand b;
    b.gain = 1;
    b.floor = 0.3;
    // Attack and release are kept in seconds but shown and set in milliseconds, so 0.005 reads 5
    // ms.
    b.attack = 0.005;
    b.release = 0.01; // below the slider's 20 ms: shown as stored
    const QStringList labels{"Sensitivity", "Ignore below", "Rise", "Fall"};
    const QStringList texts{"1.0\u00D7", "0.30", "5 ms", "10 ms"};
    const QStringList german{"1,0\u00D7", "0,30", "5 ms", "10 ms"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(sliders[i].label, labels[static_cast<qsizetype>(i)]);
        EXPECT_EQ(bandSliderText(sliders[i], b, QLocale::c()), texts[static_cast<qsizetype>(i)]);
        EXPECT_EQ(bandSliderText(sliders[i], b, QLocale(QLocale::German, QLocale::Germany)),
                  german[static_cast<qsizetype>(i)]);
    }
    b.gain = 1.25; // a tie: printf rounds it to even
    b.floor = 0.35;
    // 1.25 is exact in binary and so a true tie; rounding half up would show 1,3 here.
    EXPECT_EQ(bandSliderText(sliders[0], b, QLocale(QLocale::German, QLocale::Germany)), "1,2\u00D7");
    EXPECT_EQ(bandSliderText(sliders[1], b, QLocale(QLocale::German, QLocale::Germany)), "0,35");
    EXPECT_EQ(sliders[2].range, (Range{1, 300}));
    applyBandSlider(sliders[2], b, 150);
    // The slider's 150 ms divided by 1000. Attack is compared with a small tolerance because of
    // that conversion, while gain is written as it is.
    EXPECT_DOUBLE_EQ(b.attack, 0.15);
    applyBandSlider(sliders[0], b, 2.5);
    EXPECT_EQ(b.gain, 2.5);
}

TEST_F(Rules, BandEditsGoToTheBandByIdAndAreDroppedOnceItIsGone) {
    EXPECT_TRUE(editBand(p, band, [](AudioBand& b) { b.name = "Low"; }));
    EXPECT_EQ(p.bands()[0].name, "Low");
    removeBand(p, band);
    // Set up after the removal, so that only a signal from the refused edit could be counted.
    QSignalSpy spy(&p, &ProjectModel::changed);
    EXPECT_FALSE(editBand(p, band, [](AudioBand& b) { b.name = "Ghost"; }));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(p.bands().empty());
}

// The keys stand on one item of a focused target card; when the card is rebuilt (expanded,
// collapsed, a link made or removed) they stay on the same parameter, or on the expand
// control, or on the item nearest where they stood.
TEST(TargetCardKeys, TheItemFollowsItsParameterWhenTheCardIsRebuilt) {
    const QUuid id = QUuid::createUuid();
    // The rows share one layer id and have empty labels, so an item can only be followed by its
    // target, not by its text.
    const auto row = [&id](Param p) { return TargetRow{LinkTarget::layer(id, p), QString()}; };
    Target collapsed;
    collapsed.canExpand = true;
    collapsed.rows = {row(Param::rotation)};
    Target expanded = collapsed;
    expanded.isExpanded = true;
    expanded.rows = {row(Param::phase), row(Param::freq), row(Param::scale), row(Param::rotation), row(Param::opacity)};
    Target unlinked; // collapsed, its only link removed
    unlinked.canExpand = true;
    Target screen;
    for (LookParam l : {LookParam::glow, LookParam::core, LookParam::grain})
        screen.rows.push_back({LinkTarget::screen(l), QString()});

    // Items are the rows from 0 on, then the expand control if the card has one: 1 + 1 here, 5 + 1
    // expanded, 0 + 1 unlinked, and 3 for the screen card, which has no control.
    EXPECT_EQ(cardItemCount(collapsed), 2u);
    EXPECT_EQ(cardItemCount(expanded), 6u);
    EXPECT_EQ(cardItemCount(unlinked), 1u);
    EXPECT_EQ(cardItemCount(screen), 3u);
    const Target none;
    EXPECT_EQ(cardItemCount(none), 0u);

    const struct {
        const char* name;
        const Target& before;
        std::size_t item;
        const Target& after;
        std::size_t want;
    } cases[] = {
        {"a row keeps its parameter when the card expands", collapsed, 0, expanded, 3},
        {"and when it collapses", expanded, 3, collapsed, 0},
        {"the expand control stays it when the card expands", collapsed, 1, expanded, 5},
        {"and when it collapses", expanded, 5, collapsed, 1},
        {"a row no longer listed: the nearest item", expanded, 4, collapsed, 1},
        {"a row that went before the one standing on it", expanded, 0, collapsed, 0},
        {"its only link removed: the expand control", collapsed, 0, unlinked, 0},
        {"the screen card's rows stay", screen, 2, screen, 2},
        {"a card without items", screen, 2, none, 0},
    };
    // Opacity, item 4 of the expanded card, is missing from the collapsed one, so 4 is held to the
    // last item, 1. Phase at 0 is missing too and stays at 0, now rotation. A card without items
    // also gives 0, so the result is an item only if cardItemCount is above 0.
    for (const auto& c : cases) EXPECT_EQ(cardItemAfter(c.before, c.item, c.after), c.want) << c.name;
}
