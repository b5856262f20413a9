#pragma once
// Hooks of the shared test main.

#include <QCoreApplication>

#include <filesystem>
#include <memory>

// The application object of a test binary. The default makes a QCoreApplication; a
// binary that needs widgets defines this function itself and returns a QApplication.
std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv);

// The private temporary folder that holds this run's HOME, XDG folders and TMPDIR.
std::filesystem::path orvaneTestRoot();
