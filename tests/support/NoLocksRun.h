#pragma once
// The environment of a run of the real executable on a disk without locks: every flock it
// makes is answered with ENOLCK (tests/support/NoLocks.cpp, preloaded).

#include <QProcessEnvironment>
#include <QString>

inline void refuseEveryLock(QProcessEnvironment& env) {
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORVANE_NOLOCKS_LIB));
    // A build with the address sanitizer would take the preloaded library going first for
    // a fault of its own.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
}
