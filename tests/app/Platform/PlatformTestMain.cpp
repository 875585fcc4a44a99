// The platform tests' entry: a private XDG tree for the whole run (installed
// apps, default handlers and autostart entries come only from there), the X11
// backend for GDK and no accessibility bus.

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <filesystem>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/vellquin-platform-XXXXXX";
    const fs::path root = g_mkdtemp(pattern);
    for (const char* folder : {"data", "config", "system-data", "system-config"}) fs::create_directories(root / folder);
    g_setenv("XDG_DATA_HOME", (root / "data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_HOME", (root / "config").c_str(), TRUE);
    g_setenv("XDG_DATA_DIRS", (root / "system-data").c_str(), TRUE);
    g_setenv("XDG_CONFIG_DIRS", (root / "system-config").c_str(), TRUE);
    g_unsetenv("XDG_CURRENT_DESKTOP");
    g_setenv("GDK_BACKEND", "x11", TRUE);
    g_setenv("GTK_A11Y", "none", TRUE);
    g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
    vellquin::testing::testRoot() = root;

    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return result;
}
