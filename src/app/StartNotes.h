#pragma once
// What a windowed start that does not become the instance tells the user: in a small
// message box of its own (never an editor window), and on standard error for a terminal.

#include <QString>

#include <memory>

class QMessageBox;

namespace orvane {

// The note of a start waiting for the running instance to answer. However many starts
// wait at once (a desktop opening 200 files starts the program 200 times), one note shows
// at a time: the start that holds the note's lock (`lockPath`, a file beside the instance
// lock, held with flock for as long as the note lives) shows it, and the others wait
// without one, each taking the lock over when it comes free. The start that showed the
// note removes the lock's file as it ends, so none stays once the waiting is over. Every
// waiting start says that it waits on standard error, for a terminal.
class WaitingNote {
public:
    explicit WaitingNote(QString lockPath);
    ~WaitingNote();
    WaitingNote(const WaitingNote&) = delete;
    WaitingNote& operator=(const WaitingNote&) = delete;

    // Says `sentence` the first time, shows it in the note once this start holds the
    // note's lock, and lets the note paint and answer; false once the user has closed it
    // or pressed Cancel (the wait is given up).
    bool update(const QString& sentence);

private:
    // Whether this start may show the note: it holds the note's lock now, or no lock can
    // be had here at all (a folder that cannot be written), where every start shows its own.
    bool mayShow();

    QString lockPath_;
    int fd_ = -1;
    bool held_ = false; // this start holds the note's lock
    std::unique_ptr<QMessageBox> box_;
    bool told_ = false;
    bool closed_ = false;
};

// Says that Orvane runs for this session but takes no files from other starts, for
// `reason`, and waits until the user has read it.
void tellUnreachable(const QString& reason);

} // namespace orvane
