// The page-title fetch against a server on 127.0.0.1: what it asks for,
// what it reads of the answer, where it stops reading, and how a slow or
// cancelled load ends.
#include "Features/Opening/PageTitle.hpp"

#include "Browsing/PageTitleReader.hpp"
#include "support/ManualExecutor.hpp"
#include "Support/SafariUserAgent.hpp"
#include "app/Platform/PlatformTestSupport.hpp"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <map>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// One canned answer, filled by position in the rows below: status, content type, body, stalls. A
// row that leaves out the last field gets an answer that does not stall.
struct Page {
    unsigned status = 200;
    std::string contentType = "text/html";
    std::string body;
    bool stalls = false; // never answers
};

std::string titled(const std::string& title) { return "<html><head><title>" + title + "</title></head><body>x</body>"; }

// The server runs on the test thread's main context, so its handler runs only while a test
// iterates that context. That is why the plain fields it fills need no lock, and why a test has to
// wait with iterateUntil before it reads them.
class PageTitleTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = soup_server_new(nullptr, nullptr);
        soup_server_add_handler(server, nullptr, &PageTitleTest::handle, this, nullptr);
        GError* error = nullptr;
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The port
        // chosen is read back from the server's own address below.
        ASSERT_TRUE(soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error))
            << (error ? error->message : "");
        GSList* uris = soup_server_get_uris(server);
        port = g_uri_get_port(static_cast<GUri*>(uris->data));
        // The list and each address in it belong to the caller, so both are freed here, after the
        // port has been copied out.
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    void TearDown() override {
        soup_server_disconnect(server);
        g_object_unref(server);
        // Releases the references that handle took on the paused messages. They have to last until
        // here because tests leave those requests unanswered.
        for (SoupServerMessage* message : stalled) g_object_unref(message);
    }

    // Registered without a path, so it receives every request. It is static because libsoup calls
    // it as a plain C function; the fixture comes in through the data pointer.
    static void handle(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
        auto* test = static_cast<PageTitleTest*>(data);
        ++test->requests;
        SoupMessageHeaders* request = soup_server_message_get_request_headers(message);
        // Each request overwrites these entries, so the map describes the latest request only. A
        // missing header is stored as "(none)", which keeps it apart from one sent empty.
        for (const char* name : {"Accept", "Range", "Cookie", "User-Agent"}) {
            const char* value = soup_message_headers_get_one(request, name);
            test->headers[name] = value ? value : "(none)";
        }
        auto page = test->pages.find(path);
        if (page == test->pages.end()) {
            soup_server_message_set_status(message, 500, nullptr);
            return;
        }
        if (page->second.stalls) {
            // Without the pause libsoup would send an answer as soon as the handler returned. The
            // extra reference keeps the pointer valid after the client hangs up, and the growing
            // list tells a test that its request has reached the server.
            soup_server_message_pause(message);
            test->stalled.push_back(SOUP_SERVER_MESSAGE(g_object_ref(message)));
            return;
        }
        // Sent chunked, so the server ignores the range as many do and the
        // whole page goes out.
        SoupMessageHeaders* response = soup_server_message_get_response_headers(message);
        // Gives a later request a cookie it could send back, which is what the header check relies
        // on.
        soup_message_headers_append(response, "Set-Cookie", "session=1");
        soup_message_headers_set_content_type(response, page->second.contentType.c_str(), nullptr);
        soup_message_headers_set_encoding(response, SOUP_ENCODING_CHUNKED);
        soup_server_message_set_status(message, page->second.status, nullptr);
        SoupMessageBody* body = soup_server_message_get_response_body(message);
        if (!page->second.body.empty()) {
            // The bytes are not copied, so they must outlive the sending. They stay in the pages
            // map, whose entries do not move when others are added.
            soup_message_body_append(body, SOUP_MEMORY_STATIC, page->second.body.data(), page->second.body.size());
        }
        // Marks the end of the chunked body; without it the server would wait for more chunks and
        // the client would see no end.
        soup_message_body_complete(body);
        g_signal_connect(message, "wrote-body-data", G_CALLBACK(+[](SoupServerMessage*, guint size, gpointer data) {
                             static_cast<PageTitleTest*>(data)->written += size;
                         }),
                         test);
        g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage*, gpointer data) {
                             static_cast<PageTitleTest*>(data)->finished = true;
                         }),
                         test);
    }

    std::string address(const std::string& path, const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port) + path;
    }

    // Starts a fetch; the answer lands in the returned slot.
    std::shared_ptr<std::optional<std::optional<std::string>>> start(const std::string& url,
                                                                     GCancellable* cancellable = nullptr) {
        // Three states: an empty outer value means no answer yet, an empty inner value means an
        // answer without a title, and otherwise there is a title. The callback shares ownership of
        // the slot, so an answer that comes after the caller has let go still has somewhere to
        // land.
        auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
        // The address must parse, since the result is dereferenced unchecked. Deadlines are
        // measured on the manual clock, so they pass only when a test advances it.
        titles.fetch(*URL::parse(url), clock, [answer](std::optional<std::string> title) { *answer = title; },
                     cancellable);
        return answer;
    }
    std::optional<std::string> fetch(const std::string& url) {
        auto answer = start(url);
        // If the wait runs out, this records the failure and the function still returns no title.
        // Only the failed expectation tells that apart from a page without one.
        EXPECT_TRUE(iterateUntil([&] { return answer->has_value(); })) << url;
        return answer->value_or(std::nullopt);
    }

    SoupServer* server = nullptr;
    int port = 0;
    // Declared before titles, so it is destroyed after them and outlasts the object whose fetches
    // were given it.
    ManualExecutor clock;
    PageTitle titles;
    std::map<std::string, Page> pages;
    std::map<std::string, std::string> headers;
    std::vector<SoupServerMessage*> stalled;
    int requests = 0;
    std::size_t written = 0;
    bool finished = false;
};

} // namespace

TEST_F(PageTitleTest, ReadsTheTitleWhateverTheStatusAndDecodesUTF8ElseLatin1) {
    const std::string sixty(60, 'x');
    // A page of valid UTF-8 whose 200000-byte cut falls inside a character.
    std::string cut = titled("Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e");
    // With a limit of 200000 the padding ends at byte 199999, so the first of the dash's three
    // bytes is the last one read. If that stray byte made the whole page count as Latin 1, each
    // accented letter of the title would come out as two characters.
    cut += std::string(PageTitleReader::bodyLimit - cut.size() - 1, ' ') + "\xE2\x80\x94 more";
    struct Row {
        const char* name;
        Page page;
        std::optional<std::string> expected;
    };
    // The sixty-one character title keeps its sixty x's and has the y replaced, so the result is
    // again sixty-one characters long. The accented literals are split before the final "e"
    // because a hex escape would otherwise take it in as another digit.
    const Row rows[] = {
        {"a plain title with entities", {200, "text/html", titled("Tom &amp; Jerry"), false}, "Tom & Jerry"},
        {"a partial answer of the range", {206, "text/html", titled("Part"), false}, "Part"},
        {"an error page's title", {404, "text/html", titled("Not Found"), false}, "Not Found"},
        {"a server error's title", {503, "text/html", titled("Down"), false}, "Down"},
        {"any content type", {200, "application/octet-stream", titled("Bytes"), false}, "Bytes"},
        {"sixty characters whole", {200, "text/html", titled(sixty), false}, sixty},
        {"sixty-one cut with an ellipsis", {200, "text/html", titled(sixty + "y"), false}, sixty + "\xE2\x80\xA6"},
        {"Latin 1 bytes though UTF-8 is declared", {200, "text/html; charset=utf-8", titled("Caf\xE9"), false},
         "Caf\xC3\xA9"},
        {"UTF-8 bytes though Latin 1 is declared", {200, "text/html; charset=iso-8859-1", titled("Caf\xC3\xA9"), false},
         "Caf\xC3\xA9"},
        {"the cap cutting a character leaves the title whole", {200, "text/html", cut, false},
         "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e"},
        {"a title past the first 200000 bytes", {200, "text/html", std::string(200000, ' ') + titled("Late"), false},
         std::nullopt},
        {"no title", {200, "text/html", "<html><body>none</body></html>", false}, std::nullopt},
        {"an empty body", {204, "text/html", "", false}, std::nullopt},
    };
    int index = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = "/page" + std::to_string(index++);
        pages[path] = row.page;
        EXPECT_EQ(fetch(address(path)), row.expected);
    }
}

TEST_F(PageTitleTest, AsksForTheStartOfAnHTMLPageWithTheAppsAgentAndNoCookie) {
    pages["/"] = {200, "text/html", titled("Home"), false};
    EXPECT_EQ(fetch(address("/")), "Home");
    EXPECT_EQ(fetch(address("/", "HTTP")), "Home"); // the scheme in capitals
    // Both fetches reached the server, so the address in capitals was neither refused nor answered
    // from an earlier load.
    EXPECT_EQ(requests, 2);
    // The first answer set a cookie; the second request did not send it.
    EXPECT_EQ(headers, (std::map<std::string, std::string>{
                           {"Accept", "text/html"}, {"Range", "bytes=0-65535"}, {"Cookie", "(none)"},
                           {"User-Agent", SafariUserAgent::defaultAgent()}}));
}

TEST_F(PageTitleTest, OnlyWebAddressesAreLoadedAndTheyAnswerAtOnce) {
    for (const std::string& url : {std::string("file:///etc/hostname"), std::string("slack://open"),
                                  std::string("ftp://127.0.0.1:" + std::to_string(port) + "/")}) {
        SCOPED_TRACE(url);
        auto answer = start(url);
        // Nothing iterates the main loop between start and this check, so an answer put off to a
        // later turn would fail here.
        ASSERT_TRUE(answer->has_value());
        EXPECT_EQ(**answer, std::nullopt);
    }
    EXPECT_EQ(requests, 0);
}

TEST_F(PageTitleTest, ReadingStopsAtTheCapOfABodyThatGoesOnAndOn) {
    const std::size_t size = 48 * 1024 * 1024;
    std::string body = titled("Huge");
    body += std::string(size - body.size(), ' ');
    pages["/huge"] = {200, "text/html", std::move(body), false};
    EXPECT_EQ(fetch(address("/huge")), "Huge");
    // The server stops when the fetch hangs up, long before the end.
    ASSERT_TRUE(iterateUntil([&] { return finished; }));
    // The bound is loose, 24 of 48 MiB, because socket buffers accept bytes that the client never
    // reads. Waiting for finished first makes the count final.
    EXPECT_LT(written, size / 2);
}

TEST_F(PageTitleTest, ASlowServerIsGivenUpAfterSixtySecondsOrWhenCancelled) {
    pages["/slow"] = {200, "text/html", "", true};
    pages["/quick"] = {200, "text/html", titled("Quick")};
    auto answer = start(address("/slow"));
    // The request must be at the server before the clock moves, so that the deadline is what ends
    // it and not a failure to connect.
    ASSERT_TRUE(iterateUntil([&] { return !stalled.empty(); }));
    clock.advance(seconds(59.9));
    // A whole load started later comes back first: one given up would have
    // answered within a turn.
    EXPECT_EQ(fetch(address("/quick")), "Quick");
    EXPECT_FALSE(answer->has_value());
    // Takes the clock from 59.9 to 60.1 seconds, just past the slow load's deadline.
    clock.advance(seconds(0.2));
    ASSERT_TRUE(iterateUntil([&] { return answer->has_value(); }));
    EXPECT_EQ(**answer, std::nullopt);

    GCancellable* cancellable = g_cancellable_new();
    auto cancelled = start(address("/slow"), cancellable);
    // The first stalled message is still in the list, so the second slow request makes two. The
    // clock stands still from here until both answers are in, which leaves cancelling as the only
    // thing that can end these loads.
    ASSERT_TRUE(iterateUntil([&] { return stalled.size() == 2; }));
    g_cancellable_cancel(cancellable);
    ASSERT_TRUE(iterateUntil([&] { return cancelled->has_value(); }));
    EXPECT_EQ(**cancelled, std::nullopt);

    // Cancelled before it starts: answered without waiting for the server.
    auto early = start(address("/slow"), cancellable);
    ASSERT_TRUE(iterateUntil([&] { return early->has_value(); }));
    EXPECT_EQ(**early, std::nullopt);
    g_object_unref(cancellable);
    // The deadlines of finished loads fire harmlessly.
    clock.advance(seconds(120));
}
