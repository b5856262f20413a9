#include "editor/ColorRow.h"

#include "editor/rules/ColorConvert.h"
#include "editor/ColorWell.h"
#include "editor/KeyButtons.h"
#include "editor/KeyMenu.h"
#include "editor/RowParts.h"
#include "editor/Watch.h"

#include <QHBoxLayout>

namespace orvane {

namespace {

// `map` with the entry of `p` set to `entry`, or removed when there is none.
template <class T>
ParamMap<T> withEntry(ParamMap<T> map, Param p, const std::optional<T>& entry) {
    if (entry)
        map.set(p, *entry);
    else
        map.erase(p);
    return map;
}

} // namespace

ColorRow::ColorRow(ProjectModel& project, const QUuid& layerId, Param p, QWidget* parent)
    : QWidget(parent), project_(project), layerId_(layerId), p_(p) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    keys_ = new KeyButtons(project_, layerId_, p_, this);
    layout->addWidget(keys_);
    const std::string_view text = paramLabel(p_, LayerMode::pen);
    label_ = fixedLabel(QString::fromUtf8(text.data(), qsizetype(text.size())), 64, this);
    layout->addWidget(label_);
    layout->addStretch(1);
    well_ = new ColorWell(true, this);
    well_->setToolTip(QStringLiteral("Choose ") + label_->text());
    layout->addWidget(well_);
    connect(well_, &ColorWell::picked, this, [this](const QColor& c) {
        if (LayerModel* l = project_.layer(layerId_)) l->setColor(p_, rgbaFromColor(c), project_.time());
    });
    // A cancelled dialog puts back this parameter's base colour and keys as they were.
    bindColorVisits(well_, project_, [this]() -> ColorRestore {
        const LayerModel* l = project_.layer(layerId_);
        if (!l) return {};
        std::optional<RGBA> base;
        if (const RGBA* c = l->baseColors().find(p_)) base = *c;
        std::optional<KeyTrack> keys;
        if (const KeyTrack* t = l->track(p_)) keys = *t;
        return [this, base, keys] {
            LayerModel* now = project_.layer(layerId_);
            if (!now) return;
            now->setBaseColors(withEntry(now->baseColors(), p_, base));
            now->setTracks(withEntry(now->tracks(), p_, keys));
        };
    });
    KeyMenu::attach(this, project_, layerId_, p_);

    // Every field the shown colour depends on: the base colour, the keys and how they
    // repeat after the last one.
    watch_ = new LayerWatch(this, project_, layerId_,
                            {LayerModel::Field::baseColors, LayerModel::Field::tracks, LayerModel::Field::loopModes},
                            [this] { refresh(); });
    followPlayheadWhileAnimated(this, project_, watch_, p_, [this] { refresh(); });
    refresh();
}

void ColorRow::refresh() {
    const LayerModel* l = watch_->layer();
    setEnabled(l != nullptr);
    if (!l) return;
    well_->setColor(colorFromRgba(l->color(p_, l->isAnimated(p_) ? project_.time() : 0.0)));
}

} // namespace orvane
