/*
 * Shows one long text in a single top-level window and lets the user copy it to the clipboard or
 * save it to a file. theWindow() holds the instance: show() builds it when there is none and
 * otherwise raises the existing one, and closing only hides it. The constructor lays out the
 * widgets and wires the two buttons to copyGuide() and saveCopy(), which both work from the stored
 * text_ rather than from the view. Saving reaches the file dialog, the beep and the folder view
 * through hooks(), so a replaced hook takes effect at the next save.
 */
#include "AIGuideWindow.h"

#include "KeyHandling.h"

#include "document/FileIO.h"
#include "editor/SafeOpen.h"
#include "editor/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {

namespace {

// A guarded pointer: deleting the window sets it to null, so the next show() builds a new one
// instead of using a freed object.
QPointer<AIGuideWindow>& theWindow() {
    static QPointer<AIGuideWindow> window;
    return window;
}

// Turns a white level from 0 to 1 into an opaque grey. Adding 0.5 makes the cast round to the
// nearest step: 0.12 gives 30.6, then 31.1, then 31. A level outside 0 to 1 would leave the range
// QColor accepts.
QColor grey(double white) {
    const int v = static_cast<int>(white * 255.0 + 0.5);
    return QColor(v, v, v);
}

// Dark whatever the desktop's theme, like the main window.
QPalette darkPalette() {
    QPalette palette;
    palette.setColor(QPalette::Window, grey(0.12));
    palette.setColor(QPalette::WindowText, grey(0.92));
    palette.setColor(QPalette::Base, grey(0.08));
    palette.setColor(QPalette::AlternateBase, grey(0.11));
    palette.setColor(QPalette::Text, grey(0.92));
    palette.setColor(QPalette::Button, grey(0.22));
    palette.setColor(QPalette::ButtonText, grey(0.92));
    palette.setColor(QPalette::Highlight, QColor(139, 107, 255));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, grey(0.55));
    return palette;
}

// Blocks in the dialog's own event loop until the user decides. Cancelling and an empty selection
// both come back as none, and a name typed without an extension gets "md".
std::optional<QString> chooseWithDialog(const QString& proposedPath) {
    QFileDialog dialog(AIGuideWindow::window(), QStringLiteral("Save a Copy…"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Markdown (*.md)"));
    dialog.setDefaultSuffix(QStringLiteral("md"));
    dialog.selectFile(proposedPath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// Shows the folder that holds the copy (the user just chose it); desktops offer no common
// way to select the file itself.
void revealInFolder(const QString& path) {
    openLocalFolder(QFileInfo(path).absolutePath());
}

} // namespace

// Built on first use and returned by reference, so a replacement stays in force until it is
// assigned again. saveCopy() tests each function before calling it: an empty chooseSavePath counts
// as cancelled, an empty beep or reveal is skipped.
AIGuideWindow::Hooks& AIGuideWindow::hooks() {
    static Hooks hooks{chooseWithDialog, [] { QApplication::beep(); }, revealInFolder};
    return hooks;
}

QString AIGuideWindow::introduction() {
    return QStringLiteral("Give this to ChatGPT, Claude or any AI assistant. It explains Orvane’s controls in its own words, "
                          "so the assistant can suggest settings, looks and timings that work. Copy it into the chat, or "
                          "save it and attach the file.");
}

AIGuideWindow* AIGuideWindow::window() { return theWindow().data(); }

void AIGuideWindow::discardForTesting() { delete theWindow().data(); }

AIGuideWindow* AIGuideWindow::show(const QString& text, const QString& file) {
    AIGuideWindow* window = theWindow().data();
    if (window == nullptr) {
        window = new AIGuideWindow(text, file);
        theWindow() = window;
        window->resize(640, 620);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The size is set first because the centring works from the frame's width and height.
            // This runs only for a new window, so a later show() does not centre it again.
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
    }
    // The qualified name is needed: the static show(text, file) hides QWidget's own show().
    window->QWidget::show();
    window->raise();
    window->activateWindow();
    return window;
}

AIGuideWindow::AIGuideWindow(const QString& text, const QString& file) : QWidget(nullptr, Qt::Window), text_(text), file_(file) {
    setObjectName(QStringLiteral("AIGuideWindow"));
    setWindowTitle(QStringLiteral("Guide for Your AI"));
    // The object has to survive a close, or show() would have no window to bring back.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A side window: the editor's keys leave it alone, and it never keeps the program
    // running after the editor window has closed.
    setProperty(KeyHandling::kSideWindowProperty, true);
    setAttribute(Qt::WA_QuitOnClose, false);
    setPalette(darkPalette());
    setAutoFillBackground(true);
    setMinimumSize(480, 400);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    intro_ = new QLabel(introduction(), this);
    intro_->setTextFormat(Qt::PlainText);
    intro_->setWordWrap(true);
    // Taken once the label has its parent, so it starts from the dark palette set above and
    // changes only the text colour.
    QPalette dimmed = intro_->palette();
    dimmed.setColor(QPalette::WindowText, grey(0.62));
    intro_->setPalette(dimmed);
    column->addWidget(intro_);

    auto* row = new QHBoxLayout;
    copyButton_ = new QPushButton(this);
    copyButton_->setDefault(true);
    QPalette accent = copyButton_->palette();
    accent.setColor(QPalette::Button, QColor(139, 107, 255));
    accent.setColor(QPalette::ButtonText, Qt::white);
    copyButton_->setPalette(accent);
    saveButton_ = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("Save a Copy…"), this);
    row->addWidget(copyButton_);
    row->addWidget(saveButton_);
    row->addStretch(1);
    column->addLayout(row);

    textView_ = new QPlainTextEdit(this);
    textView_->setReadOnly(true);
    // Comes after setReadOnly(), which sets interaction flags of its own; the other order would
    // lose selecting by keyboard.
    textView_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    textView_->setFont(theme::monoDigits(theme::TextStyle::callout));
    textView_->setFrameShape(QFrame::NoFrame);
    // The background is the same grey as the palette's Base: 0.08 rounds to 20.
    textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: rgb(20, 20, 20); border-radius: 8px; padding: 12px; }"));
    textView_->setPlainText(text_);
    column->addWidget(textView_, 1);

    // Gives the copy button its first label and icon; it was made without either.
    setCopied(false);
    connect(copyButton_, &QPushButton::clicked, this, &AIGuideWindow::copyGuide);
    connect(saveButton_, &QPushButton::clicked, this, &AIGuideWindow::saveCopy);

    // Closes as secondary windows on Linux do; closing only hides it.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

void AIGuideWindow::setCopied(bool copied) {
    copyButton_->setText(copied ? copiedTitle() : copyTitle());
    copyButton_->setIcon(QIcon::fromTheme(copied ? QStringLiteral("checkmark") : QStringLiteral("edit-copy")));
}

void AIGuideWindow::copyGuide() {
    QGuiApplication::clipboard()->setText(text_);
    setCopied(true);
    // Each press its own reset: a second press does not extend the first one's time.
    QTimer::singleShot(kCopiedMillis, this, [this] { setCopied(false); });
}

void AIGuideWindow::saveCopy() {
    const QString name = QFileInfo(file_).fileName();
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Only the file's name is kept: a guide at /opt/x/guide.md is proposed as guide.md in the
    // Downloads folder, or as the bare name when the system reports no such folder.
    const QString proposed = downloads.isEmpty() ? name : QDir(downloads).filePath(name);
    const std::optional<QString> path = hooks().chooseSavePath ? hooks().chooseSavePath(proposed) : std::nullopt;
    // Cancelling ends quietly; the beep is kept for a write that failed.
    if (!path || path->isEmpty()) return;
    // A copy in place whose folder could not be synced is there to be shown.
    if (!replaced(writeFileAtomically(*path, text_.toUtf8(), nullptr))) {
        if (hooks().beep) hooks().beep();
        return;
    }
    if (hooks().reveal) hooks().reveal(*path);
}

} // namespace orvane
