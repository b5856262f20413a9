#include "FieldTabbing.h"

#include "editor/rules/TabOrder.h"
#include "editor/Typing.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <limits>
#include <vector>

namespace orvane {

bool tabToField(QScrollArea* panel, bool next) {
    QWidget* page = panel ? panel->widget() : nullptr;
    if (!page) return false;
    const auto place = [page](const QWidget* w) {
        return QRectF(QPointF(w->mapTo(page, QPoint(0, 0))), QSizeF(w->size()));
    };
    std::vector<QWidget*> fields;
    std::vector<QRectF> rects;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!isTextEditor(w) || !w->isVisibleTo(page) || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
        fields.push_back(w);
        rects.push_back(place(w));
    }
    // Without a focus inside the page (the panel itself has it), Tab starts at the top and
    // Shift+Tab at the bottom.
    const QWidget* focus = QApplication::focusWidget();
    constexpr double far = std::numeric_limits<int>::max();
    const QRectF from = focus && page->isAncestorOf(focus) ? place(focus) : QRectF(0, next ? -far : far, 0, 0);
    const int stop = tabStop(rects, from, next);
    if (stop < 0) return false;
    QWidget* field = fields[std::size_t(stop)];
    field->setFocus(Qt::TabFocusReason);
    // The whole field with some room around it (ensureWidgetVisible is content when a line
    // edit's text cursor shows, however much of the field is cut).
    const QRectF r = place(field);
    constexpr int room = 8;
    panel->ensureVisible(int(r.center().x()), int(r.center().y()), int(r.width() / 2) + room,
                         int(r.height() / 2) + room);
    return true;
}

void releaseFieldFocus(QScrollArea* panel) {
    if (QWidget* focused = QApplication::focusWidget(); focused && panel->isAncestorOf(focused)) focused->clearFocus();
}

} // namespace orvane
