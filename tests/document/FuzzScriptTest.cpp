// scripts/fuzz.sh run in a copy of the tree where the build and the fuzzer are stand-ins:
// it hands the fuzzer only seed folders that exist (libFuzzer stops at once on a missing
// one), for every target.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

void writeScript(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

TEST(FuzzScript, RunsWithoutARegressionsFolder) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir r(root.path());
    ASSERT_TRUE(r.mkpath("scripts") && r.mkpath("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORVANE_FUZZ_DIR "/../scripts/fuzz.sh"), r.filePath("scripts/fuzz.sh")));
    // The build does nothing here; the fuzzer, as libFuzzer does, refuses a seed folder
    // that is not there.
    writeScript(r.filePath("bin/cmake"), "#!/bin/sh\nexit 0\n");
    for (const char* target : {"project", "svg", "sound"}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(r.mkpath(QStringLiteral("fuzz/corpus/%1").arg(target)));
        ASSERT_TRUE(r.mkpath("build-fuzz/fuzz"));
        writeScript(r.filePath(QStringLiteral("build-fuzz/fuzz/orvane_fuzz_%1").arg(target)),
                    "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in -*) ;; *) [ -d \"$a\" ] || "
                    "{ echo \"missing $a\" >&2; exit 1; } ;; esac; done\necho fuzzed \"$#\"\n");
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", r.filePath("bin") + ":" + env.value("PATH"));
        run.setProcessEnvironment(env);
        run.start("bash", {r.filePath("scripts/fuzz.sh"), target, "1"});
        ASSERT_TRUE(run.waitForFinished(30000));
        EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        EXPECT_TRUE(run.readAllStandardOutput().startsWith("fuzzed"));
    }
}
