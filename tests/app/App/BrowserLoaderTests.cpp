// Where the program looks for its browser module: a program never takes
// the module of another build, in the build tree or installed.
#include "App/BrowserLoader.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
namespace fs = std::filesystem;
using vellquin::BrowserLoader::candidates;

TEST(BrowserLoaderTest, AProgramLooksBesideItselfThenInItsOwnBuildOrInstall) {
    const fs::path built = VELLQUIN_APP_PATH;
    const fs::path module = built.parent_path() / "vellquin-browser.so";
    // In the build tree: beside it, which is the build tree's app folder.
    EXPECT_EQ(candidates(built), (std::vector<fs::path>{module, module}));
    // The test program, elsewhere in the build tree, finds the app's.
    EXPECT_EQ(candidates(fs::path(VELLQUIN_APP_PATH).parent_path().parent_path() / "tests" / "vellquin_test_app").back(),
              module);

    // Installed under any prefix: the library folder under that prefix.
    for (const fs::path prefix : {"/usr", "/opt/vellquin", "/tmp/staged/usr/local"}) {
        const std::vector<fs::path> found = candidates(prefix / "bin" / "vellquin");
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0], prefix / "bin" / "vellquin-browser.so");
        EXPECT_EQ(found[1].filename(), "vellquin-browser.so");
        EXPECT_EQ(found[1].parent_path().filename(), "vellquin");
        const fs::path relative = found[1].lexically_relative(prefix);
        EXPECT_EQ(relative.begin()->string(), "lib") << found[1];
    }
}

} // namespace
