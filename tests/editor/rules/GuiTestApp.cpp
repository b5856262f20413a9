// The rules that measure text (fitting, eliding) need fonts, so this binary makes a
// QGuiApplication on the offscreen platform; no widget is made.
#include "TestApp.h"

#include <QGuiApplication>

std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QGuiApplication>(argc, argv);
}
