// The open-with picker over a recording app catalogue: its entries, the
// chosen app that the system does not list, and "Other…".
#include "Features/Editor/OpenWithPicker.hpp"

#include "DraftFixtures.hpp"
#include "app/Features/Opening/OpeningFakes.hpp"
#include "app/Platform/MenuTesting.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/window.h>

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The same ID, name and path are registered in the fake catalogue of the picker test, so both
// tests speak of one app.
const OpenWithCatalog::Candidate openWithEditor{"org.gnome.gedit.desktop", "Text Editor", "/apps/gedit.desktop", {}};

} // namespace

TEST(OpenWithRowsTest, EntriesAndDeduplication) {
    // A folder's default is the app the desktop opens folders with, by its
    // name, else the file manager in words.
    EXPECT_EQ(sectionTitles(OpenWithRows::entries(Target::Kind::folder, {})),
              (std::vector<std::string>{"File manager", "—", "Other…"}));
    // The third argument names the desktop's folder app. The next check passes it for a file as
    // well, where it must be ignored and the entry stays "Default app".
    EXPECT_EQ(sectionTitles(OpenWithRows::entries(Target::Kind::folder, {}, "Thunar File Manager")),
              (std::vector<std::string>{"Thunar File Manager", "—", "Other…"}));
    EXPECT_EQ(sectionTitles(OpenWithRows::entries(Target::Kind::file, {}, "Thunar File Manager")),
              (std::vector<std::string>{"Default app", "—", "Other…"}));
    // Candidates get a section of their own between the default and "Other…"; with none, that
    // section and its dash are left out.
    EXPECT_EQ(sectionTitles(OpenWithRows::entries(Target::Kind::file, {openWithEditor})),
              (std::vector<std::string>{"Default app", "—", "Text Editor", "—", "Other…"}));

    std::vector<OpenWithCatalog::Candidate> list{openWithEditor};
    OpenWithCatalog::Candidate elsewhere = openWithEditor;
    // Only the path differs. The list stays at one, so two candidates with the same ID count as
    // the same app wherever they were found.
    elsewhere.path = "/other/gedit.desktop";
    OpenWithRows::add(list, elsewhere);
    EXPECT_EQ(list.size(), 1u);

    FakeApps apps;
    BookmarkAccess bookmarks{Bytes(32, 7)};
    // A link has no file to find apps for, so loading gives an empty list.
    auto link = openDraft(draftOfKind(Target::Kind::url));
    EXPECT_TRUE(OpenWithRows::load(*link, bookmarks, apps).empty());
}

TEST(OpenWithPickerTest, ChosenAppOtherAndCancel) {
    ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run";
    FakeApps apps;
    // No handlers are registered, so the system offers nothing for the file. The ID row for the
    // text editor is what lets the picker find the chosen app.
    apps.entries["/apps/gedit.desktop"] = {"org.gnome.gedit.desktop", "Text Editor"};
    apps.entries["/apps/vlc.desktop"] = {"vlc.desktop", "VLC"};
    apps.byID["org.gnome.gedit.desktop"] = "/apps/gedit.desktop";
    BookmarkAccess bookmarks{Bytes(32, 7)};
    auto draft = openDraft(draftOfKind(Target::Kind::file));
    // Set before the picker is built, so its first list must already contain this app.
    draft->setOpenWith("org.gnome.gedit.desktop");

    int asked = 0;
    // The dialog lambda reads this by reference, so filling it later changes the next answer.
    // While empty it means the dialog was cancelled.
    std::optional<OpenWithCatalog::Candidate> answer;
    Gtk::Window window;
    auto* picker = Gtk::make_managed<OpenWithPicker>(*draft, bookmarks, apps, [&](Gtk::Window* parent, auto done) {
        ++asked;
        // Asked over the window the picker is in.
        EXPECT_EQ(parent, &window);
        done(answer);
    });
    window.set_child(*picker);
    window.present();
    iterateUntil([&] { return picker->get_mapped(); });

    // Installed but not offered by the system: listed last and chosen.
    EXPECT_EQ(sectionTitles(picker->picker().entries()),
              (std::vector<std::string>{"Default app", "—", "Text Editor", "—", "Other…"}));
    EXPECT_EQ(picker->picker().shownTitle(), "Text Editor");

    // The literal pins the value of the "Other…" entry. The cancelled dialog must leave the draft
    // and the shown title as they were.
    picker->picker().choose("__other__");
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(draft->openWith(), "org.gnome.gedit.desktop");
    EXPECT_EQ(picker->picker().shownTitle(), "Text Editor");

    answer = OpenWithCatalog::Candidate{"vlc.desktop", "VLC", "/apps/vlc.desktop", {}};
    // The app picked earlier stays listed when another replaces it, so the list now holds Text
    // Editor and VLC. Picking VLC once more below keeps it at two.
    picker->picker().choose("__other__");
    EXPECT_EQ(draft->openWith(), "vlc.desktop");
    EXPECT_EQ(picker->candidates().back().name, "VLC");
    EXPECT_EQ(picker->picker().shownTitle(), "VLC");
    picker->picker().choose("__other__");
    EXPECT_EQ(picker->candidates().size(), 2u);

    // The empty value belongs to the default entry: it clears the stored app and does not store an
    // empty ID.
    picker->picker().choose("");
    EXPECT_EQ(draft->openWith(), std::nullopt);
    EXPECT_EQ(picker->picker().shownTitle(), "Default app");
    window.destroy();
}
