// Whether an app a catalogue names is installed here, and the records the
// context lists.
#include "Tools/Common/ToolContext.hpp"

#include "kit/Tools/Common/ToolFixtures.hpp"

#include <gtest/gtest.h>

using namespace vellquin;
using namespace vellquin::testing;

TEST(ToolContext, InstalledAppsGoThroughTheAliasTable) {
    using Handler = AppAliases::DefaultHandler;
    const Handler mail{Handler::Kind::uriScheme, "mailto"};
    struct Row {
        const char* name;
        const char* appID;
        std::vector<InstalledApp> installed;
        std::vector<Handler> handlers;
        bool expected;
    };
    // A catalogued macOS id is translated to the ids the app has on Linux, and one of those must
    // be installed. Mail is decided by a handler for mailto instead, so an installed Thunderbird
    // alone does not count. An id without an alias is compared with the desktop ids directly, with
    // a ".desktop" ending ignored. Case matters in the comparison, as the Zoom row shows.
    const std::vector<Row> rows = {
        {"a Flatpak of a catalogued app", "com.tinyspeck.slackmacgap", {{"Slack", "com.slack.Slack"}}, {}, true},
        {"a Snap of a catalogued app", "com.spotify.client", {{"Spotify", "spotify_spotify"}}, {}, true},
        {"a catalogued app that is not there", "com.tinyspeck.slackmacgap", {{"Files", "org.gnome.Nautilus"}}, {}, false},
        {"the mail handler exists", "com.apple.mail", {}, {mail}, true},
        {"no mail handler", "com.apple.mail", {{"Thunderbird", "thunderbird"}}, {}, false},
        {"an app named by its own desktop id", "org.gnome.Calculator", {{"Calculator", "org.gnome.Calculator"}}, {}, true},
        {"a desktop id with its suffix", "org.gnome.Calculator.desktop", {{"Calculator", "org.gnome.Calculator"}}, {},
         true},
        {"settings panes have no counterpart", "com.apple.systempreferences", {{"Settings", "org.gnome.Settings"}}, {},
         false},
        {"desktop ids differ by case", "us.zoom.xos", {{"Zoom", "us.zoom.zoom"}}, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ToolContext context = toolContext(officeSnapshot(), row.installed);
        // Set after the context is built, since the fixture is given just the snapshot and the
        // installed apps.
        context.defaultHandlers = row.handlers;
        EXPECT_EQ(context.isInstalled(row.appID), row.expected);
    }
}

TEST(ToolContext, RecordsReadAndWriteBothKeys) {
    // The key stays "bundleID" although the value here is a desktop id.
    EXPECT_EQ(JSONWriter::pretty(InstalledApp("Files", "org.gnome.Nautilus").toJSON()),
              "{\n  \"bundleID\" : \"org.gnome.Nautilus\",\n  \"name\" : \"Files\"\n}");
    Json entry = JSONReader::parse(R"({"name":"star.fill","category":"Shapes"})");
    EXPECT_EQ(JSONReader(entry).as<IconEntry>(), IconEntry("star.fill", "Shapes"));
    Json partial = JSONReader::parse(R"({"name":"Files"})");
    // There is no default for a missing "bundleID"; a record with a name alone is refused.
    EXPECT_THROW(JSONReader(partial).as<InstalledApp>(), DecodingError);
}
