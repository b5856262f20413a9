// Imports every SVG file under /usr/share as a guide and prints how many give one and
// why the others do not. Disabled by default (it depends on what the machine holds);
// run it with --gtest_also_run_disabled_tests --gtest_filter='*SVGSweep*'.
#include "document/SVGLoader.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace orvane;

TEST(SVGSweep, DISABLED_EverySvgFileOnThisMachineImports) {
    QDirIterator it(QStringLiteral("/usr/share"), {QStringLiteral("*.svg")}, QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    int files = 0;
    int guides = 0;
    std::map<QString, int> reasons;
    qint64 slowest = 0;
    QString slowestFile;
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        QElapsedTimer t;
        t.start();
        const auto guide = SVGLoader::loadGuide(path);
        const qint64 ms = t.elapsed();
        if (ms > slowest) {
            slowest = ms;
            slowestFile = path;
        }
        if (guide) {
            ++guides;
            for (const Point& p : guide->points) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << path.toStdString();
        } else {
            std::printf("no guide: %s: %s\n", qPrintable(path), qPrintable(guide.reason));
            // Group by the reason's first clause (the XML error's details vary per file).
            ++reasons[guide.reason.section(QStringLiteral(" (the XML is broken"), 0, 0) +
                      (guide.reason.contains(QStringLiteral("XML is broken")) ? QStringLiteral(" (broken XML)") : QString())];
        }
    }
    std::printf("%d SVG files, %d give a guide, slowest %lld ms (%s)\n", files, guides, static_cast<long long>(slowest),
                qPrintable(slowestFile));
    for (const auto& [reason, count] : reasons) std::printf("  %5d  %s\n", count, qPrintable(reason));
    EXPECT_GT(files, 0);
}
