// The real executable run from a terminal that has no display (no DISPLAY, no
// WAYLAND_DISPLAY, no platform chosen): every command line ends with a status and says
// what it did. Results and "error: " lines (the missing display's too) go to standard
// output, warnings to standard error; what a line quotes from outside is printed as text,
// its control characters escaped. "--help" prints the usage, which the README shows too.
#include "ChildHome.h"

#include "app/Usage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct Result {
    int status = -1;
    QString out;
    QString err;
};

class NoDisplay : public ::testing::Test {
protected:
    // `display`: the DISPLAY to name (none when empty).
    Result run(const QStringList& args, const QString& display = {}) {
        QProcessEnvironment env = home.environment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
        if (!display.isEmpty()) env.insert("DISPLAY", display);
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ORVANE_EXE), args);
        EXPECT_TRUE(p.waitForFinished(120000)) << args.join(' ').toStdString();
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir dir;
    ChildHome home{dir.filePath("child")};
};

QString usage() { return QString::fromUtf8(orvane::usageText().data(), qsizetype(orvane::usageText().size())); }

const QString kNoDisplay = QStringLiteral(
    "error: no display for the editor window: neither DISPLAY nor WAYLAND_DISPLAY is set (--frame and --snapshot need none)\n");

} // namespace

TEST_F(NoDisplay, EveryCommandLineEndsWithAStatusAndSaysWhatItDid) {
    const QString file = dir.filePath("a-file");
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        QStringList args;
        int status;
        QString out; // standard output, whole; or the start of its one line, when `outStart`
        QString err; // standard error, whole
        bool outStart = false;
    };
    const Case cases[] = {
        // Runs that need the window.
        {{}, 1, kNoDisplay, ""},
        {{"notes.txt"}, 1, kNoDisplay, ""},
        {{"--frame"}, 1, kNoDisplay, "warning: --frame: no value follows it (a PNG path); the editor window opens instead\n"},
        {{"--snapshot"}, 1, kNoDisplay, "warning: --snapshot: no value follows it (a PNG path); the editor window opens instead\n"},
        {{"--selftest"}, 1, kNoDisplay, "warning: --selftest: no value follows it (a folder); the editor window opens instead\n"},
        {{"--flag"}, 1, kNoDisplay, "warning: --flag: not a flag of Orvane; ignored (orvane --help lists them)\n"},
        {{"--time", "3"}, 1, kNoDisplay, "warning: --time \"3\": ignored; set-up flags are for --frame and --snapshot\n"},
        // Help and version, whatever else is given.
        {{"--help"}, 0, usage(), ""},
        {{"--frame", "x.png", "--help"}, 0, usage(), ""},
        {{"--version"}, 0, "Orvane 1.0.0\n", ""},
        // Set-up values that are not used: the frame is written all the same.
        {{"--frame", "a.png", "--time", "soon"}, 0, "wrote a.png (1080x1080)\n",
         "warning: --time \"soon\": not a number; the playhead stays at 10 s\n"},
        {{"--frame", "a.png", "--audio", "/nonexistent.wav"}, 0, "wrote a.png (1080x1080)\n",
         QStringLiteral("warning: --audio \"/nonexistent.wav\": cannot load the sound file \u201Cnonexistent.wav\u201D: "
                        "the file does not exist; the project has no sound\n")},
        {{"--frame", "a.png", "--canvas", "640X360", "--look", "Sepia"}, 0, "wrote a.png (1080x1080)\n",
         "warning: --canvas \"640X360\": not WIDTHxHEIGHT in whole numbers; the canvas stays 1080x1080\n"
         "warning: --look \"Sepia\": not a look preset (clean, phosphor, green scope, amber scope, neon, film grain, "
         "soft glow); the look stays as it was\n"},
        {{"--frame", "a.png", "--time", "1", "--time", "2", "notes.txt"}, 0, "wrote a.png (1080x1080)\n",
         "warning: --time \"2\": given again; only the first --time counts\n"
         "warning: \"notes.txt\": ignored; only the editor window opens files\n"},
        // Values held within their range, and window flags a frame does not draw.
        {{"--frame", "a.png", "--canvas", "7x5", "--time", "inf"}, 0, "wrote a.png (64x64)\n",
         "warning: --time \"inf\": after the end of the project (10 s); the playhead is at 10 s\n"
         "warning: --canvas \"7x5\": a side is an even number from 64 to 8192; the canvas is 64x64\n"},
        {{"--frame", "g.png", "--side", "canvas", "--panel-height", "300", "--zoom", "5"}, 0, "wrote g.png (1080x1080)\n",
         "warning: --side \"canvas\": ignored; it changes only the window, which --frame does not draw (--snapshot does)\n"
         "warning: --panel-height \"300\": ignored; it changes only the window, which --frame does not draw (--snapshot does)\n"
         "warning: --zoom \"5\": ignored; it changes only the window, which --frame does not draw (--snapshot does)\n"},
        // Run flags that compete: the warning says which one runs.
        {{"--frame", "a.png", "--snapshot", "b.png"}, 0, "wrote b.png (1080x1080)\n",
         "warning: --frame \"a.png\" and --snapshot \"b.png\" are both given: one frame is rendered into \"b.png\"\n"},
        {{"--frame", "f.png", "--bench"}, 0, "wrote f.png (1080x1080)\n", "warning: --bench: not run, since --frame runs first\n"},
        {{"--frame", "f.png", "--selftest", "dir"}, 0, "wrote f.png (1080x1080)\n",
         "warning: --selftest \"dir\": not run, since --frame runs first\n"},
        // Errors name the path they concern.
        {{"--frame", ""}, 1, "error: cannot write \"\": the path is empty\n", ""},
        {{"--frame", "/proc/x.png"}, 1, "error: cannot write \"/proc/x.png\": ", "", true},
        {{"--frame", "a-file/a.png"}, 1, "error: cannot write \"a-file/a.png\": a.png: " + file + " is not a folder\n", ""},
        {{"--frame", "a-file/deeper/a.png"}, 1,
         "error: cannot write \"a-file/deeper/a.png\": a.png: " + file + " is not a folder\n", ""},
        {{"--frame", "missing/a.png"}, 1,
         "error: cannot write \"missing/a.png\": a.png: the folder " + dir.filePath("missing") + " does not exist\n", ""},
        // A self-test folder that cannot be made fails once, before any check.
        {{"--selftest", file + "/inside"}, 1, "error: cannot use the folder \"" + file + "/inside\": ", "", true},
        {{"--selftest", file}, 1, "error: cannot use the folder \"" + file + "\": it is not a folder\n", ""},
        {{"--selftest", ""}, 1, "error: cannot use the folder \"\": the path is empty\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.outStart) {
            EXPECT_TRUE(r.out.startsWith(c.out)) << r.out.toStdString();
            EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
        } else {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("x.png"))); // "--help" ran alone
}

TEST_F(NoDisplay, TheBenchThatOutranksTheSelfTestSaysSo) {
    const Result r = run({"--bench", "--selftest", dir.path()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.count('\n'), 7);
    EXPECT_EQ(r.err, "warning: --selftest \"" + dir.path() + "\": not run, since --bench runs first\n");
}

// A display that is named but not there is no display either: the platform's reason is
// said, where Qt would abort.
TEST_F(NoDisplay, ADisplayNamedButNotThereIsAnErrorToo) {
    const Result r = run({}, "/nonexistent/socket:0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "error: no display for the editor window: could not connect to display /nonexistent/socket:0\n");
    EXPECT_EQ(r.err, "");
}

// What a line quotes from outside is text: a value that holds an escape sequence or a
// line of its own shows its control characters escaped, and bytes that are not UTF-8 as
// such, so nothing reaches the terminal but the run's own lines.
TEST_F(NoDisplay, ValuesFromOutsideArePrintedAsText) {
    const QString looks = QStringLiteral("(clean, phosphor, green scope, amber scope, neon, film grain, soft glow)");
    const struct {
        QStringList args;
        QString out, err;
    } cases[] = {
        {{"--frame", "a.png", "--look", "x\x1b]0;t\x07"}, "wrote a.png (1080x1080)\n",
         "warning: --look \"x\\x1b]0;t\\x07\": not a look preset " + looks + "; the look stays as it was\n"},
        {{"--frame", "a.png", "--look", "x\nerror: forged"}, "wrote a.png (1080x1080)\n",
         "warning: --look \"x\\nerror: forged\": not a look preset " + looks + "; the look stays as it was\n"},
        {{"--frame", "a\nb.png"}, "wrote a\\nb.png (1080x1080)\n", ""},
        // A name that holds a backslash is not taken for one that holds an escape.
        {{"--frame", "g\x1b.png"}, "wrote g\\x1b.png (1080x1080)\n", ""},
        {{"--frame", "g\\x1b.png"}, "wrote g\\\\x1b.png (1080x1080)\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_TRUE(QFile::exists(dir.filePath("a\nb.png")));

    // A name that is not UTF-8, given through the shell (Qt's own arguments are text).
    QProcessEnvironment env = home.environment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/bin/sh"), {"-c", "exec \"$0\" --frame a.png --audio \"$(printf '\\200\\033.wav')\"", ORVANE_EXE});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(p.readAllStandardError(), QByteArray("warning: --audio \"\\x80\\x1b.wav\": its name is not UTF-8 text, which "
                                                   "Orvane cannot keep; the project has no sound\n"));
}

// The usage is one text: share/usage.txt, built into the program, and the README's
// command-line section shows it as it is.
TEST(Usage, TheReadmeShowsTheUsageHelpPrints) {
    QFile file(QStringLiteral(ORVANE_SOURCE_DIR "/share/usage.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), usage());

    QFile readme(QStringLiteral(ORVANE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype section = text.indexOf("\n## Command line\n");
    ASSERT_GE(section, 0);
    const QString fence = QStringLiteral("```text\n");
    const qsizetype start = text.indexOf(fence, section);
    ASSERT_GT(start, section);
    EXPECT_LT(start, text.indexOf("\n## ", section + 1)) << "the usage is not in the command-line section";
    const qsizetype end = text.indexOf("```\n", start + fence.size());
    ASSERT_GT(end, start);
    EXPECT_EQ(text.mid(start + fence.size(), end - start - fence.size()), usage());
}
