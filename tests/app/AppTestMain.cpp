#include "TestApp.h"

#include <QGuiApplication>

std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QGuiApplication>(argc, argv);
}
