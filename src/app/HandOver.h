#pragma once
// Files handed to the windowed program, on its command line or by a later start: taken
// as the system's bytes (a name need not be UTF-8), the first project file opened as
// File, Open does, one hand-over at a time and never under an open dialog; a file that
// does not open says why in the window's alert.

#include "CommandLine.h"
#include "HandOverMessage.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <string>
#include <vector>

namespace orvane {

class FilePanels;
class ProjectModel;

// The files named on the command line (the words that are neither flags nor a flag's
// value), made absolute, their bytes kept as given.
HandedFiles commandLineFiles(const Args& args);

// Opens the first ".orvane" file of `files` (in any letter case) as File, Open does
// (after the unsaved-changes prompt; for the window's project the file is read in the
// background, ProjectFiles::openFile); a failure goes to the project's exportError, about
// opening. Other files are passed over; with none among them, the first file is refused
// with the reason (not there, a folder, not a project file). A name the program cannot
// keep as text (not UTF-8) is refused with that reason. A path longer than any the program
// opens is refused with that reason, and the files after it are returned, to be handed
// over once the refusal has been seen; otherwise none are.
HandedFiles openHandedOver(ProjectModel& project, FilePanels& panels, const HandedFiles& files);

// Hand-overs in the order they came, each run from the event loop once no modal dialog
// (the unsaved-changes prompt, an alert, a file panel), menu or popup is open and no drag
// is under way (userHoldsSomething), no alert is waiting to come up and no file is still
// being read: one that arrives while
// the prompt asks about the open project waits for the answer, so prompts never stack
// and none names a project that is gone.
class HandOverQueue : public QObject {
public:
    HandOverQueue(ProjectModel& project, FilePanels& panels, QObject* parent = nullptr);

    // Queues a hand-over; it runs once start() has been called.
    void add(HandedFiles files);
    // Lets the queue run (after start-up).
    void start();
    // Nothing waiting and nothing being opened.
    bool idle() const { return waiting_.empty() && !busy_ && !opening(); }

private:
    void run();
    // A file handed over is still being read (in the background).
    bool opening() const;

    ProjectModel& project_;
    FilePanels& panels_;
    std::deque<HandedFiles> waiting_;
    bool busy_ = false;
    bool started_ = false;
    QTimer retry_; // while a modal dialog is open
};

} // namespace orvane
