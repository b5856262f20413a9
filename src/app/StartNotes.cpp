#include "StartNotes.h"

#include "Terminal.h"

#include "model/ShownText.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvane {

WaitingNote::WaitingNote(QString lockPath) : lockPath_(std::move(lockPath)) {}

WaitingNote::~WaitingNote() {
    box_.reset();
    if (fd_ >= 0) ::close(fd_); // the next waiting start shows the note
}

bool WaitingNote::mayShow() {
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return true;
    }
    int locked;
    do locked = ::flock(fd_, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0;
}

bool WaitingNote::update(const QString& sentence) {
    if (closed_) return false;
    if (!told_) {
        printErrorLine(sentence.toStdString());
        told_ = true;
    }
    if (!box_ && mayShow()) {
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
