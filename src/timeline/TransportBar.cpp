/*
 * Builds the row of transport controls from left to right and ties it to the project in both
 * directions. A user action reaches the project through a lambda set in the constructor, and the
 * changed field comes back through one of two watches that refresh the controls. Because the
 * display follows the project and not the click, changes made elsewhere show up in the same way.
 * Both refreshes also run once at the end of construction, when the controls they touch exist.
 */
#include "TransportBar.h"

#include "editor/MenuBuilder.h"
#include "timeline/rules/TimelineMenus.h"
#include "timeline/rules/TransportRules.h"

#include "editor/DoubleSlider.h"
#include "editor/Icons.h"
#include "editor/MenuButton.h"
#include "editor/NumberField.h"
#include "editor/PanelWidgets.h"
#include "editor/SegmentedControl.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace orvane {

namespace {

constexpr int kIconSize = 14;

QToolButton* symbolButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    tabFocusOnly(b);
    b->setIconSize(QSize(kIconSize, kIconSize));
    b->setIcon(icons::icon(symbol));
    b->setToolTip(tip);
    return b;
}

QLabel* symbolLabel(const QString& symbol, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(icons::tinted(symbol, theme::secondaryText(), kIconSize).pixmap(kIconSize, kIconSize));
    return l;
}

// A row of controls that shares one help tip (a child without a tip of its own passes the
// tip request up to it).
QWidget* group(QWidget* parent, int spacing, const QString& tip, std::initializer_list<QWidget*> items) {
    auto* g = new QWidget(parent);
    auto* row = new QHBoxLayout(g);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    for (QWidget* w : items) {
        // Items may arrive without a parent, as the number fields and the "/" and "s" labels do.
        // Parenting them here gives them an owner: they are deleted with the group, and the group
        // with the bar.
        w->setParent(g);
        row->addWidget(w, 0, Qt::AlignVCenter);
    }
    g->setToolTip(tip);
    return g;
}

} // namespace

TransportBar::TransportBar(ProjectModel& project, AddAudioCommand addAudio, QWidget* parent)
    : QWidget(parent), project_(project), addAudioCommand_(std::move(addAudio)) {
    setFont(theme::font(theme::TextStyle::subheadline));   // the small control size
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(10);

    QStringList titles;
    // Titles follow the order of allCases, so a segment's index is also the index of its mode in
    // that list. The handler below and refreshState both rely on this.
    for (PanelMode m : allCases<PanelMode>()) titles << panelModeTitle(m);
    mode_ = new SegmentedControl(titles, this);
    mode_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    mode_->setToolTip(tips::panelMode());
    connect(mode_, &SegmentedControl::activated, this, [this](int i) {
        const auto modes = allCases<PanelMode>();
        // An index outside the list changes nothing. The sign is tested before the cast, which
        // would turn -1 into a huge unsigned number.
        if (i >= 0 && i < static_cast<int>(modes.size())) project_.setPanelMode(modes[static_cast<std::size_t>(i)]);
    });
    row->addWidget(mode_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);

    start_ = symbolButton(QStringLiteral("backward.end.fill"), tips::backToStart(), this);
    connect(start_, &QToolButton::clicked, this, [this] { project_.seek(0); });
    row->addWidget(start_);

    play_ = symbolButton(QStringLiteral("play.fill"), tips::playPause(), this);
    play_->setMinimumWidth(18 + 8);   // the symbol's 18-point frame and the button's margins
    // Asks the project for its state at the moment of the click instead of remembering it here, so
    // playback started or stopped elsewhere is still toggled the right way. The icon changes
    // later, in refreshState.
    connect(play_, &QToolButton::clicked, this, [this] {
        if (project_.isPlaying())
            project_.pause();
        else
            project_.play();
    });
    row->addWidget(play_);

    loop_ = symbolButton(QStringLiteral("repeat"), tips::loop(), this);
    loop_->setCheckable(true);
    // Connected to clicked and not toggled: setChecked in refreshState emits toggled but not
    // clicked, so showing the project's state does not write it back.
    connect(loop_, &QToolButton::clicked, this, [this](bool on) { project_.setLoop(on); });
    row->addWidget(loop_);

    time_ = new NumberField([this] { return project_.time(); }, [this](double t) { project_.seek(t); }, 60);
    // Unlike the time field, which seeks directly, the length and the frame rate below pass what
    // was typed through a commit function.
    length_ = new NumberField([this] { return project_.duration(); },
                              [this](double d) { commitLengthField(project_, d); }, 54);
    frame_ = secondaryLabel(QString(), nullptr);
    frame_->setFont(theme::monoDigits(theme::TextStyle::subheadline));
    frame_->setContentsMargins(8, 0, 0, 0);
    // The minimum counts the 8-point left margin, which leaves 70 for the text. A frame number
    // gaining a digit moves nothing to its right until it outgrows that.
    frame_->setMinimumWidth(8 + 70);
    frame_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(group(this, 4, tips::timeGroup(),
                         {time_, secondaryLabel(QStringLiteral("/"), nullptr), length_,
                          secondaryLabel(QStringLiteral("s"), nullptr), frame_}));

    fps_ = new NumberField([this] { return static_cast<double>(project_.fps()); },
                           [this](double v) { commitFpsField(project_, v); }, 34);
    // Built when it opens, so the checkmark is on the rate of that moment.
    auto* fpsButton = new MenuButton([this] { return fpsMenu(project_); });
    fpsButton->setTitle(QStringLiteral("fps"));
    fpsButton->setAutoRaise(true);
    fpsButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fpsButton_ = fpsButton;
    fpsMenu_ = fpsButton->menu();
    row->addWidget(group(this, 2, tips::frameRateGroup(), {fps_, fpsButton_}));

    addMarker_ = symbolButton(QStringLiteral("bookmark.fill"), tips::addMarker(), this);
    connect(addMarker_, &QToolButton::clicked, this, [this] { project_.addMarker(project_.time()); });
    row->addWidget(addMarker_);
    removeMarkers_ = symbolButton(QStringLiteral("bookmark.slash"), tips::removeMarkers(), this);
    // Replaces the whole list with an empty one in a single write, instead of removing markers one
    // by one.
    connect(removeMarkers_, &QToolButton::clicked, this, [this] { project_.setMarkers({}); });
    row->addWidget(removeMarkers_);

    // Takes up the spare width, which keeps the controls before it at the left and the zoom and
    // sound controls at the right end.
    row->addStretch(1);

    zoom_ = new DoubleSlider(Range{kLeastZoom, kGreatestZoom});
    zoom_->setFixedWidth(90);
    connect(zoom_, &DoubleSlider::moved, this, [this](double z) { project_.setTimelineZoom(z); });
    row->addWidget(group(this, 4, tips::zoom(),
                         {symbolLabel(QStringLiteral("minus.magnifyingglass"), nullptr), zoom_,
                          symbolLabel(QStringLiteral("plus.magnifyingglass"), nullptr)}));

    addAudio_ = symbolButton(QStringLiteral("waveform"), QString(), this);
    addAudio_->setText(addAudioTitle());
    addAudio_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(addAudio_, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a bar built without a command ignores the
        // click.
        if (addAudioCommand_) addAudioCommand_(project_);
    });
    // Once the sound is in, the focus goes to what stands for it (its row).
    markFocusRole(addAudio_, focusRoles::sound);
    handFocusOnHide(addAudio_, focusRoles::sound);
    row->addWidget(addAudio_);

    using F = ProjectModel::Field;
    // The playhead moves every played frame: only the time readouts follow it.
    watch(this, project_, {F::time, F::fps}, [this] { refreshTime(); });
    // fps is in both lists because a new rate changes the frame number of an unmoved playhead as
    // well as the rate field.
    watch(this, project_, {F::panelMode, F::isPlaying, F::loop, F::duration, F::fps, F::markers, F::timelineZoom, F::audio},
          [this] { refreshState(); });
    // Gives the controls their first values, including whether the remove-markers and add-audio
    // buttons start out visible.
    refreshTime();
    refreshState();
}

void TransportBar::refreshTime() {
    time_->refresh();
    frame_->setText(frameText(project_.frameNumber()));
}

void TransportBar::refreshState() {
    const auto modes = allCases<PanelMode>();
    // Stays -1 if no listed mode matches the project's, so the picker is not given the index of a
    // wrong mode.
    int index = -1;
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i] == project_.panelMode()) index = static_cast<int>(i);
    mode_->setCurrent(index);
    play_->setIcon(icons::icon(project_.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill")));
    loop_->setChecked(project_.loop());
    length_->refresh();
    fps_->refresh();
    // A hidden button gives up its place in the layout, so the row closes up while there are no
    // markers to remove.
    removeMarkers_->setVisible(!project_.markers().empty());
    zoom_->setDoubleValue(project_.timelineZoom());
    addAudio_->setVisible(!project_.audio());
}

} // namespace orvane
