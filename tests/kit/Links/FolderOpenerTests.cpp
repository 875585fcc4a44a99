// The apps that open folders, and the Linux identities of catalogued apps.
#include "Links/AppAliases.hpp"
#include "Links/FolderOpenerCatalog.hpp"

#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

// The apps offered to open a folder, section by section as a person sees
// them: the file manager, shown as "Files", then the terminals, the code
// editors and the git clients, each found by the bundle identifier stored
// shortcuts name it by.
TEST(FolderOpenerCatalog, SectionsInTheOrderThePersonSeesThem) {
    using Kind = FolderOpener::Kind;
    // The name shown and the identifier a stored shortcut holds. The two can belong to different
    // systems: Files is stored as com.apple.finder.
    struct App {
        const char* name;
        const char* storedAs;
    };
    struct Section {
        Kind kind;
        std::vector<App> apps;
    };
    // Both the order of the sections and the order within each are part of the check. A new app
    // goes at the matching place here and in the catalogue.
    const Section sections[] = {
        {Kind::finder, {{"Files", "com.apple.finder"}}},
        {Kind::terminal,
         {{"Terminal", "com.apple.Terminal"},
          {"iTerm", "com.googlecode.iterm2"},
          {"Warp", "dev.warp.Warp-Stable"},
          {"Ghostty", "com.mitchellh.ghostty"},
          {"kitty", "net.kovidgoyal.kitty"}}},
        {Kind::editor,
         {{"Visual Studio Code", "com.microsoft.VSCode"},
          {"Cursor", "com.todesktop.230313mzl4w4u92"},
          {"Zed", "dev.zed.Zed"},
          {"Xcode", "com.apple.dt.Xcode"},
          {"Sublime Text", "com.sublimetext.4"},
          {"Nova", "com.panic.Nova"},
          {"BBEdit", "com.barebones.bbedit"}}},
        {Kind::gitClient,
         {{"Fork", "com.DanPristupov.Fork"},
          {"Tower", "com.fournova.Tower3"},
          {"GitHub Desktop", "com.github.GitHubClient"},
          {"Sourcetree", "com.torusknot.SourceTreeNotMAS"},
          {"Sublime Merge", "com.sublimemerge"}}},
    };
    const auto& all = FolderOpenerCatalog::all();
    // Runs on across the sections, because the catalogue is one flat list whose sections exist
    // only through each entry's kind.
    std::size_t at = 0;
    for (const Section& section : sections) {
        for (const App& app : section.apps) {
            SCOPED_TRACE(app.name);
            // Guards the index below, so a catalogue that is too short ends the test instead of
            // being read past its end.
            ASSERT_LT(at, all.size());
            const FolderOpener& opener = all[at++];
            EXPECT_EQ(opener, (FolderOpener{app.storedAs, app.name, section.kind}));
            EXPECT_EQ(opener.id(), app.storedAs);
            // Looking the app up by identifier has to give this same entry, which would fail for a
            // later app that reused an earlier identifier.
            EXPECT_EQ(FolderOpenerCatalog::entry(app.storedAs), opener);
        }
    }
    // Every listed app was found in turn; this makes sure the catalogue has no further ones after
    // them.
    EXPECT_EQ(at, all.size());
    EXPECT_EQ(FolderOpenerCatalog::finder(), all.front());
}

// The lookup takes the stored bundle identifier letter for letter. A different case, a Linux
// desktop id or an empty string finds nothing, and that is an ordinary empty result, not an error.
TEST(FolderOpenerCatalog, EntryByExactBundleIdentifier) {
    struct Row {
        const char* bundleID;
        std::optional<std::string> name;
    };
    const Row rows[] = {
        {"com.microsoft.VSCode", "Visual Studio Code"},
        {"com.microsoft.vscode", std::nullopt},
        {"com.apple.finder", "Files"},
        {"org.gnome.Nautilus", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundleID);
        auto entry = FolderOpenerCatalog::entry(row.bundleID);
        // Ends the test on a mismatch, before either optional is dereferenced.
        ASSERT_EQ(entry.has_value(), row.name.has_value());
        if (entry) {
            EXPECT_EQ(entry->name, *row.name);
        }
    }
    EXPECT_EQ(FolderOpenerCatalog::entry("com.apple.finder"), FolderOpenerCatalog::finder());
    EXPECT_EQ(FolderOpenerCatalog::entry("com.microsoft.VSCode")->kind, FolderOpener::Kind::editor);
}

TEST(FolderOpenerCatalog, KindRawValues) {
    using Kind = FolderOpener::Kind;
    // Pins the text of each kind. The enumerators can be reordered freely, but changing one of
    // these strings changes what the text form reads as.
    expectRawCases<Kind>({{Kind::finder, "finder"},
                          {Kind::terminal, "terminal"},
                          {Kind::editor, "editor"},
                          {Kind::gitClient, "gitClient"}});
    // Near misses are refused and not mapped to the closest kind: neither a space nor a different
    // capital is forgiven.
    EXPECT_EQ(fromRawValue<Kind>("git client"), std::nullopt);
    EXPECT_EQ(fromRawValue<Kind>("GitClient"), std::nullopt);
}

// One lookup accepts either kind of identifier and leads back to the same row, whether an app was
// installed as a distribution package, a Flatpak or a Snap.
TEST(AppAliases, FindByBundleIdentifierOrDesktopID) {
    struct Row {
        const char* name;
        const char* appID;
        std::optional<std::string> bundleID; // of the row found
    };
    // The Telegram rows fix how the extension is handled. org.telegram.desktop is a complete id
    // that happens to end like a file name, so it has to be found as it stands;
    // org.telegram.desktop.desktop loses one extension and then matches. Two rows share that id
    // and the first one wins, while the second is still reached by its own bundle identifier.
    const Row rows[] = {
        {"bundle identifier", "com.tinyspeck.slackmacgap", "com.tinyspeck.slackmacgap"},
        {"distribution package", "slack", "com.tinyspeck.slackmacgap"},
        {"Flatpak", "com.slack.Slack", "com.tinyspeck.slackmacgap"},
        {"Snap", "slack_slack", "com.tinyspeck.slackmacgap"},
        {"file name with its extension", "slack.desktop", "com.tinyspeck.slackmacgap"},
        {"case counts", "Slack", std::nullopt},
        {"desktop ids keep their own case", "Zoom", "us.zoom.xos"},
        {"stored open-with app", "com.microsoft.VSCode", "com.microsoft.VSCode"},
        {"editor's URL handler", "code-url-handler", "com.microsoft.VSCode"},
        {"a shared desktop id finds the first row", "org.telegram.desktop", "com.tdesktop.Telegram"},
        {"an id ending in .desktop, with the extension", "org.telegram.desktop.desktop", "com.tdesktop.Telegram"},
        {"second identifier of the same app", "ru.keepcoder.Telegram", "ru.keepcoder.Telegram"},
        {"app with no Linux counterpart", "net.whatsapp.WhatsApp", std::nullopt},
        {"settings panes have no counterpart", "com.apple.systempreferences", std::nullopt},
        {"unknown Linux app", "org.gnome.Nautilus", std::nullopt},
        {"only the extension", ".desktop", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AppAliases::Alias* alias = AppAliases::find(row.appID);
        // A null pointer means no row was found. The test stops here if that differs from what is
        // expected, so the pointer is good below.
        ASSERT_EQ(alias != nullptr, row.bundleID.has_value());
        if (alias) {
            EXPECT_EQ(alias->bundleID, *row.bundleID);
        }
    }
}

// Mail and the file manager stand for whichever app the system has set for a job, so their rows
// name a URI scheme or a content type in place of particular desktop ids.
TEST(AppAliases, MailAndFilesAreDefaultHandlers) {
    using Handler = AppAliases::DefaultHandler;
    const AppAliases::Alias* mail = AppAliases::find("com.apple.mail");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->defaultHandler, (Handler{Handler::Kind::uriScheme, "mailto"}));
    EXPECT_TRUE(mail->desktopIDs.empty());
    // Mail has no display name of its own, while the file manager's row does: Files, the same name
    // the folder opener catalogue shows.
    EXPECT_EQ(mail->displayName, std::nullopt);

    const AppAliases::Alias* files = AppAliases::find("com.apple.finder");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->defaultHandler, (Handler{Handler::Kind::contentType, "inode/directory"}));
    EXPECT_EQ(files->displayName, "Files");

    // Every other row names desktop ids and no handler.
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        SCOPED_TRACE(alias.bundleID);
        // Each row has a default handler or desktop ids, never both and never neither. A new row
        // with both, or with an empty list and no handler, fails here under its bundle identifier.
        EXPECT_EQ(alias.defaultHandler.has_value(), alias.desktopIDs.empty());
    }
}
