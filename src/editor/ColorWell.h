#pragma once
// A colour well: a swatch that opens a (non-native) colour dialog and reports every colour
// picked there while it is open, so the canvas previews it live. With `alpha` the dialog
// edits the opacity too. The dialog is window-modal and has OK and Cancel: OK or closing
// the dialog keeps what was picked, Escape or Cancel asks the owner to put back what the
// well showed when the dialog opened (bindColorVisits does that for a project's colour).

#include <QAbstractButton>
#include <QColor>
#include <QPointer>

#include <QColorDialog>

#include <functional>

namespace orvane {

class ProjectModel;

class ColorWell : public QAbstractButton {
    Q_OBJECT
public:
    explicit ColorWell(bool alpha, QWidget* parent = nullptr);

    QColor color() const { return color_; }
    // Shows a colour; emits nothing (an open dialog keeps what the user is picking).
    void setColor(const QColor& c);
    // The dialog while it is open.
    QColorDialog* dialog() const { return dialog_.data(); }
    void openDialog();

    QSize sizeHint() const override { return {38, 22}; }

signals:
    // The dialog is about to show: what the model holds now is what a cancel puts back.
    void dialogOpened();
    void picked(const QColor& c);
    // The dialog has gone: `cancelled` for Escape or Cancel, false for OK or closing it.
    void dialogClosed(bool cancelled);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool alpha_;
    QColor color_ = Qt::white;
    QPointer<QColorDialog> dialog_;
};

// How to put a colour back as it was when a dialog opened.
using ColorRestore = std::function<void()>;
// Takes what the model holds now and returns how to put it back.
using ColorSave = std::function<ColorRestore()>;

// Makes each visit of `well`'s dialog one edit of `project`: while the dialog is open the
// project's housekeeping is held, so the live preview becomes one undo step at most; Escape
// or Cancel runs what `save` returned when the dialog opened, putting the model back
// exactly (not through the dialog's colour model), so a cancelled visit leaves no step.
void bindColorVisits(ColorWell* well, ProjectModel& project, ColorSave save);

} // namespace orvane
