// The apps that open folders, and the Linux identities of catalogued apps.
#include "Links/AppAliases.hpp"
#include "Links/FolderOpenerCatalog.hpp"

#include "kit/Support/ValueChecks.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

TEST(FolderOpenerCatalog, RowsInSectionOrder) {
    using Kind = FolderOpener::Kind;
    const FolderOpener rows[] = {
        {"com.apple.finder", "Files", Kind::finder},
        {"com.apple.Terminal", "Terminal", Kind::terminal},
        {"com.googlecode.iterm2", "iTerm", Kind::terminal},
        {"dev.warp.Warp-Stable", "Warp", Kind::terminal},
        {"com.mitchellh.ghostty", "Ghostty", Kind::terminal},
        {"net.kovidgoyal.kitty", "kitty", Kind::terminal},
        {"com.microsoft.VSCode", "Visual Studio Code", Kind::editor},
        {"com.todesktop.230313mzl4w4u92", "Cursor", Kind::editor},
        {"dev.zed.Zed", "Zed", Kind::editor},
        {"com.apple.dt.Xcode", "Xcode", Kind::editor},
        {"com.sublimetext.4", "Sublime Text", Kind::editor},
        {"com.panic.Nova", "Nova", Kind::editor},
        {"com.barebones.bbedit", "BBEdit", Kind::editor},
        {"com.DanPristupov.Fork", "Fork", Kind::gitClient},
        {"com.fournova.Tower3", "Tower", Kind::gitClient},
        {"com.github.GitHubClient", "GitHub Desktop", Kind::gitClient},
        {"com.torusknot.SourceTreeNotMAS", "Sourcetree", Kind::gitClient},
        {"com.sublimemerge", "Sublime Merge", Kind::gitClient},
    };
    ASSERT_EQ(FolderOpenerCatalog::all().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(FolderOpenerCatalog::all()[i], rows[i]);
        EXPECT_EQ(FolderOpenerCatalog::all()[i].id(), rows[i].bundleID);
    }
    EXPECT_EQ(FolderOpenerCatalog::finder(), rows[0]);
}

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
    expectRawCases<Kind>({{Kind::finder, "finder"},
                          {Kind::terminal, "terminal"},
                          {Kind::editor, "editor"},
                          {Kind::gitClient, "gitClient"}});
    EXPECT_EQ(fromRawValue<Kind>("git client"), std::nullopt);
    EXPECT_EQ(fromRawValue<Kind>("GitClient"), std::nullopt);
}

TEST(AppAliases, FindByBundleIdentifierOrDesktopID) {
    struct Row {
        const char* name;
        const char* appID;
        std::optional<std::string> bundleID; // of the row found
    };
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
        ASSERT_EQ(alias != nullptr, row.bundleID.has_value());
        if (alias) {
            EXPECT_EQ(alias->bundleID, *row.bundleID);
        }
    }
}

TEST(AppAliases, MailAndFilesAreDefaultHandlers) {
    using Handler = AppAliases::DefaultHandler;
    const AppAliases::Alias* mail = AppAliases::find("com.apple.mail");
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->defaultHandler, (Handler{Handler::Kind::uriScheme, "mailto"}));
    EXPECT_TRUE(mail->desktopIDs.empty());
    EXPECT_EQ(mail->displayName, std::nullopt);

    const AppAliases::Alias* files = AppAliases::find("com.apple.finder");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->defaultHandler, (Handler{Handler::Kind::contentType, "inode/directory"}));
    EXPECT_EQ(files->displayName, "Files");

    // Every other row names desktop ids and no handler.
    for (const AppAliases::Alias& alias : AppAliases::all()) {
        SCOPED_TRACE(alias.bundleID);
        EXPECT_EQ(alias.defaultHandler.has_value(), alias.desktopIDs.empty());
    }
}
