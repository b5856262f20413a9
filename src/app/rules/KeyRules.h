#pragma once
// The application-wide key rules as pure decisions: what a key press means given the
// modifiers held and the text being typed in its window. The key handling (KeyHandling.h)
// reads the window and carries the decision out on the project.

#include <QLocale>
#include <QString>
#include <Qt>

#include <optional>

namespace orvane::KeyRules {

// Whether Space should play or pause, given the text being typed (none when nothing is
// typed) in a field of `locale`. Nothing typed: yes. Otherwise the text trimmed of spaces
// and tabs at both ends (line breaks are kept, and are no number) must be a number as the
// number fields read it (parseNumber in editor/rules/LocaleNumbers.h: a full stop, a comma or
// the locale's own decimal mark, a sign and an exponent allowed): " 24 ", "-30", "2,5" and
// "2.5e1" play; "12a", a word, "" and "inf" type.
bool spacePlays(const std::optional<QString>& editing, const QLocale& locale = QLocale());

enum class Command {
    none,        // the key continues to the focused widget and the menus
    playPause,   // Space: end typing if needed, then toggle playback (not on a repeat)
    stepFrames,  // arrows: pause and step `frames` frames from the playhead's frame
    remove,      // Delete or Backspace: the selected link (in the sound-links editor) or the picked key
    addMarker,   // M: a marker at the playhead
    copyKey,     // Ctrl+C: copy the picked key
    pasteKeys,   // Ctrl+V: paste the key clipboard at the playhead
};

struct Decision {
    Command command = Command::none;
    int frames = 0;         // stepFrames: +-1, or +-10 with Shift
    bool endTyping = false; // playPause: a number was being typed; commit it first
};

// The decision for a key press (a Qt::Key) with `modifiers` held, while `typed` is the
// text being typed in its window (none when nothing is). Ctrl stands for the design's
// Command key; Alt and Meta stand for Option and Control, with which nothing is handled.
// Shift, keypad and group-switch flags do not count, except that Shift makes a step ten
// frames. Whether a command then finds something to act on (a picked key, a clipboard)
// is for the caller: when it does not, the key continues. `locale` is the typed field's.
Decision decide(int key, Qt::KeyboardModifiers modifiers, const std::optional<QString>& typed,
                const QLocale& locale = QLocale());

} // namespace orvane::KeyRules
