// This test binary drives real widgets: it needs a QApplication.
#include "TestApp.h"

#include <QApplication>

std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}
