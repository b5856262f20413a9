/*
 * Two buttons edit one parameter's keyframes, and the model stays the only source of truth. A
 * click changes the layer and touches no icon itself; refresh() then reads the layer again and
 * derives the state, icons, tooltips and the diamond's visibility from it.
 */
#include "editor/KeyButtons.h"

#include "editor/Icons.h"
#include "editor/RowParts.h"
#include "editor/Theme.h"
#include "editor/Watch.h"
#include "editor/WindowTabbing.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace orvane {

namespace {

QToolButton* plainButton(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    tabFocusOnly(b);
    b->setFixedSize(KeyButtons::kButtonWidth, 16);
    b->setIconSize(QSize(12, 12));
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"));
    return b;
}

} // namespace

KeyButtons::KeyButtons(ProjectModel& project, const QUuid& layerId, Param p, QWidget* parent)
    : QWidget(parent), project_(project), layerId_(layerId), p_(p), stopwatch_(plainButton(this)),
      diamond_(plainButton(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSpacing);
    layout->addWidget(stopwatch_);
    layout->addWidget(diamond_);
    setFixedWidth(kWidth);
    // Without the retained size the layout would drop the hidden diamond's cell, and the stopwatch
    // could shift within the fixed width whenever animation is switched.
    QSizePolicy keep = diamond_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    diamond_->setSizePolicy(keep);

    connect(stopwatch_, &QToolButton::clicked, this, [this] {
        if (LayerModel* l = project_.layer(layerId_)) l->toggleAnimation(p_, project_.time());
    });
    connect(diamond_, &QToolButton::clicked, this, [this] {
        LayerModel* l = project_.layer(layerId_);
        // Checked again at the click, so the diamond cannot put a first key on a parameter that is
        // not animated; starting animation is left to the stopwatch.
        if (l && l->isAnimated(p_)) l->toggleKey(p_, project_.time());
    });

    // Must exist before the next two calls: one takes the watch, and refresh() reads the layer
    // through it.
    watch_ = new LayerWatch(this, project_, layerId_, {LayerModel::Field::tracks}, [this] { refresh(); });
    followPlayheadWhileAnimated(this, project_, watch_, p_, [this] { refresh(); });
    refresh();
}

void KeyButtons::refresh() {
    ++refreshes_;
    // A layer that is gone counts as not animated, giving State::off and no diamond.
    const LayerModel* l = watch_->layer();
    const bool animated = l && l->isAnimated(p_);
    const bool keyHere = animated && l->keyIndex(p_, project_.time()).has_value();
    // keyHere implies animated, so it is tested first: an animated parameter with its playhead
    // between keys ends as State::animated.
    state_ = keyHere ? State::keyHere : animated ? State::animated : State::off;

    const QColor secondary = theme::secondaryText();
    const QColor accent = theme::accent();
    stopwatch_->setIcon(icons::tinted(animated ? QStringLiteral("stopwatch.fill") : QStringLiteral("stopwatch"),
                                      animated ? accent : secondary, 12));
    stopwatch_->setToolTip(animated ? QStringLiteral("Stop animating (removes this parameter's keyframes)")
                                    : QStringLiteral("Animate: set a keyframe here"));
    diamond_->setIcon(icons::tinted(keyHere ? QStringLiteral("diamond.fill") : QStringLiteral("diamond"),
                                    keyHere ? accent : secondary, 12));
    diamond_->setToolTip(keyHere ? QStringLiteral("Remove the keyframe at the playhead")
                                 : QStringLiteral("Add a keyframe at the playhead"));
    diamond_->setEnabled(animated);
    diamond_->setVisible(animated);
}

} // namespace orvane
