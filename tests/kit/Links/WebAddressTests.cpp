// Typed addresses, page titles and the names proposed for new shortcuts.
#include "Library/Target.hpp"
#include "Links/WebAddress.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace vellquin;

// Turns typed text into addresses, reads titles out of HTML and proposes names for shortcuts from
// addresses and paths. Typed text goes through WebAddress::normalize, which first decides whether
// a scheme is present and, if not, whether the text looks like a host and which scheme to add.
// Titles and names are tested separately, each with its own table of inputs and exact results.
TEST(WebAddress, NormalizeTypedText) {
    struct Row {
        const char* name;
        std::string typed;
        std::optional<std::string> address; // absent: not taken as an address
    };
    // A colon does not settle the matter. After a dotted name, digits make it a port, so
    // example.com:8080 is a host, but example.com:abc keeps its scheme. A name without a dot, as
    // in tel:5551234, is a scheme even before digits, with localhost as the exception. An
    // underscore cannot stand in a scheme, so my_site.example/a:b gets https, while a_b.example:x
    // fails because x is no port.
    const Row rows[] = {
        {"domain and path with blanks around", " \n example.com/docs \t\n", "https://example.com/docs"},
        {"loopback with a port is a host, not a scheme", "localhost:8080", "http://localhost:8080"},
        {"loopback alone", "localhost", "http://localhost"},
        {"loopback prefix is compared with case", "LOCALHOST", std::nullopt},
        {"single word", "intranet", std::nullopt},
        {"space inside, even with a dot", "example.com/a b", std::nullopt},
        {"tab inside does not count as a space", "example.com/a\tb", "https://example.com/a\tb"},
        {"empty", "", std::nullopt},
        {"all blank", " \t\r\n\u2028", std::nullopt},
        {"mail address keeps its scheme", "mailto:someone", "mailto:someone"},
        {"custom scheme is kept as typed", "zoommtg://join", "zoommtg://join"},
        {"web address with scheme unchanged", "HTTP://Example.com", "HTTP://Example.com"},
        {"colon first is no scheme, and no dot", ":8080", std::nullopt},
        {"scheme must start with a letter", "1abc:x", std::nullopt},
        {"dotted name and port are a host", "example.com:8080", "https://example.com:8080"},
        {"dotted name, port and path are a host", "example.com:8080/docs?q=1", "https://example.com:8080/docs?q=1"},
        {"address with port is a host", "203.0.113.2:631", "https://203.0.113.2:631"},
        {"IPv6 literal with a port", "[2001:db8::1]:8080", "https://[2001:db8::1]:8080"},
        {"IPv6 literal alone", "[2001:db8::1]", "https://[2001:db8::1]"},
        {"telephone number keeps its scheme", "tel:5551234", "tel:5551234"},
        {"telephone number with a plus keeps its scheme", "tel:+15551234", "tel:+15551234"},
        {"mail address with a dotted host keeps its scheme", "mailto:a@example.com", "mailto:a@example.com"},
        {"dotted scheme not followed by a port is a scheme", "com.example.app:/open", "com.example.app:/open"},
        {"dotted name and letters after the colon is a scheme", "example.com:abc", "example.com:abc"},
        {"scheme with plus, minus and dot", "git+ssh://host/repo", "git+ssh://host/repo"},
        {"other character before the colon: no scheme", "my_site.example/a:b", "https://my_site.example/a:b"},
        {"no scheme, and the port does not parse", "a_b.example:x", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<URL> url = WebAddress::normalize(row.typed);
        // Stops the test on a mismatch, so the expected text below is read only when both sides
        // have a value.
        ASSERT_EQ(url.has_value(), row.address.has_value());
        if (url) {
            EXPECT_EQ(url->text(), *row.address);
        }
    }
    // The blank address is a bare scheme with nothing after it.
    EXPECT_EQ(WebAddress::blank, "https://");
}

// This computer's and its network's servers seldom have a certificate: typed
// without a scheme they open over http, everything else over https.
TEST(WebAddress, LocalHostsTypedWithoutASchemeOpenOverHTTP) {
    struct Row {
        const char* typed;
        const char* address;
    };
    const Row rows[] = {
        {"127.0.0.1:18641/page", "http://127.0.0.1:18641/page"},
        {"127.1.2.3", "http://127.1.2.3"},
        {"localhost:8080", "http://localhost:8080"},
        {"app.localhost:3000/x", "http://app.localhost:3000/x"},
        {"printer.local", "http://printer.local"},
        {"Printer.LOCAL:631", "http://Printer.LOCAL:631"},
        {"10.0.0.1", "http://10.0.0.1"},
        {"172.16.0.1", "http://172.16.0.1"},
        {"172.31.255.255/admin", "http://172.31.255.255/admin"},
        {"192.168.1.2:631", "http://192.168.1.2:631"},
        {"169.254.1.1", "http://169.254.1.1"},
        {"100.64.0.1", "http://100.64.0.1"},
        {"100.127.255.254", "http://100.127.255.254"},
        {"[::1]:8080", "http://[::1]:8080"},
        {"[fd12:3456::1]", "http://[fd12:3456::1]"},
        {"[FE80::1]/", "http://[FE80::1]/"},
        // Public, or only alike.
        {"172.15.0.1", "https://172.15.0.1"},
        {"172.32.0.1", "https://172.32.0.1"},
        {"192.169.0.1", "https://192.169.0.1"},
        {"100.63.0.1", "https://100.63.0.1"},
        {"100.128.0.1", "https://100.128.0.1"},
        {"11.0.0.1", "https://11.0.0.1"},
        {"127.0.0.1.example.com", "https://127.0.0.1.example.com"},
        {"010.0.0.1", "https://010.0.0.1"},
        {"10.0.0.256", "https://10.0.0.256"},
        {"localhost.example.com", "https://localhost.example.com"},
        {"local.example.com", "https://local.example.com"},
        {"[2001:db8::1]", "https://[2001:db8::1]"},
        {"[fc::1]", "https://[fc::1]"},
        {"[fec0::1]", "https://[fec0::1]"},
        // A scheme typed is kept.
        {"https://localhost:8443", "https://localhost:8443"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        std::optional<URL> url = WebAddress::normalize(row.typed);
        // Every row here is a valid address, so an absent result ends the test before it is
        // dereferenced.
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->text(), row.address);
    }
}

TEST(WebAddress, TitleFromHTML) {
    struct Row {
        const char* name;
        std::string html;
        std::size_t limit;
        std::optional<std::string> title;
    };
    // Holds a reference, line breaks and runs of spaces at once. Cleaned up, it is "Hello &
    // welcome to the site", and the limits below are applied to that text and not to the raw
    // title.
    const std::string messy = "<html><head><title>  Hello &amp; welcome\n\n to   the   site  </title>";
    // The limit counts characters, and the ellipsis comes on top of it. Limit 5 gives "Hello…",
    // and limit 6 gives the same because the sixth character is a space that is trimmed first. An
    // e with a combining accent is one character, so three of them are cut at a limit of 2.
    // Decoding &amp; first turns &amp;lt; into &lt; and then into <.
    const Row rows[] = {
        {"references, line breaks and runs of spaces", messy, 60, "Hello & welcome to the site"},
        {"cut to the limit and trimmed before the ellipsis", messy, 5, "Hello…"},
        {"cut before a space", messy, 6, "Hello…"},
        {"exactly the limit comes back whole", "<title>abcde</title>", 5, "abcde"},
        {"tag in capitals with attributes", "<TITLE lang=en>A</TITLE>", 60, "A"},
        {"opening tag without a closing one", "<title>A", 60, std::nullopt},
        {"no title tag", "<html><body>Hi</body></html>", 60, std::nullopt},
        {"opening tag never closed with >", "<title", 60, std::nullopt},
        {"empty title", "<title></title>", 60, std::nullopt},
        {"only spaces", "<title>   </title>", 60, std::nullopt},
        {"ampersand first, so &amp;lt; is <", "<title>&amp;lt;</title>", 60, "<"},
        {"every reference", "<title>&lt;&gt;&quot;&#39;&apos;a&nbsp;b</title>", 60, "<>\"''a b"},
        {"other references stay", "<title>&eacute; &#233;</title>", 60, "&eacute; &#233;"},
        {"CRLF and line separators are one break", "<title>a\r\nb\u2028c\u0085d</title>", 60, "a b c d"},
        {"tabs stay inside, trimmed at the ends", "<title>\ta\tb\t</title>", 60, "a\tb"},
        {"limit counts characters, not bytes", "<title>e\u0301e\u0301e\u0301</title>", 2, "e\u0301e\u0301…"},
        {"a limit of 0 counts as 1", "<title>ab</title>", 0, "a…"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WebAddress::title(row.html, row.limit), row.title);
    }
}

TEST(WebAddress, SuggestedNames) {
    struct Row {
        const char* address;
        const char* name;
    };
    const Row rows[] = {
        {"https://www.example.com/page", "example.com"},
        {"https://WWW.example.com", "WWW.example.com"},
        {"https://docs.Example.com", "docs.Example.com"},
        {"mailto:someone@example.com", "mailto"},
        {"file:///home/a", "file"},
        {"relative/path", "relative/path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(WebAddress::suggestedName(*URL::parse(row.address)), row.name);
    }
}

// Only apps and files lose an extension, and only the last one: report.final.pdf becomes
// report.final. Folders keep their dots, since my.project is a whole name. A dot at the start or
// the end cuts nothing, so .bashrc and "notes." stay as they are. A closing slash is ignored,
// except that the root folder is named "/".
TEST(WebAddress, NamesFromPaths) {
    struct Row {
        Target::Kind kind;
        const char* path;
        const char* name;
    };
    const Row rows[] = {
        {Target::Kind::app, "/Applications/Mail.app", "Mail"},
        {Target::Kind::app, "/usr/share/applications/org.gnome.Nautilus.desktop", "org.gnome.Nautilus"},
        {Target::Kind::folder, "/Users/x/my.project", "my.project"},
        {Target::Kind::folder, "/home/x/my.project/", "my.project"},
        {Target::Kind::file, "/x/report.final.pdf", "report.final"},
        {Target::Kind::file, "/x/.bashrc", ".bashrc"},
        {Target::Kind::file, "/x/notes.", "notes."},
        {Target::Kind::url, "/x/a.b", "a.b"},
        {Target::Kind::folder, "/", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // This is the free function that takes a kind and a path, separate from
        // WebAddress::suggestedName, which takes a URL.
        EXPECT_EQ(suggestedName(row.kind, row.path), row.name);
    }
}
