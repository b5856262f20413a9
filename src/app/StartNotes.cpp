#include "StartNotes.h"

#include "Terminal.h"

#include "model/ShownText.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace orvane {

WaitingNote::WaitingNote() = default;
WaitingNote::~WaitingNote() = default;

bool WaitingNote::update(const QString& sentence) {
    if (closed_) return false;
    if (!box_) {
        printErrorLine(sentence.toStdString());
        box_ = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Orvane"), sentence,
                                             QMessageBox::Cancel);
        box_->setTextFormat(Qt::PlainText);
        QObject::connect(box_.get(), &QMessageBox::finished, [this] { closed_ = true; });
        box_->show();
    }
    // The wait runs on this thread: the note paints and hears its button between slices.
    QCoreApplication::processEvents();
    return !closed_;
}

void tellUnreachable(const QString& reason) {
    const QString text = QStringLiteral("Orvane is already running, but it cannot take files from another start: ") +
                         boundedText(reason, kReasonTextMax) + QStringLiteral(". Open them from its File menu.");
    printErrorLine(text.toStdString());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvane"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace orvane
