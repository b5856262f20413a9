#include "SessionNotice.h"

#include "Theme.h"
#include "editor/rules/MainWindowRules.h"

#include "document/History.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

SessionNotice::SessionNotice(History& history, QWidget* parent) : QFrame(parent), history_(history) {
    setObjectName(QStringLiteral("sessionNotice"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(122, 74, 18)); // a warm, dark amber: a warning, not an error
    palette.setColor(QPalette::WindowText, theme::primaryText());
    setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText); // the folder and the reason come from outside
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label_);
    connect(&history_, &History::sessionProblemChanged, this, &SessionNotice::refresh);
    refresh();
}

void SessionNotice::refresh() {
    const std::string& reason = history_.sessionError();
    // A problem of now first; else where another window's session file was kept.
    if (!reason.empty()) label_->setText(sessionNoticeText(QString::fromStdString(reason), history_.sessionFolder()));
    else if (!history_.sessionNote().isEmpty()) label_->setText(history_.sessionNote());
    setVisible(!reason.empty() || !history_.sessionNote().isEmpty());
}

} // namespace orvane
