#pragma once
// Small pieces the parameter and look rows share: a fixed-width one-line label, the
// sound-link mark, and the blank that stands in for the keyframe buttons.

#include "model/ProjectModel.h"

#include <QLabel>
#include <QString>

#include <functional>

namespace orvane {

class Coalescer;
class LayerWatch;

// Calls `refresh` (coalesced) when the playhead moves while parameter `p` of the watched
// layer is animated; a parameter without keys never hears of the playhead.
Coalescer* followPlayheadWhileAnimated(QObject* owner, ProjectModel& project, const LayerWatch* watch, Param p,
                                       std::function<void()> refresh);

// A one-line label of a fixed width that shows its whole text: a text too wide for it
// ("Opacity %" in 64 points) is drawn smaller, down to kLeastTextSize pixels.
class FittedLabel : public QLabel {
public:
    static constexpr int kLeastTextSize = 9;
    FittedLabel(const QString& text, int width, QWidget* parent);
    void setFittedText(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    QFont base_;
    bool fitting_ = false;
};

// A one-line label `width` wide, leading-aligned, plain text, shown whole.
FittedLabel* fixedLabel(const QString& text, int width, QWidget* parent);

// The "waveform" mark in the accent colour with its help text; `size` square.
QLabel* linkMark(int size, QWidget* parent);

// Side-panel fields take the focus from a click only: a window's activation must not park
// the focus in a field nobody is typing in, since a focused field skips refreshes.
inline void clickFocusOnly(QWidget* field) { field->setFocusPolicy(Qt::ClickFocus); }

// The help text of every sound-link mark.
inline constexpr const char* kLinkMarkHelp = "Sound moves this (Audio Links in the bottom panel)";

} // namespace orvane
