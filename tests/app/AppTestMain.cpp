#include "TestApp.h"

#include <QApplication>

// The key handling tests drive real widgets.
std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}
