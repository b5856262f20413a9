/*
 * Drives live widgets in-process and reads back what they show, so a test can act as a user would
 * and then check pixels, menu lines or the project. Actions that leave work in the event queue
 * finish with turns(), so the caller sees the settled state. Popup helpers go through the
 * application's active popup, which must already be open. ASSERT failures in the void helpers
 * leave only the helper, and the calling test runs on.
 */
#include "WidgetTestUtil.h"

#include "TestApp.h"
#include "document/History.h"
#include "document/ProjectFiles.h"
#include "document/Snapshot.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <cstdlib>

namespace orvane::test {

void turns(int n) {
    for (int i = 0; i < n; ++i) QCoreApplication::processEvents();
}

QImage grabImage(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

int countColor(const QImage& image, const QRect& rect, const QColor& color, int tolerance) {
    const double dpr = image.devicePixelRatio();
    // QRect's right and bottom are inclusive, hence the +1 before scaling and the -1 after. At
    // ratio 2, logical columns 10 to 14 become pixels 20 to 29.
    const QRect px(QPoint(int(rect.left() * dpr), int(rect.top() * dpr)),
                   QPoint(int((rect.right() + 1) * dpr) - 1, int((rect.bottom() + 1) * dpr) - 1));
    int n = 0;
    // Clamped to the image, so a rect partly outside counts only its overlap and one wholly
    // outside gives 0.
    for (int y = std::max(0, px.top()); y <= std::min(image.height() - 1, px.bottom()); ++y)
        for (int x = std::max(0, px.left()); x <= std::min(image.width() - 1, px.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) <= tolerance && std::abs(c.green() - color.green()) <= tolerance &&
                std::abs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

int countAccentTint(const QImage& image, const QRect& rect) {
    int n = 0;
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Grey never counts, its channels being equal; (200, 205, 240) does, with blue 35
            // above green and also above red.
            if (c.blue() - c.green() > 25 && c.blue() > c.red()) ++n;
        }
    return n;
}

// Null when no popup is open or when it is not a QMenu; menuLines() and triggerMenu() both accept
// that null.
QMenu* openPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

QStringList menuLines(const QMenu* menu) {
    QStringList out;
    if (!menu) return out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator() && a->text().isEmpty()) {
            out << "|";
            continue;
        }
        // What the menu shows: a heading as it is written, an item without shortcut marks.
        QString line = a->isSeparator() ? "#" + a->text() : a->iconText();
        // The marks add up in this order: a disabled, checked item "Grid" reads "Grid - *".
        if (!a->isEnabled()) line += " -";
        if (a->isChecked()) line += " *";
        out << line;
    }
    return out;
}

bool triggerMenu(QMenu* menu, const QString& text) {
    if (!menu) return false;
    for (QAction* a : menu->actions()) {
        const QString t = a->iconText();
        // An action that owns a submenu is never triggered itself, only searched, depth first; the
        // first match in menu order wins.
        if (t == text && !a->menu()) {
            a->trigger();
            return true;
        }
        if (a->menu() && triggerMenu(a->menu(), text)) return true;
    }
    return false;
}

void closePopups() {
    while (QWidget* w = QApplication::activePopupWidget()) w->close();
    turns();
}

bool showActive(QWidget* window) {
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    // With everything selected, the first key typed replaces the old content.
    field->selectAll();
    QTest::keyClicks(field, text);
}

void typeAndCommit(QLineEdit* field, const QString& text) {
    typeInto(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    turns();
}

void undoLike(ProjectModel& project) { applyProject(project, snapshotProject(project)); }

void editThenUndo(ProjectModel& project, const std::function<void()>& edit) {
    History& h = History::of(project);
    // Clearing the history first leaves the edit as the only thing to undo; nothing commits it in
    // between, so undo() has to pick up the pending change.
    h.resetHistory();
    edit();
    h.undo();
}

void reopen(ProjectModel& project) {
    const QString path = QString::fromStdString((orvaneTestRoot() / "reopen.orvane").string());
    QString error;
    ASSERT_TRUE(writeProject(project, path, &error)) << error.toStdString();
    ASSERT_TRUE(readProject(project, path, &error)) << error.toStdString();
}

const char* dialogEndName(DialogEnd how) {
    switch (how) {
    case DialogEnd::escape: return "Escape";
    case DialogEnd::cancel: return "Cancel";
    case DialogEnd::ok: return "OK";
    case DialogEnd::close: return "closing the window";
    }
    return "";
}

void endDialog(QColorDialog* dialog, DialogEnd how) {
    ASSERT_NE(dialog, nullptr);
    auto* buttons = dialog->findChild<QDialogButtonBox*>();
    switch (how) {
    case DialogEnd::escape: {
        QWidget* focus = dialog->focusWidget();
        // The key goes to the focused child first, as a real key press would, and to the dialog
        // itself when no child has focus.
        QTest::keyClick(focus ? focus : dialog, Qt::Key_Escape);
        break;
    }
    case DialogEnd::cancel:
    case DialogEnd::ok: {
        ASSERT_NE(buttons, nullptr);
        QPushButton* b = buttons->button(how == DialogEnd::ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        break;
    }
    case DialogEnd::close: dialog->close(); break;
    }
    turns();
}

} // namespace orvane::test
