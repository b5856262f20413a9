#pragma once
// The layers list: a header with the title and the add and delete buttons, and one row
// per layer in project order (visibility eye, a swatch of the base colour A, the name).
// The list's selection is the project's selected layer; rows are reordered by dragging.
// By keys: Up and Down choose the layer, Return or Enter shows or hides it (its eye), and
// Ctrl+Up and Ctrl+Down move it up or down the list, one undo step each. A row's menu (a
// right click, or the Menu key on the list for the selected row) moves it too.

#include "editor/rules/MenuItems.h"

#include <QUuid>
#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QToolButton;

namespace orvane {

class ProjectModel;

class LayersPanel : public QWidget {
    Q_OBJECT
public:
    explicit LayersPanel(ProjectModel& project, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QToolButton* addButton() const { return add_; }
    QToolButton* removeButton() const { return remove_; }
    // The eye's rectangle within a row's rectangle (for clicks and tests).
    static QRect eyeRect(const QRect& row);
    // Where a row's name is drawn (cut with "…" when longer; a cut name has a tooltip).
    static QRect nameRect(const QRect& row);
    void flush();

    // The menu of the row of layer `id`: "Move Up" and "Move Down", each disabled where
    // the layer cannot go that way.
    MenuItems rowMenu(const QUuid& id);
    // Moves layer `id` one place up (`by` -1) or down (+1) the list, and selects it; one
    // undo step. Nothing at either end, or for a layer the project no longer has.
    void moveLayer(const QUuid& id, int by);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // The list moved rows first…last before row `destination`.
    void rowsMoved(int first, int last, int destination);
    // The row menu of the row at `row` (none: no menu), at `globalPos`.
    void showRowMenu(const QListWidgetItem* row, const QPoint& globalPos);

    ProjectModel& project_;
    QListWidget* list_;
    QToolButton* add_;
    QToolButton* remove_;
    class Coalescer* pending_;
    bool refreshing_ = false;
};

} // namespace orvane
