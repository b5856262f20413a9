#pragma once
// The layers list: a header with the title and the add and delete buttons, and one row
// per layer in project order (visibility eye, a swatch of the base colour A, the name).
// The list's selection is the project's selected layer; rows are reordered by dragging.
// By keys: Up and Down choose the layer, Return or Enter shows or hides it (its eye).

#include <QWidget>

class QListWidget;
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

private:
    void refresh();
    // The list moved rows first…last before row `destination`.
    void rowsMoved(int first, int last, int destination);

    ProjectModel& project_;
    QListWidget* list_;
    QToolButton* add_;
    QToolButton* remove_;
    class Coalescer* pending_;
    bool refreshing_ = false;
};

} // namespace orvane
