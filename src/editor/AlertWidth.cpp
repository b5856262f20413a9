#include "AlertWidth.h"

#include "editor/rules/MainWindowRules.h"

#include <QFontMetricsF>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

#include <algorithm>

namespace orvane {

void keepTitleWhole(QMessageBox& box) {
    QFont bold = box.font();
    bold.setBold(true);
    const int least = alertLeastWidth(QFontMetricsF(bold).horizontalAdvance(box.windowTitle()));
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) {
        box.setMinimumWidth(least);
        return;
    }
    // A row of its own under everything, as wide as the title needs within the margins.
    const QMargins m = grid->contentsMargins();
    grid->addItem(new QSpacerItem(std::max(0, least - m.left() - m.right()), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
}

} // namespace orvane
