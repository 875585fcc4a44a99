// The icon links a web page declares, read from its text.
#include "Links/SiteIconLinks.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vellquin::testing {
namespace {

// Checks how icon links are found in a page's HTML, ranked and resolved against the page's
// address, and how one attribute is read out of a single tag. The table for iconLinks runs whole
// snippets, and the table for attribute covers the quoting rules that decide whether an href
// yields anything. This helper turns URLs into text so that a failed comparison prints readable
// addresses.
std::vector<std::string> linkTexts(const std::vector<URL>& urls) {
    std::vector<std::string> out;
    for (const auto& url : urls) out.push_back(url.text());
    return out;
}

// The expected lists are in rank order: touch icons, then plain icons, then shortcut icons, with
// document order kept among plain ones. A shortcut icon written first, /s.ico, therefore ends up
// after /a.png and /b.png.
TEST(SiteIconLinks, RanksAndReadsTheIconLinksOfAPage) {
    struct Row {
        const char* name;
        std::string html;
        std::vector<std::string> expected;
    };
    // Blanks around the equals sign matter for rel but not for href, which the attribute test
    // below accepts with blanks. The word icon in a stylesheet's address is enough to make that
    // link a candidate.
    const std::vector<Row> rows = {
        {"a touch icon comes before an earlier plain icon",
         R"(<link rel="icon" href="/plain.png"><link rel="apple-touch-icon" href="/touch.png">)",
         {"https://site.test/touch.png", "https://site.test/plain.png"}},
        {"plain icons keep document order, shortcut ones come after them",
         R"(<link rel="shortcut icon" href="/s.ico"><link rel="icon" href="/a.png"><link rel="icon" href="/b.png">)",
         {"https://site.test/a.png", "https://site.test/b.png", "https://site.test/s.ico"}},
        {"capital letters read like small ones", R"(<LINK REL="ICON" HREF="/Big.PNG">)",
         {"https://site.test/Big.PNG"}},
        {"spaces around the equals sign of rel hide the link", R"(<link rel = "icon" href="/x.png">)", {}},
        {"a stylesheet whose address mentions icon is a plain candidate",
         R"(<link rel="stylesheet" href="/icons.css">)", {"https://site.test/icons.css"}},
        {"an unquoted href gives nothing", R"(<link rel="icon" href=/x.png>)", {}},
        {"an empty href gives nothing", R"(<link rel="icon" href="">)", {}},
        {"a data address gives nothing", R"(<link rel="icon" href="data:image/png;base64,AAAA">)", {}},
        {"a javascript address gives nothing", R"html(<link rel="icon" href="javascript:alert(1)">)html", {}},
        {"a bare file name resolves in the page's folder", R"(<link rel="icon" href="fav.png">)",
         {"https://site.test/dir/fav.png"}},
        {"a path below the page's folder resolves there too", R"(<link rel="icon" href="img/fav.png">)",
         {"https://site.test/dir/img/fav.png"}},
        {"an absolute address on another host is kept", R"(<link rel='icon' href='https://cdn.test/i.png'>)",
         {"https://cdn.test/i.png"}},
        {"a data-href written earlier wins over href",
         R"(<link rel="icon" data-href="/first.png" href="/second.png">)", {"https://site.test/first.png"}},
        {"tags other than link are ignored", R"(<meta rel="icon" href="/m.png"><a rel="icon" href="/a.png">)", {}},
    };
    // The page lies in /dir/, which tells the two kinds of relative address apart: "fav.png"
    // resolves to /dir/fav.png, while "/touch.png" starts again from the root of the host.
    const URL page = *URL::parse("https://site.test/dir/page.html");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(linkTexts(SiteIconLinks::iconLinks(row.html, page)), row.expected);
    }
}

// A value runs from its opening quote to the next quote of either kind, so "/a'b.png" is read as
// /a. Unquoted, empty and missing values all give nullopt, and a caller cannot tell them apart.
TEST(SiteIconLinks, AttributeNeedsAQuotedValueAndEndsAtAnyQuote) {
    struct Row {
        const char* name;
        const char* tag;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows = {
        {"double quotes", R"(<link href="/a.png">)", "/a.png"},
        {"single quotes", R"(<link href='/a.png'>)", "/a.png"},
        {"spaces around the equals sign", R"(<link href = "/a.png">)", "/a.png"},
        {"name in capitals", R"(<link HREF="/a.png">)", "/a.png"},
        {"value ends at the first quote of either kind", R"(<link href="/a'b.png">)", "/a"},
        {"unquoted", R"(<link href=/a.png>)", std::nullopt},
        {"empty", R"(<link href="">)", std::nullopt},
        {"missing", R"(<link rel="icon">)", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SiteIconLinks::attribute("href", row.tag), row.expected);
    }
    // An opening parenthesis alone is an unfinished group in a regular expression. Such a name has
    // to give nullopt even though the tag does hold that text with a quoted value.
    EXPECT_EQ(SiteIconLinks::attribute("(", R"(<link (="x">)"), std::nullopt) << "a name that is no pattern";
}

} // namespace
} // namespace vellquin::testing
