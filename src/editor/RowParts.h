#pragma once
// Small pieces the parameter and look rows share: a fixed-width one-line label, the
// sound-link mark, and the blank that stands in for the keyframe buttons.

#include <QLabel>
#include <QString>

namespace orvane {

// A one-line label `width` wide, leading-aligned, plain text.
QLabel* fixedLabel(const QString& text, int width, QWidget* parent);

// The "waveform" mark in the accent colour with its help text; `size` square.
QLabel* linkMark(int size, QWidget* parent);

// The help text of every sound-link mark.
inline constexpr const char* kLinkMarkHelp = "Sound moves this (Audio Links in the bottom panel)";

} // namespace orvane
