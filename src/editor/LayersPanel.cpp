#include "LayersPanel.h"

#include "Icons.h"
#include "MenuBuilder.h"
#include "Theme.h"
#include "Watch.h"

#include "editor/rules/ElideText.h"
#include "editor/rules/LayerOrder.h"

#include "document/History.h"
#include "model/Numeric.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFrame>
#include <QHelpEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace orvane {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kVisibleRole = Qt::UserRole + 1;
constexpr int kSwatchRole = Qt::UserRole + 2;

QColor toColor(const RGBA& c) {
    return QColor::fromRgbF(float(clamp01(c.r)), float(clamp01(c.g)), float(clamp01(c.b)), float(clamp01(c.a)));
}

// What a click on a row's eye does.
QString eyeTip(bool visible) { return visible ? QStringLiteral("Hide this layer") : QStringLiteral("Show this layer"); }

// Paints a row (eye, swatch, name) and turns a click on the eye into a visibility toggle.
class LayerRowDelegate : public QStyledItemDelegate {
public:
    LayerRowDelegate(ProjectModel& project, QObject* parent) : QStyledItemDelegate(parent), project_(project) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 26};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The selection and hover background from the style; the row's contents are ours.
        const QWidget* view = option.widget;
        QStyle* style = view ? view->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, p, view);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        const bool visible = index.data(kVisibleRole).toBool();
        const QRect eye = LayersPanel::eyeRect(row);
        const QIcon icon = visible ? icons::icon(QStringLiteral("eye"))
                                   : icons::tinted(QStringLiteral("eye.slash"), theme::secondaryText());
        icon.paint(p, eye);
        const QRectF swatch(eye.right() + 1 + 8, row.center().y() - 6 + 0.5, 12, 12);
        p->setPen(Qt::NoPen);
        p->setBrush(index.data(kSwatchRole).value<QColor>());
        p->drawEllipse(swatch);
        p->setPen(QPen(theme::white(0.3), 0.5));
        p->setBrush(Qt::NoBrush);
        p->drawEllipse(swatch.adjusted(0.25, 0.25, -0.25, -0.25));
        const QRect text = LayersPanel::nameRect(row);
        p->setPen(option.palette.color(QPalette::Text));
        p->setFont(option.font);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                    elidedName(index.data(Qt::DisplayRole).toString(), option.font, text.width()));
        p->restore();
    }

    // The eye says what a click on it does; a name cut to its row shows whole in a tooltip
    // (as far as a tooltip shows), a whole one needs none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip) return QStyledItemDelegate::helpEvent(event, view, option, index);
        if (LayersPanel::eyeRect(option.rect).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), eyeTip(index.data(kVisibleRole).toBool()), view);
            return true;
        }
        const LayerModel* layer = project_.layer(QUuid(index.data(kIdRole).toString()));
        const QString name = layer ? layer->name() : index.data(Qt::DisplayRole).toString();
        if (elidedName(name, option.font, LayersPanel::nameRect(option.rect).width()) == name) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(event->globalPos(), plainToolTip(name), view);
        }
        return true;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick)
            return false;
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton || !LayersPanel::eyeRect(option.rect).contains(me->position().toPoint()))
            return false;
        // The eye is a button of its own: its press neither selects nor starts a drag.
        if (type != QEvent::MouseButtonRelease) return true;
        // The layer is looked up by id when the click lands: rows never hold layer objects.
        if (LayerModel* layer = project_.layer(QUuid(index.data(kIdRole).toString())))
            layer->setVisible(!layer->visible());
        return true;
    }

private:
    ProjectModel& project_;
};

// The keyboard's way to the eye: Return or Enter on the focused list presses the eye of the
// selected row, as it presses a focused button (a row's only button; Up and Down choose the row).
class EyeKey : public QObject {
public:
    EyeKey(ProjectModel& project, QObject* parent) : QObject(parent), project_(project) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (LayerModel* layer = project_.selectedLayer()) layer->setVisible(!layer->visible());
        return true;
    }

private:
    ProjectModel& project_;
};

} // namespace

QRect LayersPanel::eyeRect(const QRect& row) {
    return {row.left() + 8, row.center().y() - 8 + 1, 16, 16};
}

QRect LayersPanel::nameRect(const QRect& row) {
    // Right of the eye and the 12-point swatch, 8 points from each.
    const int left = eyeRect(row).right() + 1 + 8 + 12 + 8;
    return {left, row.top(), std::max(0, row.right() - 4 - left), row.height()};
}

LayersPanel::LayersPanel(ProjectModel& project, QWidget* parent)
    : QWidget(parent), project_(project), pending_(new Coalescer(this, [this] { refresh(); })) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(8, 8, 8, 8);
    auto* title = new QLabel(QStringLiteral("Layers"), this);
    title->setFont(theme::font(theme::TextStyle::headline));
    add_ = new QToolButton(this);
    add_->setIcon(icons::icon(QStringLiteral("plus")));
    add_->setToolTip(QStringLiteral("Add a layer"));
    add_->setAutoRaise(true);
    remove_ = new QToolButton(this);
    remove_->setIcon(icons::icon(QStringLiteral("minus")));
    remove_->setAutoRaise(true);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(add_);
    header->addWidget(remove_);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(255,255,255,40); border: none;"));
    column->addWidget(divider);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setItemDelegate(new LayerRowDelegate(project_, list_));
    list_->installEventFilter(new EyeKey(project_, list_));
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(list_, 1);

    connect(add_, &QToolButton::clicked, this, [this] { project_.addLayer(); });
    connect(remove_, &QToolButton::clicked, this, [this] { project_.removeSelected(); });
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        if (refreshing_) return;
        const auto items = list_->selectedItems();
        if (!items.isEmpty()) project_.setSelectedID(QUuid(items.front()->data(kIdRole).toString()));
        // A click on empty space (or a Ctrl+click on the selected row) cleared the list's
        // highlight while the layer stays selected: the highlight shows the selection again.
        else if (project_.selectedLayer()) refresh();
    });
    // A drop moves rows of the list through its model, which says which rows went before
    // which; the layers take the same ordered move.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
                rowsMoved(first, last, destination);
            });

    using F = ProjectModel::Field;
    using L = LayerModel::Field;
    watch(pending_, project_, {F::layers, F::selectedID});
    watchLayers(pending_, project_, {L::name, L::visible, L::baseColors});
    refresh();
}

void LayersPanel::flush() { pending_->flush(); }

void LayersPanel::refresh() {
    refreshing_ = true;
    const auto& layers = project_.layers();
    while (list_->count() > static_cast<int>(layers.size())) delete list_->takeItem(list_->count() - 1);
    while (list_->count() < static_cast<int>(layers.size())) {
        auto* item = new QListWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        QListWidgetItem* item = list_->item(static_cast<int>(i));
        const LayerModel& layer = *layers[i];
        item->setData(kIdRole, layer.id().toString());
        // What a row can show of the name: the list's own uses of its text (what assistive
        // tools read, a dragged row's data) never carry a name megabytes long.
        item->setData(Qt::DisplayRole, boundedStart(layer.name()));
        item->setData(Qt::ToolTipRole, QVariant()); // the row's delegate shows a cut name whole, as plain text
        item->setData(kVisibleRole, layer.visible());
        item->setData(kSwatchRole, toColor(layer.colorA()));
        const bool selected = project_.selectedID() && *project_.selectedID() == layer.id();
        item->setSelected(selected);
        if (selected) list_->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    }
    if (!project_.selectedLayer()) list_->clearSelection();
    remove_->setEnabled(layers.size() >= 2);
    // Disabled, it says why.
    remove_->setToolTip(layers.size() >= 2 ? QStringLiteral("Delete the selected layer")
                                           : QStringLiteral("Delete the selected layer (the only layer stays: a project "
                                                            "has at least one)"));
    list_->viewport()->update();
    refreshing_ = false;
}

MenuItems LayersPanel::rowMenu(const QUuid& id) {
    const auto& layers = project_.layers();
    const auto at = std::find_if(layers.begin(), layers.end(), [&](const LayerPtr& l) { return l->id() == id; });
    const bool known = at != layers.end();
    QPointer<LayersPanel> self(this);
    const auto move = [self, id](int by) {
        return [self, id, by] {
            if (self) self->moveLayer(id, by);
        };
    };
    return {MenuItem::button(QStringLiteral("Move Up"), move(-1), known && at != layers.begin())
                .withKeyHint(QKeySequence(Qt::CTRL | Qt::Key_Up)),
            MenuItem::button(QStringLiteral("Move Down"), move(1), known && at + 1 != layers.end())
                .withKeyHint(QKeySequence(Qt::CTRL | Qt::Key_Down))};
}

void LayersPanel::moveLayer(const QUuid& id, int by) {
    const auto& layers = project_.layers();
    const auto at = std::find_if(layers.begin(), layers.end(), [&](const LayerPtr& l) { return l->id() == id; });
    if (at == layers.end() || by == 0) return;
    const int from = static_cast<int>(at - layers.begin());
    const int to = from + by;
    if (to < 0 || to >= static_cast<int>(layers.size())) return;
    // Before the element at the destination: one place up, or past the next one down.
    std::vector<LayerPtr> ordered = orderedMove(layers, {from}, by < 0 ? to : to + 1);
    // One undo step of its own: what came before is committed first, and the move at once.
    History& history = History::of(project_);
    history.housekeeping(false);
    project_.setLayers(std::move(ordered));
    project_.setSelectedID(id);
    history.housekeeping(false);
}

void LayersPanel::showRowMenu(const QListWidgetItem* row, const QPoint& globalPos) {
    if (!row) return;
    popUpMenu(list_, rowMenu(QUuid(row->data(kIdRole).toString())), globalPos);
}

bool LayersPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        // Ctrl+Up and Ctrl+Down move the selected layer (taken at either end too, so the
        // list does not move its current row away from the selection).
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            if (const auto id = project_.selectedID()) moveLayer(*id, key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
        return false;
    }
    if (event->type() != QEvent::ContextMenu || (watched != list_ && watched != list_->viewport())) return false;
    const auto* menu = static_cast<QContextMenuEvent*>(event);
    if (menu->reason() == QContextMenuEvent::Keyboard) {
        // The Menu key: the selected row's menu, at its row.
        QListWidgetItem* row = nullptr;
        if (const auto id = project_.selectedID())
            for (int i = 0; i < list_->count() && !row; ++i)
                if (QUuid(list_->item(i)->data(kIdRole).toString()) == *id) row = list_->item(i);
        if (row) {
            const QRect r = list_->visualItemRect(row);
            showRowMenu(row, list_->viewport()->mapToGlobal(QPoint(nameRect(r).left(), r.bottom())));
        }
        return true;
    }
    if (watched == list_->viewport()) showRowMenu(list_->itemAt(menu->pos()), menu->globalPos());
    return true;
}

void LayersPanel::rowsMoved(int first, int last, int destination) {
    if (refreshing_) return;
    // The list shows the project's order (it is refreshed on the turn after every change
    // of the layers), so the rows it moved are those layers.
    std::set<int> rows;
    for (int row = first; row <= last; ++row) rows.insert(row);
    std::vector<LayerPtr> ordered = orderedMove(project_.layers(), rows, destination);
    if (ordered != project_.layers()) project_.setLayers(std::move(ordered));
}

} // namespace orvane
