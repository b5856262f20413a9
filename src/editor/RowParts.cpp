#include "editor/RowParts.h"

#include "editor/Icons.h"
#include "editor/Theme.h"
#include "editor/Watch.h"

namespace orvane {

QLabel* fixedLabel(const QString& text, int width, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    return label;
}

QLabel* linkMark(int size, QWidget* parent) {
    auto* mark = new QLabel(parent);
    mark->setFixedSize(size, size);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(icons::tinted(QStringLiteral("waveform"), theme::accent(), 9).pixmap(9, 9));
    mark->setToolTip(QString::fromUtf8(kLinkMarkHelp));
    return mark;
}

Coalescer* followPlayheadWhileAnimated(QObject* owner, ProjectModel& project, const LayerWatch* watch, Param p,
                                       std::function<void()> refresh) {
    auto* c = new Coalescer(owner, std::move(refresh));
    QObject::connect(&project, &ProjectModel::changed, c, [c, watch, p](ProjectModel::Field f) {
        if (f != ProjectModel::Field::time) return;
        const LayerModel* l = watch->layer();
        if (l && l->isAnimated(p)) c->request();
    });
    return c;
}

} // namespace orvane
