#include "TestApp.h"

#include <QApplication>

// The shell's tests drive the real window and its menus: widgets need a QApplication.
std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}
