#pragma once
// The "Guide for Your AI" window: the guide for AI assistants as selectable monospaced
// text, with "Copy Guide" (to the clipboard) and "Save a Copy…". One window per process:
// closing (also with Escape or Ctrl+W) only hides it, and showing it again brings back the same window with the text
// it was first made with.
//
// It is a side window: Ctrl+C copies the selected text here rather than a keyframe, while
// Space and the other plain editor keys act on the project as in the editor window.

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orvane {

class AIGuideWindow : public QWidget {
    Q_OBJECT

public:
    // What the window asks of the desktop, replaceable by tests.
    struct Hooks {
        // The save panel: proposes `proposedPath` (the guide's name in the Downloads
        // folder), returns the chosen path or none when cancelled.
        std::function<std::optional<QString>(const QString& proposedPath)> chooseSavePath;
        // Sounds when a copy could not be written.
        std::function<void()> beep;
        // Shows a written copy in the file viewer.
        std::function<void(const QString& path)> reveal;
    };
    static Hooks& hooks();

    // Shows the window, making it on first use with `text` (read from `file`); later calls
    // only bring it to the front.
    static AIGuideWindow* show(const QString& text, const QString& file);
    // The one window, or null before the first show.
    static AIGuideWindow* window();
    // Deletes the window so a test starts without one.
    static void discardForTesting();

    static QString introduction();
    static QString copyTitle() { return QStringLiteral("Copy Guide"); }
    static QString copiedTitle() { return QStringLiteral("Copied"); }
    // How long "Copied" stays after a press.
    static constexpr int kCopiedMillis = 2000;

    QString text() const { return text_; }
    QString file() const { return file_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* saveButton() const { return saveButton_; }
    QPlainTextEdit* textView() const { return textView_; }

    // "Copy Guide": the text to the clipboard, "Copied" for 2 s from this press.
    void copyGuide();
    // "Save a Copy…": the save panel, then the text written atomically as UTF-8; a
    // failed write beeps and writes nothing.
    void saveCopy();

private:
    AIGuideWindow(const QString& text, const QString& file);
    void setCopied(bool copied);

    QString text_;
    QString file_;
    QLabel* intro_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPlainTextEdit* textView_ = nullptr;
};

} // namespace orvane
