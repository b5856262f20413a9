/*
 * Turns project data into the texts, colours, menu entries and row states the node editor shows,
 * and carries its edits back by id. Readers scan the project's lists for the first matching id and
 * fall back to a neutral value when it is gone. Writers copy the record, change the copy and hand
 * it to the project only if it differs, so a false result means the id was not found. Row
 * functions also take a link index, which must be built from the project's current links because
 * it holds positions in that list.
 */
#include "NodeRules.h"

#include "editor/rules/LocaleNumbers.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"
#include "sound/AudioLinks.h"

#include <algorithm>
#include <cmath>

namespace orvane::nodes {

// The colour follows the band's place, not its id: the tenth band has index 9 and gets colour 1,
// and removing an earlier band shifts the colours of those after it.
std::size_t bandColorIndex(const ProjectModel& project, const QUuid& band) {
    const auto& bands = project.bands();
    for (std::size_t i = 0; i < bands.size(); ++i)
        if (bands[i].id == band) return i % kBandColorCount;
    return 0;
}

RGBA bandColor(std::size_t index) {
    static constexpr unsigned kHex[kBandColorCount] = {0xFF5A5F, 0xFFD166, 0x4FD1C5, 0x8B6BFF,
                                                       0x5CC8FF, 0xF472B6, 0x34D399, 0xFB923C};
    // Each channel is one byte of the hex value divided by 255: FF5A5F gives 255, 90 and 95, so
    // about 1, 0.353 and 0.373.
    const unsigned hex = kHex[index % kBandColorCount];
    return {((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, 1};
}

QString signedAmount(double amount, const QLocale& locale) {
    // -0 would read "+-0.00": it is 0.
    const double a = positiveZero(amount);
    // From 10 on, the digits it has, as the link bar's field shows them: a whole number
    // would show -12.5 as "-12" (printf rounds halves to even).
    const bool small = std::isnan(a) || std::abs(a) < 10;
    const QString text = small ? formatDecimals(a, locale, 2) : formatNumber(a, locale);
    // NaN fails this comparison and so gets no plus sign; negative amounts bring their own minus.
    return a >= 0 ? locale.positiveSign() + text : text;
}

// The screen test comes before the parameter lookup because only a layer target has a parameter
// range. The whole span counts on each side of 0, so a range of 0 to 1 lets the amount run from -1
// to 1.
double linkReach(const AudioLink& link) {
    const auto target = link.target();
    if (!target) return 1;
    if (target->isScreen()) return target->look() == LookParam::glow ? 3.0 : 1.5;
    const Range r = paramRange(target->param());
    return r.hi - r.lo;
}

double linkAmount(const ProjectModel& project, const QUuid& link) {
    for (const AudioLink& l : project.links())
        if (l.id == link) return l.amount;
    return 0;
}

bool setLinkAmount(ProjectModel& project, const QUuid& link, double amount) {
    for (const AudioLink& l : project.links()) {
        if (l.id != link) continue;
        // An unchanged amount counts as success but skips the project update.
        if (l.amount == amount) return true;
        AudioLink changed = l;
        changed.amount = amount;
        // The loop ends right after the update, so the reference into the link list is not used
        // once the project may have changed it.
        project.updateLink(changed);
        return true;
    }
    return false;
}

QString linkBandName(const ProjectModel& project, const AudioLink& link) {
    const AudioBand* band = findBand(project, link.band);
    return band ? band->name : QStringLiteral("Band");
}

// --- Toolbar ----------------------------------------------------------------------------

QString bandPresetTitle(const AudioBand& preset) {
    return preset.name + QStringLiteral("  (") + QString::number(saturatingTrunc<long long>(preset.low)) +
           QStringLiteral("\u2013") + QString::number(saturatingTrunc<long long>(preset.high)) +
           QStringLiteral(" Hz)");
}

std::vector<PresetItem> addBandMenu() {
    std::vector<PresetItem> out;
    const auto& presets = AudioBand::presets();
    // The list index travels with the title, so the chosen item can be passed straight to
    // addPresetBand.
    for (std::size_t i = 0; i < presets.size(); ++i) out.push_back({bandPresetTitle(presets[i]), i});
    return out;
}

std::optional<AudioBand> addPresetBand(ProjectModel& project, std::size_t preset) {
    const auto& presets = AudioBand::presets();
    if (preset >= presets.size()) return std::nullopt;
    return addBand(project, presets[preset]);
}

QString toolbarHint(bool hasSound) {
    return hasSound ? QStringLiteral("Drag from a band\u2019s \u25CF to a parameter. Click a wire to set how far it "
                                     "moves things.")
                    : QStringLiteral("Add a sound file to make things move with it.");
}

// Dropping every stored position is enough, because storedPosition then returns each card's
// fallback place.
void tidyUp(ProjectModel& project) { project.setNodePositions({}); }

// --- Target rows ------------------------------------------------------------------------

ExpandControl expandControl(const Target& card) {
    // The expanded state is tested first, since an expanded card has rows too. A collapsed card
    // with rows lists its linked ones; without rows there is nothing yet to show "all" of.
    if (card.isExpanded) return {QStringLiteral("Show linked only"), QStringLiteral("chevron.up")};
    if (!card.rows.empty()) return {QStringLiteral("Show all"), QStringLiteral("chevron.down")};
    return {QStringLiteral("Show parameters"), QStringLiteral("chevron.down")};
}

RowState rowState(const ProjectModel& project, const LinkIndex& links, const LinkTarget& target) {
    RowState out;
    const auto& indices = links.linksTo(target);
    const auto& all = project.links();
    // Indices are in project order, so the last is the largest and checking it covers them all.
    // This catches an index past the end, not a list reordered at the same length.
    if (indices.empty() || indices.back() >= all.size()) return out; // no links, or an index of another list
    out.linked = true;
    out.shownLink = all[indices.front()].id;
    out.amount = all[indices.front()].amount;
    const auto& selected = project.selectedLinkID();
    // Any link of the row can highlight it, not just the shown one: with links of 0.5 and 2 and
    // the second selected, the row is highlighted but still shows 0.5.
    if (selected)
        for (std::size_t i : indices)
            if (all[i].id == *selected) out.highlighted = true;
    return out;
}

std::vector<RowMenuItem> rowMenu(const ProjectModel& project, const LinkIndex& links, const LinkTarget& target) {
    std::vector<RowMenuItem> out;
    const auto& all = project.links();
    for (std::size_t i : links.linksTo(target)) {
        // Later indices are larger still, so the loop can stop here. If nothing was added before
        // that, the row gets the hint.
        if (i >= all.size()) break; // an index of another list
        const AudioBand* band = findBand(project, all[i].band);
        const QString name = band ? boundedStart(band->name) : QStringLiteral("band");
        out.push_back({QStringLiteral("Remove ") + name + QStringLiteral(" Link"), all[i].id});
    }
    if (out.empty()) out.push_back({QStringLiteral("Drag a band\u2019s \u25CF here to link it"), std::nullopt});
    return out;
}

// --- Target cards by keys --------------------------------------------------------------

std::size_t cardItemCount(const Target& card) { return card.rows.size() + (card.canExpand ? 1 : 0); }

// Rows are matched by target because expanding or collapsing changes their positions.
std::size_t cardItemAfter(const Target& before, std::size_t item, const Target& after) {
    const std::size_t count = cardItemCount(after);
    if (count == 0) return 0;
    if (item < before.rows.size()) {
        for (std::size_t i = 0; i < after.rows.size(); ++i)
            if (after.rows[i].target == before.rows[item].target) return i;
    } else if (before.canExpand && item == before.rows.size() && after.canExpand) {
        // The expand control sits after the last row, so its number moves with the row count: item
        // 3 on a card of 3 rows becomes item 8 once 8 rows are listed.
        return after.rows.size();
    }
    // A row that vanished keeps its number, capped at the last item: item 2 on a card left with
    // one row and an expand control becomes 1.
    return std::min(item, count - 1);
}

// --- Band cards -------------------------------------------------------------------------

double clampFrequency(double hz) { return clampTo(hz, 20, 20000); }

const std::vector<BandSlider>& bandSliders() {
    // Built once, so the returned reference stays valid. Ranges are in shown units while the
    // fields hold stored ones: a Rise of 1 to 300 ms is an attack of 0.001 to 0.3.
    static const std::vector<BandSlider> sliders{
        {QStringLiteral("Sensitivity"), {0.2, 4}, &AudioBand::gain, 1, 1, QStringLiteral("\u00D7")},
        {QStringLiteral("Ignore below"), {0, 0.9}, &AudioBand::floor, 1, 2, QString()},
        {QStringLiteral("Rise"), {1, 300}, &AudioBand::attack, 1000, 0, QStringLiteral(" ms")},
        {QStringLiteral("Fall"), {20, 2000}, &AudioBand::release, 1000, 0, QStringLiteral(" ms")},
    };
    return sliders;
}

QString bandSliderText(const BandSlider& slider, const AudioBand& band, const QLocale& locale) {
    // The member pointer picks the field, so one function serves every row: an attack of 0.15
    // times 1000 reads "150 ms".
    return formatDecimals(band.*slider.field * slider.scale, locale, slider.decimals) + slider.suffix;
}

void applyBandSlider(const BandSlider& slider, AudioBand& band, double shown) {
    // The inverse of the scaling in bandSliderText, 150 / 1000 = 0.15. The value is not held to
    // the slider's range here.
    band.*slider.field = shown / slider.scale;
}

bool editBand(ProjectModel& project, const QUuid& band, const std::function<void(AudioBand&)>& edit) {
    const AudioBand* current = findBand(project, band);
    if (!current) return false;
    AudioBand changed = *current;
    // The edit works on a copy, and the stored band is read again afterwards for the comparison,
    // so the callback must not itself change the project's band list.
    edit(changed);
    if (changed == *current) return true;
    project.updateBand(changed);
    return true;
}

} // namespace orvane::nodes
