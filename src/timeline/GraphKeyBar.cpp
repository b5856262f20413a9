/*
 * Lays out number fields and buttons for one key and turns each entry or click into a CurveEdit
 * that applyCurveEdit carries out. showKeyOf stores a snapshot in content_, which decides
 * visibility, icons and tips, while the fields read the key from the project through liveKey each
 * time they are asked. During typing, typingFor_ takes the snapshot's place as the key that is
 * read and committed; the ease and delete buttons go by the snapshot alone. Every edit goes to the
 * layer and parameter of the latest showKeyOf call.
 */
#include "GraphKeyBar.h"

#include "editor/Icons.h"
#include "editor/NumberField.h"
#include "editor/PanelWidgets.h"
#include "editor/Theme.h"
#include "editor/WindowTabbing.h"
#include "model/ProjectModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace orvane {

using namespace curves;

namespace {

constexpr int kTimeFieldWidth = 52;
constexpr int kValueFieldWidth = 60;
constexpr int kHandleFieldWidth = 44;
constexpr int kIconSize = 14;
constexpr int kButtonSize = 20;
constexpr int kDividerHeight = 14;

// The bar's small grey words.
QLabel* barLabel(const QString& text, QWidget* parent) {
    QLabel* l = secondaryLabel(text, parent);
    l->setFont(theme::font(theme::TextStyle::subheadline));
    return l;
}

// A plain QWidget paints nothing of its own; auto-fill makes it paint the Window role of its
// palette, which is why the line's colour is set there.
QWidget* divider(QWidget* parent) {
    auto* d = new QWidget(parent);
    d->setFixedSize(1, kDividerHeight);
    d->setAutoFillBackground(true);
    QPalette pal = d->palette();
    pal.setColor(QPalette::Window, theme::white(0.15));
    d->setPalette(pal);
    return d;
}

QToolButton* borderless(QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    tabFocusOnly(b);
    b->setIconSize(QSize(kIconSize, kIconSize));
    b->setFixedSize(kButtonSize, kButtonSize);
    return b;
}

} // namespace

GraphKeyBar::GraphKeyBar(ProjectModel& project, QWidget* parent) : QWidget(parent), project_(project) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(6);
    // Holds the bar at its layout's size hint, so it narrows or widens by itself when the handle
    // fields are hidden or shown.
    row->setSizeConstraint(QLayout::SetFixedSize);

    // The fields read the key live, so a committed entry shows its result at once.
    time_ = new NumberField([this] { const Keyframe* k = liveKey(); return k ? k->time : 0.0; },
                            [this](double t) { commitTime(t); }, kTimeFieldWidth, this);
    value_ = new NumberField([this] { const Keyframe* k = liveKey(); return k ? k->value : 0.0; },
                             [this](double v) { commitValue(v); }, kValueFieldWidth, this);
    handleBox_ = new QWidget(this);
    auto* handleRow = new QHBoxLayout(handleBox_);
    handleRow->setContentsMargins(0, 0, 0, 0);
    handleRow->setSpacing(6);
    for (std::size_t i = 0; i < handles_.size(); ++i) {
        // The index is captured by value and means the same in liveHandles and commitHandle: 0 and
        // 1 are the outgoing handle, 2 and 3 the incoming one.
        handles_[i] = new NumberField([this, i] { const auto h = liveHandles(); return h ? (*h)[i] : 0.0; },
                                      [this, i](double v) { commitHandle(i, v); }, kHandleFieldWidth, handleBox_);
        handles_[i]->setToolTip(kHandleTips[i]);
    }
    handleRow->addWidget(divider(handleBox_));
    handleRow->addWidget(barLabel(kHandleOutLabel, handleBox_));
    handleRow->addWidget(handles_[0]);
    handleRow->addWidget(handles_[1]);
    handleRow->addWidget(barLabel(kHandleInLabel, handleBox_));
    handleRow->addWidget(handles_[2]);
    handleRow->addWidget(handles_[3]);
    for (NumberField* f : {time_, value_, handles_[0], handles_[1], handles_[2], handles_[3]}) {
        // textEdited reports typing only, not a setText, so a refresh never pins a key. The first
        // keystroke pins the key shown at that moment, and later ones leave it alone.
        connect(f, &QLineEdit::textEdited, this, [this] {
            if (!typingFor_ && content_) typingFor_ = content_->key;
        });
        // Runs after the field's own commit (connected first).
        connect(f, &QLineEdit::editingFinished, this, [this] { typingFor_.reset(); });
    }

    row->addWidget(barLabel(QStringLiteral("Key"), this));
    row->addWidget(time_);
    row->addWidget(barLabel(QStringLiteral("s"), this));
    row->addWidget(value_);
    row->addWidget(divider(this));
    for (std::size_t i = 0; i < eases_.size(); ++i) {
        eases_[i] = borderless(this);
        // showKeyOf takes button i's icon and tip from content_->eases[i], while a click applies
        // preset i, so both lists must keep the same order.
        const Ease e = kEasePresets[i];
        connect(eases_[i], &QToolButton::clicked, this, [this, e] {
            if (content_) apply(SetEase{content_->key, e});
        });
        row->addWidget(eases_[i]);
    }
    custom_ = new QLabel(this);
    custom_->setFixedSize(kButtonSize, kButtonSize);
    custom_->setAlignment(Qt::AlignCenter);
    row->addWidget(custom_);
    row->addWidget(handleBox_);
    row->addWidget(divider(this));
    delete_ = borderless(this);
    delete_->setIcon(icons::tinted(kDeleteSymbol, theme::primaryText(), kIconSize));
    delete_->setToolTip(kDeleteTip);
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (content_) apply(DeleteKey{content_->key});
    });
    row->addWidget(delete_);
    // An explicit hide also keeps the bar from appearing along with its parent; it stays hidden
    // until showKeyOf finds a key.
    hide();
}

// The layer, parameter and content_ are set before any field is refreshed, because the fields read
// through all three. When there is no key the bar only hides: lit_ and the icons stay as they are
// for the next key.
void GraphKeyBar::showKeyOf(const QUuid& layerId, Param p) {
    layerId_ = layerId;
    param_ = p;
    const LayerModel* layer = project_.layer(layerId);
    content_ = layer ? keyBar(project_, *layer, p) : std::nullopt;
    if (!content_) {
        setVisible(false);
        return;
    }
    time_->refresh();
    value_->refresh();
    handleBox_->setVisible(content_->handles.has_value());
    for (NumberField* f : handles_) f->refresh();
    // Slots 0 to 4 stand for the eases and slot 5 for the custom mark; with only the second ease
    // current this is {false, true, false, false, false, false}. lit_ starts empty and so differs
    // from any array, which makes the first key shown set all the icons and tips.
    std::array<bool, 6> lit{};
    for (std::size_t i = 0; i < eases_.size(); ++i) lit[i] = content_->eases[i].current;
    lit[5] = content_->custom;
    if (lit != lit_) {
        lit_ = lit;
        for (std::size_t i = 0; i < eases_.size(); ++i) {
            const EaseButton& b = content_->eases[i];
            eases_[i]->setIcon(icons::tinted(b.symbol, b.current ? theme::accent() : theme::primaryText(), kIconSize));
            eases_[i]->setToolTip(b.tip);
        }
        QColor mark = theme::accent();
        if (!content_->custom) {
            mark = theme::secondaryText();
            // Scales the colour's own alpha instead of replacing it: 0.5 would become 0.2.
            mark.setAlphaF(mark.alphaF() * 0.4f);
        }
        custom_->setPixmap(icons::tinted(kCustomSymbol, mark, kIconSize).pixmap(kIconSize, kIconSize));
    }
    custom_->setToolTip(content_->customTip);
    setVisible(true);
}

// The pinned key wins over the shown one. The pointer leads into the track's own storage, so it
// must not be used after an edit; the commit methods copy what they need before they call apply.
const Keyframe* GraphKeyBar::liveKey() const {
    const auto id = typingFor_ ? typingFor_ : content_ ? std::optional<QUuid>(content_->key) : std::nullopt;
    const LayerModel* layer = id ? project_.layer(layerId_) : nullptr;
    const KeyTrack* track = layer ? layer->track(param_) : nullptr;
    if (!track) return nullptr;
    const auto i = keyIndexOf(*track, *id);
    return i ? &(*track)[*i] : nullptr;
}

std::optional<std::array<double, 4>> GraphKeyBar::liveHandles() const {
    const Keyframe* k = liveKey();
    const LayerModel* layer = k ? project_.layer(layerId_) : nullptr;
    const KeyTrack* track = layer ? layer->track(param_) : nullptr;
    if (!track) return std::nullopt;
    // liveKey searched this same track, so the distance from its first element is the key's index:
    // a pointer to the third key gives 2.
    return segmentHandles(*track, static_cast<std::size_t>(k - track->data()));
}

void GraphKeyBar::apply(const CurveEdit& edit) {
    if (LayerModel* layer = project_.layer(layerId_)) applyCurveEdit(project_, *layer, param_, edit);
}

// The content is built from the live key and not from content_, which may already describe another
// key while an entry is still pending. Only id, time and value are filled in; the other members
// stay blank.
void GraphKeyBar::commitTime(double t) {
    const Keyframe* k = liveKey();
    if (!k) return;
    apply(keyBarTimeEntry(project_, KeyBarContent{k->id, k->time, k->value, {}, false, {}, {}}, t));
}

void GraphKeyBar::commitValue(double v) {
    const Keyframe* k = liveKey();
    if (!k) return;
    apply(keyBarValueEntry(KeyBarContent{k->id, k->time, k->value, {}, false, {}, {}}, v));
}

// Passes all four current handle values along with the one typed, and changes nothing when
// keyBarHandleEntry returns no edit.
void GraphKeyBar::commitHandle(std::size_t i, double v) {
    const Keyframe* k = liveKey();
    if (!k) return;
    KeyBarContent bar;
    bar.key = k->id;
    bar.handles = liveHandles();
    if (const auto edit = keyBarHandleEntry(bar, i, v)) apply(*edit);
}

void GraphKeyBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path: for a bar 100 wide the path runs from 0.5 to 99.5 and
    // the stroke covers exactly 0 to 100.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5); // the outline lies inside
    p.setBrush(theme::grey(0.16));
    p.setPen(QPen(theme::white(0.12), 1));
    p.drawRoundedRect(r, 6, 6);
}

} // namespace orvane
