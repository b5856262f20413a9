/*
 * Builds a strip with one selectable, word-wrapped label on the given ground colour, and ties the
 * strip's visibility to whether there is text to say.
 */
#include "NoticeStrip.h"

#include "Theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

NoticeStrip::NoticeStrip(const QColor& ground, QWidget* parent) : QFrame(parent) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ground);
    palette.setColor(QPalette::WindowText, theme::primaryText());
    setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText); // names and reasons come from outside
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_);
    // Nothing has been said yet, so the strip starts without taking room.
    setVisible(false);
}

void NoticeStrip::say(const QString& text) {
    // An empty text only hides the strip; the label keeps its last words.
    if (!text.isEmpty()) label_->setText(text);
    setVisible(!text.isEmpty());
}

} // namespace orvane
