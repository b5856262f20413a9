/*
 * Builds a scrolling column of controls for the canvas size, the background and the screen look,
 * and keeps it in step with a ProjectModel. Edits go one way: a control's callback writes to the
 * project and leaves the other controls alone. The watch set up in the constructor then calls
 * refresh, which reads the project again and updates titles, fields, colours and enabled states.
 * As refresh uses widgets of both sections without null checks, both must be built before its
 * first call. Look edits copy the whole ScreenLook, change one field and hand the copy back.
 */
#include "editor/CanvasPanel.h"

#include "editor/CollapsibleSection.h"
#include "editor/rules/ColorConvert.h"
#include "editor/ColorWell.h"
#include "editor/WindowTabbing.h"
#include "editor/Icons.h"
#include "editor/LookRow.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/rules/PanelMenus.h"
#include "editor/rules/PanelRules.h"
#include "editor/PanelWidgets.h"
#include "editor/RowParts.h"
#include "editor/Theme.h"
#include "editor/Watch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The tint entries, in the order of the tint list.
constexpr const char* kTintTexts[] = {"Line colours", "Green (P1)", "Amber (P3)", "Blue (P7)", "White (P4)"};

// A negative spacing leaves the style's own spacing in place, as the background row does; the
// pixels row asks for 6.
QHBoxLayout* rowLayout(QWidget* row, int spacing = -1) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    if (spacing >= 0) layout->setSpacing(spacing);
    return layout;
}

} // namespace

CanvasPanel::CanvasPanel(ProjectModel& project, QWidget* parent) : QScrollArea(parent), project_(project) {
    QVBoxLayout* column = panelColumn(this);
    buildCanvasSection(column);
    buildLookSection(column);
    column->addStretch(1);

    // refresh reads no links itself; the field is listed so that the look rows, refreshed at its
    // end, are also brought up to date when links change.
    watch(this, project_,
          {ProjectModel::Field::canvasW, ProjectModel::Field::canvasH, ProjectModel::Field::background,
           ProjectModel::Field::look, ProjectModel::Field::links},
          [this] { refresh(); });
    refresh();
}

QString CanvasPanel::currentLookName() const { return panel::currentLookName(project_.look()); }

// Compares the exact text shown on each row and returns the first match, so changing a label
// changes what callers must ask for. The section headings are not in rows_, so "Glow" finds the
// row and not the heading above it.
LookRow* CanvasPanel::lookRow(const QString& label) const {
    for (LookRow* row : rows_)
        if (row->label()->text() == label) return row;
    return nullptr;
}

void CanvasPanel::buildCanvasSection(QLayout* page) {
    canvas_ = new CollapsibleSection(QStringLiteral("Canvas"), QStringLiteral("canvas"), true);
    page->addWidget(canvas_);
    QWidget* box = canvas_->content();

    size_ = new MenuButton([this] { return canvasSizeMenuItems(project_); }, box);
    canvas_->contentLayout()->addWidget(labelledRow(QStringLiteral("Size"), size_, box));

    auto* pixels = new QWidget(box);
    QHBoxLayout* row = rowLayout(pixels, 6);
    row->addWidget(fixedLabel(QStringLiteral("Pixels"), kPickerLabelWidth, pixels));
    // A typed side is rounded and handed to setCanvas, which keeps it even and in bounds.
    width_ = new NumberField([this] { return double(project_.canvasW()); },
                             [this](double v) { project_.setCanvas(panel::pixelFieldValue(v), project_.canvasH()); }, 62,
                             pixels);
    // Each field takes the other side from the project at the moment of the edit: at 1920 x 1080,
    // typing 1280 as the width asks for 1280 x 1080.
    height_ = new NumberField([this] { return double(project_.canvasH()); },
                              [this](double v) { project_.setCanvas(project_.canvasW(), panel::pixelFieldValue(v)); },
                              62, pixels);
    clickFocusOnly(width_);
    clickFocusOnly(height_);
    row->addWidget(width_);
    row->addWidget(secondaryLabel(QStringLiteral("\u00D7"), pixels));
    row->addWidget(height_);
    swap_ = new QToolButton(pixels);
    swap_->setAutoRaise(true);
    tabFocusOnly(swap_);
    swap_->setIcon(icons::icon(QStringLiteral("arrow.left.arrow.right")));
    swap_->setToolTip(QStringLiteral("Swap width and height (portrait / landscape)"));
    // Both sides go in one call. Set one at a time, 1920 x 1080 would first become 1080 x 1080 and
    // the old width would be lost.
    connect(swap_, &QToolButton::clicked, this, [this] { project_.setCanvas(project_.canvasH(), project_.canvasW()); });
    row->addWidget(swap_);
    row->addStretch(1);
    ratio_ = secondaryLabel(QString(), pixels);
    ratio_->setFont(theme::monoDigits(theme::TextStyle::body));
    row->addWidget(ratio_);
    pixels->setToolTip(QStringLiteral("The movie and pictures come out this size. Patterns keep their size when the "
                                      "shape changes; a wider canvas just adds room at the sides."));
    canvas_->contentLayout()->addWidget(pixels);

    auto* backgroundRow = new QWidget(box);
    QHBoxLayout* bg = rowLayout(backgroundRow);
    auto* label = new QLabel(QStringLiteral("Background"), backgroundRow);
    bg->addWidget(label);
    bg->addStretch(1);
    // The well edits the opacity too: a transparent background (for pictures) is kept and
    // can be changed, never dropped by picking a colour.
    background_ = new ColorWell(true, backgroundRow);
    background_->setToolTip(QStringLiteral("Choose the background colour"));
    connect(background_, &ColorWell::picked, this, [this](const QColor& c) { project_.setBackground(rgbaFromColor(c)); });
    // The outer lambda runs when the dialog opens and copies the background at that point. Picks
    // are written to the project while the dialog is still up, so a cancel can only go back
    // through this copy.
    bindColorVisits(background_, project_, [this]() -> ColorRestore {
        return [this, before = project_.background()] { project_.setBackground(before); };
    });
    bg->addWidget(background_);
    canvas_->contentLayout()->addWidget(backgroundRow);
}

// Binds one double of ScreenLook, named by a member pointer, to a row. With percent the row shows
// the stored value times 100 and divides on the way back: 0.25 shows as 25, and 40 is stored as
// 0.4. Range and step are in shown units, hence {0, 100} and 1 for the percent rows. The row also
// joins rows_, which is how refresh reaches it.
LookRow* CanvasPanel::addLookRow(QLayout* to, QWidget* parent, const QString& label, std::optional<LookParam> lp,
                                 double ScreenLook::*field, Range range, double step, const QString& unit,
                                 bool percent) {
    const double scale = percent ? 100.0 : 1.0;
    auto* row = new LookRow(
        project_, label, lp, [this, field, scale] { return project_.look().*field * scale; },
        [this, field, scale](double v) {
            // Starts from the project's present look, not one captured when the row was built, so
            // edits made since by other controls are kept.
            ScreenLook look = project_.look();
            look.*field = v / scale;
            project_.setLook(look);
        },
        range, step, unit, parent);
    to->addWidget(row);
    rows_.push_back(row);
    return row;
}

void CanvasPanel::buildLookSection(QLayout* page) {
    lookSection_ = new CollapsibleSection(QStringLiteral("Screen look"), QStringLiteral("look"), true);
    page->addWidget(lookSection_);
    QWidget* box = lookSection_->content();
    QVBoxLayout* layout = lookSection_->contentLayout();

    auto* header = new QWidget(box);
    QHBoxLayout* h = rowLayout(header);
    effects_ = new QCheckBox(QStringLiteral("Screen effects"), header);
    tabFocusOnly(effects_);
    effects_->setToolTip(QStringLiteral("Turn the whole look off and on to compare. Your settings are kept."));
    // Uses clicked, which setChecked does not emit, so refresh can set the box without writing the
    // look again.
    connect(effects_, &QCheckBox::clicked, this, [this](bool on) {
        ScreenLook look = project_.look();
        look.on = on;
        project_.setLook(look);
    });
    h->addWidget(effects_);
    h->addStretch(1);
    lookMenu_ = new MenuButton([this] { return lookPresetMenuItems(project_); }, header);
    h->addWidget(lookMenu_);
    layout->addWidget(header);

    // Rows inside this group are switched off together by disabling the group. The tint picker and
    // its amount are added to the section's layout instead, so refresh has to enable those
    // separately.
    lookRows_ = new QWidget(box);
    auto* rows = new QVBoxLayout(lookRows_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    const QString none;
    rows->addWidget(sectionLabel(QStringLiteral("Glow"), lookRows_));
    addLookRow(rows, lookRows_, QStringLiteral("Glow"), LookParam::glow, &ScreenLook::glow, {0, 2}, 0.05, none, false);
    addLookRow(rows, lookRows_, QStringLiteral("Spread"), std::nullopt, &ScreenLook::glowSize, {0, 1}, 0.05, none, false);
    addLookRow(rows, lookRows_, QStringLiteral("Hot core"), LookParam::core, &ScreenLook::core, {0, 1}, 0.05, none, false);
    rows->addWidget(sectionLabel(QStringLiteral("Phosphor fade"), lookRows_));
    LookRow* afterglow = addLookRow(rows, lookRows_, QStringLiteral("Afterglow"), std::nullopt, &ScreenLook::afterglow,
                                    {0, 6}, 0.1, QStringLiteral("s"), false);
    afterglow->setToolTip(QStringLiteral("Seconds for freshly drawn line to fade to half brightness. 0 keeps every "
                                         "line at full brightness."));
    fadesTo_ = addLookRow(rows, lookRows_, QStringLiteral("Fades to"), std::nullopt, &ScreenLook::fadeTo, {0, 100}, 1,
                          QStringLiteral("%"), true);
    fadesTo_->setToolTip(QStringLiteral("How bright old line work settles once it has faded."));
    rows->addWidget(sectionLabel(QStringLiteral("Screen"), lookRows_));
    addLookRow(rows, lookRows_, QStringLiteral("Grain"), LookParam::grain, &ScreenLook::grain, {0, 1}, 0.05, none, false);
    addLookRow(rows, lookRows_, QStringLiteral("Grain size"), std::nullopt, &ScreenLook::grainSize, {0.5, 6}, 0.1, none,
               false);
    addLookRow(rows, lookRows_, QStringLiteral("Scanlines"), std::nullopt, &ScreenLook::scanlines, {0, 1}, 0.05, none,
               false);
    addLookRow(rows, lookRows_, QStringLiteral("Vignette"), LookParam::vignette, &ScreenLook::vignette, {0, 1}, 0.05,
               none, false);
    LookRow* curve = addLookRow(rows, lookRows_, QStringLiteral("Curve"), LookParam::curve, &ScreenLook::curve, {0, 1},
                                0.05, none, false);
    curve->setToolTip(QStringLiteral("Curved glass: lines bow in towards the middle, like an old tube screen."));
    addLookRow(rows, lookRows_, QStringLiteral("Flicker"), LookParam::flicker, &ScreenLook::flicker, {0, 1}, 0.05, none,
               false);
    layout->addWidget(lookRows_);

    QStringList tints;
    for (const char* t : kTintTexts) tints << QString::fromUtf8(t);
    tint_ = popUpPicker(tints, box);
    // activated reports a choice by the user, not an index set from code, so refresh does not come
    // back through here. The index goes straight into the list of PhosphorTint cases: kTintTexts
    // must keep the same order and have no more entries than that list. A negative index is
    // dropped first, since as a size_t it would become huge.
    connect(tint_, &QComboBox::activated, this, [this](int i) {
        if (i < 0) return;
        ScreenLook look = project_.look();
        look.tint = allCases<PhosphorTint>()[std::size_t(i)];
        project_.setLook(look);
    });
    tintRow_ = labelledRow(QStringLiteral("Phosphor"), tint_, box);
    tintRow_->setToolTip(
        QStringLiteral("Lean every line towards one phosphor colour. Line colours keeps your own colours."));
    layout->addWidget(tintRow_);
    tintAmount_ = addLookRow(layout, box, QStringLiteral("Tint"), std::nullopt, &ScreenLook::tintAmount, {0, 100}, 1,
                             QStringLiteral("%"), true);

    auto* note = secondaryLabel(
        QStringLiteral("The look is part of every movie and picture you render. SVG files hold the lines only."), box);
    note->setFont(theme::font(theme::TextStyle::caption));
    note->setWordWrap(true);
    layout->addWidget(note);
}

// Copies project state into the widgets and must not write to the project, as it runs in answer to
// the project's own changes.
void CanvasPanel::refresh() {
    size_->setTitle(panel::canvasSizeTitle(project_.canvasW(), project_.canvasH()));
    width_->refresh();
    height_->refresh();
    ratio_->setText(panel::canvasRatioText(project_.canvasW(), project_.canvasH(), locale()));
    background_->setColor(colorFromRgba(project_.background()));

    const ScreenLook& look = project_.look();
    {
        // Keeps toggled quiet for whoever listens to the box through effectsToggle() while it
        // merely follows the project. The braces end the block before the rest of the refresh.
        const QSignalBlocker block(effects_);
        effects_->setChecked(look.on);
    }
    lookMenu_->setTitle(currentLookName());
    lookRows_->setEnabled(look.on);
    tintRow_->setEnabled(look.on);
    // The enum's number serves as the list index, the reverse of the lookup in the picker's
    // handler, so the PhosphorTint values must count up from 0 in list order.
    selectEntry(tint_, int(look.tint));
    // With no tint chosen the amount row is hidden, but its value stays in the look and shows
    // again when a tint is picked.
    tintAmount_->setVisible(look.tint != PhosphorTint::none);
    tintAmount_->setEnabled(look.on);
    // With an afterglow of 0 there is no fade to settle from. Qt keeps a child disabled while its
    // parent is, so this row is usable only when the look is on as well, whatever is set here.
    fadesTo_->setEnabled(look.afterglow != 0);
    for (LookRow* row : rows_) row->refresh();
}

// This body runs before the base class destroys the child widgets, so the controls are still alive
// while focus is released.
CanvasPanel::~CanvasPanel() { releaseFocusWithin(this); }

bool CanvasPanel::focusNextPrevChild(bool next) { return focusNextStop(this, next); }

} // namespace orvane
