// What the windowed program sets up on its application before the window shows: a movie
// exported from the window then writes nothing on standard error (FFmpeg's and the
// encoder's lines stay off the terminal, as in the headless runs).
#include "app/WindowRun.h"

#include "TestApp.h"
#include "model/ProjectModel.h"
#include "render/Exporter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

using namespace orvane;

namespace {

// Runs `work` with standard error going to `path`; returns what was written there.
QByteArray standardErrorOf(const QString& path, const std::function<void()>& work) {
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(file, 2);
    ::close(file);
    work();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

} // namespace

TEST(WindowSetup, AnExportFromTheWindowWritesNothingOnStandardError) {
    // As a fresh process starts: FFmpeg at its default level.
    av_log_set_level(AV_LOG_INFO);
    prepareApplication(*static_cast<QApplication*>(QCoreApplication::instance()));
    const QString root = QString::fromStdString(orvaneTestRoot().string());
    const QString movie = root + QStringLiteral("/window-export.mov");
    auto project = ProjectModel::demo();
    project->setCanvas(128, 128);
    project->setDuration(1);
    project->setFPS(6);
    const QByteArray err = standardErrorOf(root + QStringLiteral("/stderr.txt"), [&] {
        Exporter::shared().exportVideoAndWait(*project, movie);
    });
    EXPECT_FALSE(project->exportError().has_value()) << project->exportError()->toStdString();
    EXPECT_GT(QFileInfo(movie).size(), 0);
    EXPECT_TRUE(err.isEmpty()) << err.left(2000).toStdString();
}
