// The desktop's trash: a file put there can be taken back, with the record
// a file manager reads to restore it; a link goes itself.
#include "Platform/Trash.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "support/ReadFile.hpp"

#include <gtest/gtest.h>

#include <glib.h>

#include <fstream>

using namespace vellquin;
using namespace vellquin::testing;
namespace fs = std::filesystem;

TEST(TrashTest, AFileGoesToTheTrashWithItsRecordAndALinkGoesItself) {
    const fs::path folder = testRoot() / "trash-case";
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the content is written before
    // the file is moved.
    std::ofstream(folder / "library-0000000b.json") << "kept";
    std::ofstream(folder / "target.json") << "pointed at";
    fs::create_symlink(folder / "target.json", folder / "link.json");
    // The desktop trash layout keeps the contents under files and a matching .trashinfo record
    // under info.
    const fs::path trash = fs::path(g_get_user_data_dir()) / "Trash";

    ASSERT_TRUE(Trash::put((folder / "library-0000000b.json").string()));
    EXPECT_FALSE(fs::exists(folder / "library-0000000b.json"));
    EXPECT_EQ(readFile(trash / "files" / "library-0000000b.json"), "kept");
    const std::string record = readFile(trash / "info" / "library-0000000b.json.trashinfo");
    EXPECT_NE(record.find("Path=" + (folder / "library-0000000b.json").string()), std::string::npos) << record;

    ASSERT_TRUE(Trash::put((folder / "link.json").string()));
    // symlink_status looks at the link itself, whereas a plain exists would follow it and answer
    // for the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link.json")));
    EXPECT_TRUE(fs::is_symlink(trash / "files" / "link.json"));
    // The target keeps its place and content, so the link was not followed.
    EXPECT_EQ(readFile(folder / "target.json"), "pointed at");

    // A missing file is reported through the return value.
    EXPECT_FALSE(Trash::put((folder / "never-there.json").string()));
    fs::remove_all(folder);
}
