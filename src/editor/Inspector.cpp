/*
 * Builds a scrolling panel of controls for one layer and keeps them in step with the model. The
 * constructor makes the sections from top to bottom, then sets up watches whose callback is
 * refresh(), and fills the controls once. Edits travel the other way: a control's handler looks
 * the layer up by its id and calls a setter, and the watch brings the change back through
 * refresh(). Since the layer can vanish while the panel is open, handlers check for null before
 * they write. Sections and parameter rows are also recorded by section id, which refresh() and the
 * lookup functions depend on.
 */
#include "editor/Inspector.h"

#include "document/FilePanels.h"
#include "document/GuideImport.h"
#include "editor/CollapsibleSection.h"
#include "editor/ColorRow.h"
#include "editor/Icons.h"
#include "editor/MenuButton.h"
#include "editor/rules/PanelMenus.h"
#include "editor/rules/PanelRules.h"
#include "editor/PanelWidgets.h"
#include "editor/RowParts.h"
#include "editor/ParamRow.h"
#include "editor/SegmentedControl.h"
#include "editor/Theme.h"
#include "editor/TimeRow.h"
#include "editor/Typing.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/Presets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The pop-up of "Easing": the eases on offer without hold, in order.
constexpr Ease kClipEases[] = {Ease::linear, Ease::easeIn, Ease::easeOut, Ease::easeInOut};

// Gives -1 for a value outside the list. With kClipEases, easeInOut gives 3, while an ease that is
// not on offer gives -1, which refresh() passes on to selectEntry().
template <class E, std::size_t N>
int indexOf(const E (&list)[N], E v) {
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == v) return int(i);
    return -1;
}

// The texts follow the order of allCases<E>(), and the handlers turn a chosen index back into a
// value through that same list. refresh() selects by int(value), so the enum's values must count
// up from 0 in that order too.
template <class E>
QStringList caseTexts() {
    QStringList out;
    for (E e : allCases<E>()) out << capitalised(toString(e));
    return out;
}

QCheckBox* toggle(const QString& text, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    tabFocusOnly(box);
    return box;
}

// The handlers are connected to clicked, which setChecked() does not emit; the blocker silences
// toggled as well, so showing a value cannot look like an edit.
void setChecked(QCheckBox* box, bool on) {
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

Inspector::Inspector(ProjectModel& project, QUuid layerId, FilePanels& panels, QWidget* parent)
    : QScrollArea(parent), project_(project), layerId_(layerId), panels_(panels) {
    // The sections appear in the order of the calls below.
    QVBoxLayout* column = panelColumn(this);
    buildLayerSection(column);
    buildTimingSection(column);
    CollapsibleSection* transform = addSection(column, QStringLiteral("Transform"), QStringLiteral("transform"), true);
    for (Param p : kTransformParams) addParamRow(transform, p);
    buildGuideSection(column);
    buildOffsetSections(column);
    buildLineSections(column);
    column->addStretch(1);

    // The list names the layer fields that refresh() reads. A control newly shown by refresh()
    // needs its field added here, or it would go on showing the old value after a change made
    // elsewhere. Parameter and colour rows are not filled by refresh(); they get the project and
    // the layer id to work with themselves.
    watch_ = new LayerWatch(
        this, project_, layerId_,
        {LayerModel::Field::name, LayerModel::Field::mode, LayerModel::Field::stampShape, LayerModel::Field::guideType,
         LayerModel::Field::spin, LayerModel::Field::followTangent, LayerModel::Field::decayType,
         LayerModel::Field::pathPoints, LayerModel::Field::pathClosed, LayerModel::Field::pathSmooth,
         LayerModel::Field::colorMode, LayerModel::Field::penHead, LayerModel::Field::comet,
         LayerModel::Field::clipStart, LayerModel::Field::clipEnd, LayerModel::Field::clipEase,
         LayerModel::Field::dissolve, LayerModel::Field::outStart, LayerModel::Field::outEnd},
        [this] { refresh(); });
    // Path editing is a state of the project, not of the layer, so it needs its own watch. In
    // refresh() it decides the text of the drawing button.
    watch(this, project_, {ProjectModel::Field::pathEditing}, [this] { refresh(); });
    // Comes last because refresh() uses the controls and sections without checking that they
    // exist.
    refresh();
}

// Looks the layer up again on each call instead of keeping a pointer, as undoing or deleting could
// leave a kept one dangling. The result can be null, so callers test it.
LayerModel* Inspector::layer() const { return project_.layer(layerId_); }

// Shows the name last passed to applyPreset(). It is not read from the layer, so a panel opened
// afresh on the same layer shows the prompt again.
QString Inspector::presetTitle() const {
    return presetName_.isEmpty() ? QStringLiteral("Pick a look\u2026") : presetName_;
}

// Returns null for an unknown id. refresh() uses the result unchecked for "pen", "stamp" and
// "resolution", so those ids must stay the same here and where the sections are built.
CollapsibleSection* Inspector::section(const QString& id) const {
    const auto it = sections_.find(id);
    return it == sections_.end() ? nullptr : it->second;
}

// The parameter alone is not enough to find a row: R0, freq and phase each have one row in "pen"
// and another in "stamp". Null when the section has no such row.
ParamRow* Inspector::paramRow(const QString& sectionId, Param p) const {
    for (const auto& [id, row] : rows_)
        if (id == sectionId && row->param() == p) return row;
    return nullptr;
}

// Colour rows are not in rows_, so paramRow() does not find them. Parameters other than the two
// colours give null.
ColorRow* Inspector::colorRow(Param p) const { return p == Param::colorA ? colorA_ : p == Param::colorB ? colorB_ : nullptr; }

// The section is made without a parent and gets one through the layout, which puts it under the
// panel's content. Ids must be unique: a second section with the same id would take over the entry
// in sections_, and section() could no longer reach the first.
CollapsibleSection* Inspector::addSection(QLayout* page, const QString& title, const QString& id, bool open) {
    auto* s = new CollapsibleSection(title, id, open);
    page->addWidget(s);
    sections_[id] = s;
    return s;
}

// Records the row under its section's id for paramRow(). The row is owned by the section's content
// widget; rows_ holds a plain pointer.
ParamRow* Inspector::addParamRow(CollapsibleSection* s, Param p) {
    auto* row = new ParamRow(project_, layerId_, p, s->content());
    s->contentLayout()->addWidget(row);
    rows_.emplace_back(s->id(), row);
    return row;
}

void Inspector::buildLayerSection(QLayout* page) {
    CollapsibleSection* s = addSection(page, QStringLiteral("Layer"), QStringLiteral("layer"), true);
    QWidget* box = s->content();

    name_ = new QLineEdit(box);
    name_->setPlaceholderText(QStringLiteral("Name"));
    clickFocusOnly(name_);
    // textEdited comes from the user's typing and not from setText(), so a name shown by the
    // program is not written back to the layer. Each keystroke reaches the model at once.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (LayerModel* l = layer()) l->setName(text);
    });
    restOnReturn(name_);
    // Because typing has already changed the layer, undoing it takes both functions: one to read
    // the name and one to write the earlier name back.
    escapeRestores(
        name_, [this] { return layer() ? layer()->name() : QString(); },
        [this](const QString& text) {
            if (LayerModel* l = layer()) l->setName(text);
        });
    s->contentLayout()->addWidget(labelledRow(QStringLiteral("Name"), name_, box));

    auto* presets = new QWidget(box);
    auto* presetRow = new QHBoxLayout(presets);
    presetRow->setContentsMargins(0, 0, 0, 0);
    preset_ = new MenuButton(
        [this] { return presetMenuItems(project_, layerId_, [this](const QString& name) { applyPreset(name); }); },
        presets);
    preset_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    presetRow->addWidget(preset_, 1);
    random_ = new QPushButton(icons::icon(QStringLiteral("dice")), QStringLiteral("Random"), presets);
    random_->setToolTip(QStringLiteral("Give this layer a new look at random"));
    tabFocusOnly(random_);
    connect(random_, &QPushButton::clicked, this, [this] {
        LayerModel* l = layer();
        if (!l) return;
        // The order counts: the old look's animation is removed first, then the random values are
        // set, and the button's title changes last.
        l->clearLookAnimation();
        Presets::random(*l);
        applyPreset(QStringLiteral("Random"));
    });
    presetRow->addWidget(random_);
    s->contentLayout()->addWidget(presets);

    draws_ = new SegmentedControl({QStringLiteral("Pen line"), QStringLiteral("Stamp a shape")}, box);
    // Segment 0 is the pen and the other one is the stamp; refresh() selects them by the same
    // rule.
    connect(draws_, &SegmentedControl::activated, this, [this](int i) {
        if (LayerModel* l = layer()) l->setMode(i == 0 ? LayerMode::pen : LayerMode::stamp);
    });
    s->contentLayout()->addWidget(labelledRow(QStringLiteral("Draws"), draws_, box));
}

// Changes the remembered name and the button's title, and nothing in the layer. Whoever calls it
// has to change the look separately, as the Random button does.
void Inspector::applyPreset(const QString& name) {
    presetName_ = name;
    preset_->setTitle(presetTitle());
}

void Inspector::buildTimingSection(QLayout* page) {
    CollapsibleSection* s = addSection(page, QStringLiteral("Timing"), QStringLiteral("timing"), true);
    QWidget* box = s->content();
    // Makes a getter for a TimeRow out of a member function, such as &LayerModel::clipStart. The
    // inner function outlives this call, so it copies get and finds the layer afresh each time;
    // with the layer gone it reads 0.
    const auto read = [this](double (LayerModel::*get)() const) {
        return [this, get] {
            const LayerModel* l = layer();
            return l ? (l->*get)() : 0.0;
        };
    };
    // Each pair keeps its gap: a start is pulled below its end, an end pushed above its start.
    drawStart_ = new TimeRow(QStringLiteral("Draw start"), read(&LayerModel::clipStart), [this](double v) {
        if (LayerModel* l = layer()) l->setClipStart(panel::clampedStart(v, l->clipEnd()));
    }, box);
    drawEnd_ = new TimeRow(QStringLiteral("Draw end"), read(&LayerModel::clipEnd), [this](double v) {
        if (LayerModel* l = layer()) l->setClipEnd(panel::clampedEnd(v, l->clipStart()));
    }, box);
    s->contentLayout()->addWidget(drawStart_);
    s->contentLayout()->addWidget(drawEnd_);

    // The texts must stay in the order of kClipEases, since the chosen index goes straight into
    // that array: 2, "Ease Out", gives Ease::easeOut.
    easing_ = popUpPicker({QStringLiteral("Linear"), QStringLiteral("Ease In"), QStringLiteral("Ease Out"),
                           QStringLiteral("Ease In-Out")},
                          box);
    // activated is sent for a choice by the user and not when the program changes the selection,
    // so refresh() does not write the value back.
    connect(easing_, &QComboBox::activated, this, [this](int i) {
        LayerModel* l = layer();
        if (l && i >= 0 && i < int(std::size(kClipEases))) l->setClipEase(kClipEases[i]);
    });
    s->contentLayout()->addWidget(labelledRow(QStringLiteral("Easing"), easing_, box));

    dissolve_ = toggle(QStringLiteral("Dissolve (draw off again)"), box);
    connect(dissolve_, &QCheckBox::clicked, this, [this](bool on) {
        if (LayerModel* l = layer()) l->setDissolve(on);
    });
    s->contentLayout()->addWidget(dissolve_);

    offStart_ = new TimeRow(QStringLiteral("Off start"), read(&LayerModel::outStart), [this](double v) {
        if (LayerModel* l = layer()) l->setOutStart(panel::clampedStart(v, l->outEnd()));
    }, box);
    offEnd_ = new TimeRow(QStringLiteral("Off end"), read(&LayerModel::outEnd), [this](double v) {
        if (LayerModel* l = layer()) l->setOutEnd(panel::clampedEnd(v, l->outStart()));
    }, box);
    s->contentLayout()->addWidget(offStart_);
    s->contentLayout()->addWidget(offEnd_);
}

void Inspector::buildGuideSection(QLayout* page) {
    CollapsibleSection* s = addSection(page, QStringLiteral("Guide"), QStringLiteral("guide"), true);
    QWidget* box = s->content();
    // These texts are written by hand, so their order has to match allCases<GuideType>(), which
    // the handler indexes, and the enum's own numbering, which refresh() uses to select the entry.
    guideType_ = popUpPicker({QStringLiteral("Circle"), QStringLiteral("Polygon"), QStringLiteral("Custom path")}, box);
    connect(guideType_, &QComboBox::activated, this, [this](int i) {
        LayerModel* l = layer();
        if (l && i >= 0) l->setGuideType(allCases<GuideType>()[std::size_t(i)]);
    });
    s->contentLayout()->addWidget(labelledRow(QStringLiteral("Type"), guideType_, box));
    addParamRow(s, Param::guideRadius);
    // Kept in a member because refresh() shows it for polygons only. The radius row above stays
    // visible for every guide type and needs no member.
    guideSides_ = addParamRow(s, Param::guideSides);

    pathButtons_ = new QWidget(box);
    auto* buttons = new QHBoxLayout(pathButtons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    import_ = new QPushButton(QStringLiteral("Import SVG\u2026"), pathButtons_);
    tabFocusOnly(import_);
    connect(import_, &QPushButton::clicked, this, &Inspector::importSVG);
    drawPath_ = new QPushButton(pathButtons_);
    tabFocusOnly(drawPath_);
    markFocusRole(drawPath_, focusRoles::pathDrawing);
    // Only flips the project's state. The button's text follows when the watch on pathEditing
    // calls refresh().
    connect(drawPath_, &QPushButton::clicked, this, [this] { project_.setPathEditing(!project_.pathEditing()); });
    buttons->addWidget(import_);
    buttons->addWidget(drawPath_);
    s->contentLayout()->addWidget(pathButtons_);

    // Both this row and the buttons above are containers, so refresh() can hide everything that
    // concerns custom paths with two calls.
    pathOptions_ = new QWidget(box);
    auto* options = new QHBoxLayout(pathOptions_);
    options->setContentsMargins(0, 0, 0, 0);
    closed_ = toggle(QStringLiteral("Closed"), pathOptions_);
    connect(closed_, &QCheckBox::clicked, this, [this](bool on) {
        if (LayerModel* l = layer()) l->setPathClosed(on);
    });
    smooth_ = toggle(QStringLiteral("Smooth"), pathOptions_);
    connect(smooth_, &QCheckBox::clicked, this, [this](bool on) {
        if (LayerModel* l = layer()) l->setPathSmooth(on);
    });
    points_ = secondaryLabel(QString(), pathOptions_);
    points_->setFont(theme::font(theme::TextStyle::caption));
    options->addWidget(closed_);
    options->addWidget(smooth_);
    options->addStretch(1);
    options->addWidget(points_);
    s->contentLayout()->addWidget(pathOptions_);
}

// Runs once for the pen section and once for the stamp section, as a widget can stand in only one
// place. Both pairs edit the same two layer fields, whatever the mode, and are stored by mode so
// that refresh() can update them together.
void Inspector::addSpinRows(CollapsibleSection* s, LayerMode m) {
    QWidget* box = s->content();
    auto* spin = new SegmentedControl({QStringLiteral("CW"), QStringLiteral("CCW")}, box);
    connect(spin, &SegmentedControl::activated, this, [this](int i) {
        // Spin is a signed number in the model: 1 for the CW segment and -1 for CCW.
        if (LayerModel* l = layer()) l->setSpin(i == 0 ? 1.0 : -1.0);
    });
    s->contentLayout()->addWidget(labelledRow(QStringLiteral("Spin"), spin, box));
    auto* follow = toggle(QStringLiteral("Follow tangent"), box);
    connect(follow, &QCheckBox::clicked, this, [this](bool on) {
        if (LayerModel* l = layer()) l->setFollowTangent(on);
    });
    s->contentLayout()->addWidget(follow);
    spin_[index(m)] = spin;
    follow_[index(m)] = follow;
}

// The pen and stamp sections are both built at the start, and refresh() shows the one that fits
// the layer's mode. Switching modes therefore creates and destroys no widgets.
void Inspector::buildOffsetSections(QLayout* page) {
    CollapsibleSection* pen = addSection(page, QStringLiteral("Pen offset"), QStringLiteral("pen"), true);
    for (Param p : {Param::R0, Param::freq, Param::phase}) addParamRow(pen, p);
    addSpinRows(pen, LayerMode::pen);

    CollapsibleSection* stamp = addSection(page, QStringLiteral("Stamp"), QStringLiteral("stamp"), true);
    shape_ = new SegmentedControl(caseTexts<StampShape>(), stamp->content());
    connect(shape_, &SegmentedControl::activated, this, [this](int i) {
        LayerModel* l = layer();
        if (l && i >= 0) l->setStampShape(allCases<StampShape>()[std::size_t(i)]);
    });
    stamp->contentLayout()->addWidget(labelledRow(QStringLiteral("Shape"), shape_, stamp->content()));
    addParamRow(stamp, Param::stampCount);
    addParamRow(stamp, Param::R0);
    // Kept so that refresh() can hide the number of sides while the shape is an ellipse.
    stampSides_ = addParamRow(stamp, Param::stampSides);
    for (Param p : {Param::stampAspect, Param::freq, Param::phase}) addParamRow(stamp, p);
    addSpinRows(stamp, LayerMode::stamp);

    CollapsibleSection* decay = addSection(page, QStringLiteral("Decay & oscillation"), QStringLiteral("decay"), false);
    decay_ = popUpPicker(caseTexts<DecayType>(), decay->content());
    connect(decay_, &QComboBox::activated, this, [this](int i) {
        LayerModel* l = layer();
        if (l && i >= 0) l->setDecayType(allCases<DecayType>()[std::size_t(i)]);
    });
    decay->contentLayout()->addWidget(labelledRow(QStringLiteral("Decay"), decay_, decay->content()));
    for (Param p : {Param::decay, Param::radiusDepth, Param::radiusFreq}) addParamRow(decay, p);
}

void Inspector::buildLineSections(QLayout* page) {
    CollapsibleSection* line = addSection(page, QStringLiteral("Line"), QStringLiteral("line"), true);
    colorMode_ = popUpPicker(caseTexts<ColorMode>(), line->content());
    connect(colorMode_, &QComboBox::activated, this, [this](int i) {
        LayerModel* l = layer();
        if (l && i >= 0) l->setColorMode(allCases<ColorMode>()[std::size_t(i)]);
    });
    line->contentLayout()->addWidget(labelledRow(QStringLiteral("Color"), colorMode_, line->content()));
    // Both colour rows always exist; refresh() shows neither, the first or both, depending on the
    // colour mode.
    colorA_ = new ColorRow(project_, layerId_, Param::colorA, line->content());
    colorB_ = new ColorRow(project_, layerId_, Param::colorB, line->content());
    line->contentLayout()->addWidget(colorA_);
    line->contentLayout()->addWidget(colorB_);
    addParamRow(line, Param::strokeWidth);

    CollapsibleSection* resolution = addSection(page, QStringLiteral("Resolution"), QStringLiteral("resolution"), false);
    addParamRow(resolution, Param::loops);
    // Kept because refresh() shows this row only for a pen layer. The loops row above serves both
    // modes, under a section title that changes with the mode.
    samples_ = addParamRow(resolution, Param::samplesPerLoop);

    CollapsibleSection* head = addSection(page, QStringLiteral("Pen-head & comet"), QStringLiteral("head"), false);
    penHead_ = toggle(QStringLiteral("Pen-head"), head->content());
    connect(penHead_, &QCheckBox::clicked, this, [this](bool on) {
        if (LayerModel* l = layer()) l->setPenHead(on);
    });
    head->contentLayout()->addWidget(penHead_);
    addParamRow(head, Param::penSize);
    comet_ = toggle(QStringLiteral("Comet trail"), head->content());
    connect(comet_, &QCheckBox::clicked, this, [this](bool on) {
        if (LayerModel* l = layer()) l->setComet(on);
    });
    head->contentLayout()->addWidget(comet_);
    addParamRow(head, Param::cometLen);
}

void Inspector::importSVG() {
    // No path means that no file was chosen, and the layer and any earlier error are left as they
    // are.
    const std::optional<QString> path = panels_.chooseGuideSVGPath(project_);
    if (!path) return;
    // The panel ran modally: look the layer up now, it may have been replaced meanwhile.
    LayerModel* l = layer();
    if (!l) return;
    // The user chose this file: a file that gives no guide says why.
    if (QString reason; !importGuide(*l, *path, &reason)) project_.setExportError(guideNotImportedText(*path, reason), ErrorSubject::importingSVG);
}

// Copies the model's state into the controls and sets which rows are visible. It can run at any
// time after construction, since it takes everything from the model and keeps nothing between
// calls.
void Inspector::refresh() {
    // Falls back to a direct lookup as long as there is no watch.
    const LayerModel* l = watch_ ? watch_->layer() : layer();
    // Without a layer the whole content is disabled, and the controls keep the last values they
    // showed. The two texts set next do not depend on the layer, so they are updated before the
    // early return.
    widget()->setEnabled(l != nullptr);
    preset_->setTitle(presetTitle());
    drawPath_->setText(project_.pathEditing() ? QStringLiteral("Finish drawing") : QStringLiteral("Draw on canvas"));
    if (!l) return;

    showName(name_, l->name());
    const bool pen = l->mode() == LayerMode::pen;
    draws_->setCurrent(pen ? 0 : 1);

    for (TimeRow* row : {drawStart_, drawEnd_, offStart_, offEnd_}) row->refresh();
    selectEntry(easing_, indexOf(kClipEases, l->clipEase()));
    setChecked(dissolve_, l->dissolve());
    // The times for drawing off matter only with Dissolve on. Hidden rows were still refreshed
    // above, so they show the right values as soon as they appear.
    offStart_->setVisible(l->dissolve());
    offEnd_->setVisible(l->dissolve());

    selectEntry(guideType_, int(l->guideType()));
    guideSides_->setVisible(l->guideType() == GuideType::polygon);
    const bool path = l->guideType() == GuideType::path;
    pathButtons_->setVisible(path);
    pathOptions_->setVisible(path);
    setChecked(closed_, l->pathClosed());
    setChecked(smooth_, l->pathSmooth());
    points_->setText(QStringLiteral("%1 points").arg(static_cast<long long>(l->pathPoints()->size())));

    // Exactly one of these two sections is visible, as both follow the same flag.
    section(QStringLiteral("pen"))->setVisible(pen);
    section(QStringLiteral("stamp"))->setVisible(!pen);
    shape_->setCurrent(int(l->stampShape()));
    stampSides_->setVisible(l->stampShape() != StampShape::ellipse);
    // A spin of 1 gives segment 0 and -1 gives segment 1. Any other value, for instance 0.5, gives
    // -1, which is the index of neither.
    for (SegmentedControl* spin : spin_) spin->setCurrent(l->spin() == 1 ? 0 : l->spin() == -1 ? 1 : -1);
    for (QCheckBox* follow : follow_) setChecked(follow, l->followTangent());
    selectEntry(decay_, int(l->decayType()));

    selectEntry(colorMode_, int(l->colorMode()));
    // Rainbow shows no colour row, linear and radial show both, and any other mode shows the first
    // alone.
    colorA_->setVisible(l->colorMode() != ColorMode::rainbow);
    colorB_->setVisible(l->colorMode() == ColorMode::linear || l->colorMode() == ColorMode::radial);
    // Only the title changes; the id stays "resolution", so section() finds it under either name.
    section(QStringLiteral("resolution"))->setTitle(pen ? QStringLiteral("Resolution") : QStringLiteral("Trips"));
    samples_->setVisible(pen);
    setChecked(penHead_, l->penHead());
    setChecked(comet_, l->comet());
}

// Has to happen in the destructor's body, while the members are still alive: a field that loses
// the focus may call back into functions here that use layer() and project_.
Inspector::~Inspector() { releaseFocusWithin(this); }

// A child widget passes Tab up through its parents until one handles it, so this override decides
// the next stop for the whole panel.
bool Inspector::focusNextPrevChild(bool next) { return focusNextStop(this, next); }

} // namespace orvane
