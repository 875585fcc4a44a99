// The deep-link template value: all eight fields take part in equality.
#include "Library/DeepLinkTemplate.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vellquin;

// A baseline value with all of its fields set is compared with a copy of itself, then with nine
// copies that differ from it in one field each.
TEST(DeepLinkTemplate, EqualWhenEveryFieldIs) {
    const DeepLinkTemplate channel{
        .appName = "Slack",
        .bundleID = "com.tinyspeck.slackmacgap",
        .title = "Open a channel",
        .address = "slack://channel?team={workspace}&id={channel}",
        .placeholder = "Copy the channel's link",
        .suggestedName = "Channel",
        .typed = true,
        .icon = IconOverride::symbol("number"),
    };
    EXPECT_EQ(channel, DeepLinkTemplate(channel));
    EXPECT_EQ(DeepLinkTemplate{}, DeepLinkTemplate{}); // absent placeholders and icons are equal

    // Nine changes cover the eight fields because icon has two: another kind with the same text
    // "number", and no icon at all. A field added to the template needs its own line here, since
    // the loop below tries only what this array lists.
    const std::function<void(DeepLinkTemplate&)> changes[] = {
        [](DeepLinkTemplate& t) { t.appName = "Slack Beta"; },
        [](DeepLinkTemplate& t) { t.bundleID = "com.slack"; },
        [](DeepLinkTemplate& t) { t.title = "Open a chat"; },
        [](DeepLinkTemplate& t) { t.address = "slack://open"; },
        [](DeepLinkTemplate& t) { t.placeholder.reset(); },
        [](DeepLinkTemplate& t) { t.suggestedName = "Chat"; },
        [](DeepLinkTemplate& t) { t.typed = false; },
        [](DeepLinkTemplate& t) { t.icon = IconOverride::emoji("number"); },
        [](DeepLinkTemplate& t) { t.icon.reset(); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        // Each round starts from a fresh copy, so a field that equality ignores cannot hide behind
        // an earlier change.
        DeepLinkTemplate changed = channel;
        changes[i](changed);
        EXPECT_NE(changed, channel);
    }
}
