// Test entry point shared by every test binary.
//
// Before anything else runs it points HOME and the XDG folders at a fresh temporary
// folder (removed at exit) and selects the offscreen platform, so no test can touch a
// user's files or need a display, however the binary is started. Qt's global thread pool
// gets the program's cap (one thread) in every binary that links the render library, so
// pictures are made as the program makes them. It then creates the Qt application object
// the binary asks for (see TestApp.h) and runs every test.
#include "TestApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::filesystem::path g_root;

void removeRoot() {
    std::error_code ec;
    if (!g_root.empty()) std::filesystem::remove_all(g_root, ec);
}

bool isolateHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    g_root = pattern;
    std::atexit(removeRoot);
    const auto set = [](const char* name, const char* sub) {
        const auto dir = g_root / sub;
        std::filesystem::create_directories(dir);
        ::setenv(name, dir.c_str(), 1);
    };
    set("HOME", "home");
    set("XDG_DATA_HOME", "home/.local/share");
    set("XDG_CONFIG_HOME", "home/.config");
    set("XDG_CACHE_HOME", "home/.cache");
    set("XDG_STATE_HOME", "home/.local/state");
    set("XDG_RUNTIME_DIR", "runtime");
    set("TMPDIR", "tmp");
    std::filesystem::permissions(g_root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    return true;
}

} // namespace

// Binaries that need widgets define their own (strong) version returning a QApplication.
__attribute__((weak)) std::unique_ptr<QCoreApplication> orvaneMakeTestApp(int& argc, char** argv) {
    return std::make_unique<QCoreApplication>(argc, argv);
}

std::filesystem::path orvaneTestRoot() { return g_root; }

// The program's cap on Qt's global thread pool (render/Parallel.h), where the binary links
// the render library; absent from the binaries of the layers below it.
namespace orvane {
__attribute__((weak)) void keepQtImageWorkOnOneThread();
}

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!isolateHome()) return 2;
    if (orvane::keepQtImageWorkOnOneThread) orvane::keepQtImageWorkOnOneThread();
    ::testing::InitGoogleTest(&argc, argv);
    auto app = orvaneMakeTestApp(argc, argv);
    return RUN_ALL_TESTS();
}
