// The shell's tests drive real widgets (the guide window, menus, message boxes): this
// binary needs a QApplication.
#include "TestApp.h"

#include <QApplication>

// The shell's tests drive the real window and its menus: widgets need a QApplication.
std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}
