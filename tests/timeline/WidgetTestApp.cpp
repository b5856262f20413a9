// This test binary drives real widgets: it needs a QApplication, on an offscreen platform
// that also offers screens at other display scales.
#include "ScreenScale.h"
#include "TestApp.h"

#include <QApplication>

std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    orvane::test::offerScaledScreens();
    return std::make_unique<QApplication>(argc, argv);
}
