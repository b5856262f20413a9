#include "editor/RowParts.h"

#include "editor/FitText.h"
#include "editor/Icons.h"
#include "editor/Theme.h"
#include "editor/Watch.h"

namespace orvane {

FittedLabel::FittedLabel(const QString& text, int width, QWidget* parent) : QLabel(parent), base_(font()) {
    setTextFormat(Qt::PlainText);
    setFixedWidth(width);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(false);
    setFittedText(text);
}

void FittedLabel::setFittedText(const QString& text) {
    const FittedText fit = fitText({text}, base_, contentsRect().width(), kLeastTextSize, TextRoom::advance);
    if (font() != fit.font) setFont(fit.font);
    setText(text);
}

FittedLabel* fixedLabel(const QString& text, int width, QWidget* parent) { return new FittedLabel(text, width, parent); }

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
