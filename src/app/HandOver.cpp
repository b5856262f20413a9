#include "HandOver.h"

#include "ArgumentCheck.h"

#include "document/ProjectFiles.h"
#include "document/ProjectOpening.h"
#include "editor/UserHold.h"
#include "model/ProjectModel.h"
#include "model/ShownText.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>

#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {

bool isProjectFile(const QByteArray& path) {
    return namesProjectFile(std::string_view(path.constData(), static_cast<std::size_t>(path.size())));
}

bool exists(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0;
}

// Why a file that is not named as a project is not opened.
QString otherFileReason(const QByteArray& path) {
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return QStringLiteral("the file does not exist");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("it is a folder");
    return QStringLiteral("it is not an Orvane project; Orvane opens files whose names end in .") +
           QLatin1String(kProjectExtension);
}

// The current folder as the system's bytes.
QByteArray currentFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (1u << 20)) return QFile::encodeName(QDir::currentPath());
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

} // namespace

HandedFiles commandLineFiles(const Args& args) {
    HandedFiles files;
    QByteArray folder;
    for (const std::string& word : fileWords(args)) {
        QByteArray a = QByteArray::fromStdString(word);
        if (!a.startsWith('/')) {
            if (folder.isEmpty()) folder = currentFolder();
            a = folder + (folder.endsWith('/') ? "" : "/") + a;
        }
        files << a;
    }
    return files;
}

HandedFiles openHandedOver(ProjectModel& project, FilePanels& panels, const HandedFiles& files) {
    const auto refuse = [&project](const QString& name, const QString& reason) {
        project.setExportError(couldNotOpenText(name, reason), ErrorSubject::opening);
    };
    const auto it = std::find_if(files.begin(), files.end(), isProjectFile);
    if (it == files.end()) {
        // Only other files: the first says why it does not open.
        if (!files.isEmpty()) refuse(QFile::decodeName(files.front()), otherFileReason(files.front()));
        return {};
    }
    if (it->size() > qsizetype(HandOverReader::kMaxPath)) {
        // No file has such a path: refused for what it is, and the rest still counts.
        refuse(QFile::decodeName(it->sliced(it->lastIndexOf('/') + 1)),
               QStringLiteral("its path is longer than the %1 KiB Orvane takes").arg(HandOverReader::kMaxPath / 1024));
        return HandedFiles(it + 1, files.end());
    }
    const std::optional<QString> path = pathOfWord(std::string_view(it->constData(), static_cast<std::size_t>(it->size())));
    if (!path) {
        // The program names its files by text, and this name has bytes that are not
        // UTF-8: opened, it could not be saved again under its own name.
        refuse(QFile::decodeName(*it),
               exists(*it) ? QStringLiteral("its name is not UTF-8 text, which Orvane cannot keep; rename the file to open it")
                           : QStringLiteral("the file does not exist"));
        return {};
    }
    if (!ProjectFiles::confirmDiscard(project, panels)) return {};
    ProjectFiles::openFile(project, panels, *path);
    return {};
}

HandOverQueue::HandOverQueue(ProjectModel& project, FilePanels& panels, QObject* parent)
    : QObject(parent), project_(project), panels_(panels) {
    retry_.setSingleShot(true);
    retry_.setInterval(100);
    connect(&retry_, &QTimer::timeout, this, &HandOverQueue::run);
}

void HandOverQueue::add(HandedFiles files) {
    waiting_.push_back(std::move(files));
    // From the event loop, never inside the caller (a socket's signal, a dialog's loop).
    QTimer::singleShot(0, this, &HandOverQueue::run);
}

void HandOverQueue::start() {
    started_ = true;
    QTimer::singleShot(0, this, &HandOverQueue::run);
}

void HandOverQueue::run() {
    if (!started_ || busy_ || waiting_.empty()) return;
    if (userHoldsSomething() || project_.exportError() || opening()) {
        // A dialog is asking something: its answer may change what the next hand-over
        // does (a prompt about the project it would replace), so it goes first. A menu
        // open or a drag under way: the project is not replaced under the user's hand. An
        // error not yet cleared is an alert on its way up (it comes a turn later) or still
        // shown. A file still being read becomes the project the next hand-over asks about.
        retry_.start();
        return;
    }
    busy_ = true;
    const HandedFiles files = std::move(waiting_.front());
    waiting_.pop_front();
    HandedFiles rest = openHandedOver(project_, panels_, files);
    if (!rest.isEmpty()) waiting_.push_front(std::move(rest)); // after its refusal is seen
    busy_ = false;
    // The next one after what this one showed (an alert comes up on a later turn).
    if (!waiting_.empty()) QTimer::singleShot(0, this, &HandOverQueue::run);
}

bool HandOverQueue::opening() const {
    const ProjectOpening* o = ProjectOpening::find(project_);
    return o != nullptr && o->opening().has_value();
}

} // namespace orvane
