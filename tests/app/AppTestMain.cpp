// The shell's tests drive real widgets (the guide window, menus, message boxes): this
// binary needs a QApplication.
#include "ScreenScale.h"
#include "TestApp.h"

#include <QApplication>

// The shell's tests drive the real window and its menus: widgets need a QApplication, on
// an offscreen platform that also offers screens at other display scales.
std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    orvane::test::offerScaledScreens();
    return std::make_unique<QApplication>(argc, argv);
}
