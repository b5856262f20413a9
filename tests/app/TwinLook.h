#pragma once
// A twin of the program's window, built in the test's process to find where to point: the
// program's look (theme, icons) and the preferences of a new home, so it lays out as the
// program's window does at the same size.

#include "editor/Icons.h"
#include "editor/Prefs.h"
#include "editor/Theme.h"

#include <QApplication>

inline void prepareTwinLook() {
    orvane::theme::apply(*static_cast<QApplication*>(QCoreApplication::instance()));
    orvane::icons::init();
    orvane::Prefs& prefs = orvane::Prefs::shared();
    prefs.setMemoryOnly(true);
    prefs.setOverlay(QStringLiteral("sideTab"), QStringLiteral("layer"));
    prefs.setOverlay(QStringLiteral("timelineHeight"), 250);
}
