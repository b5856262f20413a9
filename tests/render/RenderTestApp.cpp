// The render tests paint with QPainter on images, which wants a GUI application.
#include "TestApp.h"

#include <QGuiApplication>

std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QGuiApplication>(argc, argv);
}
