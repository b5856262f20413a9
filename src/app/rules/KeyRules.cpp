#include "KeyRules.h"

#include "editor/rules/LocaleNumbers.h"

namespace orvane::KeyRules {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

} // namespace

bool spacePlays(const std::optional<QString>& editing, const QLocale& locale) {
    if (!editing) return true;
    QStringView s(*editing);
    while (!s.isEmpty() && isBlank(s.front())) s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back())) s.chop(1);
    // Other white space, a line break among it, is kept, and is no number.
    if (s.isEmpty() || s.front().isSpace() || s.back().isSpace()) return false;
    return parseNumber(s.toString(), locale).has_value();
}

Decision decide(int key, Qt::KeyboardModifiers modifiers, const std::optional<QString>& typed,
                const QLocale& locale) {
    const bool command = modifiers.testFlag(Qt::ControlModifier);
    const bool option = modifiers.testFlag(Qt::AltModifier);
    const bool control = modifiers.testFlag(Qt::MetaModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);

    if (command && !option && !control) {
        if (typed) return {}; // Ctrl+C and Ctrl+V copy and paste text in a field
        if (key == Qt::Key_C) return {Command::copyKey};
        if (key == Qt::Key_V) return {Command::pasteKeys};
        return {};
    }
    if (command || option || control) return {};

    if (key == Qt::Key_Space) {
        if (!spacePlays(typed, locale)) return {};
        return {Command::playPause, 0, typed.has_value()};
    }
    if (typed) return {}; // arrows, Delete and letters belong to the field
    switch (key) {
    case Qt::Key_Right:
        return {Command::stepFrames, shift ? 10 : 1};
    case Qt::Key_Left:
        return {Command::stepFrames, shift ? -10 : -1};
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return {Command::remove};
    case Qt::Key_M:
        return {Command::addMarker};
    default:
        return {};
    }
}

} // namespace orvane::KeyRules
