#include "StartNotes.h"

#include "Terminal.h"

#include "model/FileLock.h"
#include "model/FileVersion.h"
#include "model/ShownText.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include <fcntl.h>
#include <unistd.h>

namespace orvane {

WaitingNote::WaitingNote(QString lockPath) : lockPath_(std::move(lockPath)) {}

WaitingNote::~WaitingNote() {
    box_.reset();
    // The note's lock file goes with the last start that showed the note: removed while
    // it is locked and still the file under its name, so only this start's own goes. A
    // start that waits on it meanwhile finds it gone once it takes the lock, and makes
    // another.
    if (held_ && isNamedFile(fd_, QFile::encodeName(lockPath_))) ::unlink(QFile::encodeName(lockPath_).constData());
    if (fd_ >= 0) ::close(fd_); // the next waiting start shows the note
}

bool WaitingNote::mayShow() {
    const QByteArray local = QFile::encodeName(lockPath_);
    for (;;) {
        if (fd_ < 0) {
            fd_ = ::open(local.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (fd_ < 0) return true;
        }
        const int locked = lockFileNow(fd_, local);
        if (locked != 0) return noLocksHere(locked);
        // The holder before removed the file as it ended: a lock on a file nobody finds
        // any more keeps no other start from showing a note. The one there now is tried.
        if (isNamedFile(fd_, local)) {
            held_ = true;
            return true;
        }
        ::close(fd_);
        fd_ = -1;
    }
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
