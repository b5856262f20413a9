#pragma once
// What a windowed start that does not become the instance tells the user: in a small
// message box of its own (never an editor window), and on standard error for a terminal.

#include <QString>

#include <memory>

class QMessageBox;

namespace orvane {

// The note of a start waiting for the running instance to answer.
class WaitingNote {
public:
    WaitingNote();
    ~WaitingNote();
    WaitingNote(const WaitingNote&) = delete;
    WaitingNote& operator=(const WaitingNote&) = delete;

    // Shows `sentence` the first time and lets the note paint and answer; false once the
    // user has closed it or pressed Cancel (the wait is given up).
    bool update(const QString& sentence);

private:
    std::unique_ptr<QMessageBox> box_;
    bool closed_ = false;
};

// Says that Orvane runs for this session but takes no files from other starts, for
// `reason`, and waits until the user has read it.
void tellUnreachable(const QString& reason);

} // namespace orvane
