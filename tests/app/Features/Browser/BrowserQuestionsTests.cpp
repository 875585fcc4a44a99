// A page's questions in real web views against loopback servers: script
// dialogs, sign-ins kept per account and per place, untrusted certificates
// accepted per account and per certificate, and camera answers.
#include "Features/Browser/BrowserModule.hpp"
#include "Features/Browser/SiteTrust.hpp"

#include "BrowserTesting.hpp"
#include "SiteServer.hpp"
#include "kit/Storage/TemporaryFolder.hpp"
#include "support/ManualExecutor.hpp"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// A function run in the page's main world; its answer comes when it returns,
// which a script dialog holds up until it is answered.
struct PendingCall {
    // Set last in the callback, once text has its value, so a test that waits for done can read
    // text straight away.
    bool done = false;
    // Stays empty when the function returns undefined or null, and also when the call fails, so an
    // empty text does not tell these cases apart.
    std::optional<std::string> text;
};

// Returns at once and leaves the script to run while the caller spins the main loop. The body is
// run as the body of an async function, which is why the scripts below can use return and await at
// their top level.
std::shared_ptr<PendingCall> startCall(WebKitWebView* view, const std::string& body) {
    auto call = std::make_shared<PendingCall>();
    // The callback takes only a raw pointer, so a shared pointer on the heap carries a share of
    // the state through it. The state then outlives a test that returns early on a failed
    // assertion while the script is still held up.
    auto* held = new std::shared_ptr<PendingCall>(call);
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes back the heap pointer made in startCall, so it is deleted when the callback
            // ends.
            std::unique_ptr<std::shared_ptr<PendingCall>> owner(static_cast<std::shared_ptr<PendingCall>*>(data));
            PendingCall& call = **owner;
            // A script that throws gives a null value here. The error itself is dropped, and the
            // caller sees done with an empty text.
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result,
                                                                                    nullptr);
            // Without this check, null and undefined would be turned into the words "null" and
            // "undefined" and look like strings the script had returned.
            if (value && !jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
                char* text = jsc_value_to_string(value);
                call.text = text;
                g_free(text);
            }
            if (value) g_object_unref(value);
            call.done = true;
        },
        held);
    return call;
}

class BrowserQuestionsTest : public ::testing::Test {
public:
    void SetUp() override {
        startWebViews();
        // The support and cache folders lie in this test's own temporary folder, so nothing kept
        // on disk by one test reaches the next.
        browser = BrowserModule::make(executor, SupportDirectory(folder / "support", false), folder / "cache");
    }
    // Each call makes a new page under a new shortcut ID, so two pages of one test have no more in
    // common than the address, account and privacy passed in. No account means the default one.
    // The address must parse, since the result is dereferenced unchecked.
    std::shared_ptr<BrowserPage> pageAt(const std::string& url, std::optional<ID<Session>> account = std::nullopt,
                                        bool isPrivate = false) {
        URLTarget target;
        target.url = *URL::parse(url);
        target.sessionID = account;
        target.isPrivate = isPrivate;
        return browser->makePage(ID<Shortcut>::make(), target, BrowsingDefaults::standard(), PlainAppearance::light);
    }
    // Loads the page and waits for its first question, or for the load to end.
    static std::shared_ptr<BrowserDialog> askedOnLoad(BrowserPage& page) {
        bool finished = false;
        // Connected before the load starts, so the finished event cannot be missed.
        gulong handler = g_signal_connect(page.webView().view(), "load-changed",
                                          G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                              if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                          }),
                                          &finished);
        page.loadIfNeeded();
        spinUntil([&] { return finished || page.dialog(); }, waitLimit);
        // The handler writes to a local variable, so it has to be gone before this function
        // returns; a later load of the same page would otherwise write to a dead stack frame.
        g_signal_handler_disconnect(page.webView().view(), handler);
        return page.dialog();
    }
    // The result of the wait is ignored: if it runs out, whatever title the page has by then is
    // returned and the caller's comparison fails.
    static std::string titleOf(BrowserPage& page) {
        spinUntil([&] { return !page.isLoading() && !page.title().empty(); });
        return page.title();
    }
    // A place a page opens in: the address, the account and whether private.
    struct Place {
        const char* name;
        std::string url;
        std::optional<ID<Session>> account;
        bool isPrivate;
    };
    // Each place asks again, with this question, which the person cancels.
    void expectAskedAgain(const std::vector<Place>& places, const std::string& question) {
        for (const Place& place : places) {
            SCOPED_TRACE(place.name);
            auto page = pageAt(place.url, place.account, place.isPrivate);
            auto asked = askedOnLoad(*page);
            ASSERT_TRUE(asked);
            EXPECT_EQ(asked->message(), question);
            asked->cancel();
            // Lets the cancelled load come to its end before the page goes out of scope.
            spinUntil([&] { return !page->isLoading(); }, waitLimit);
        }
    }

    // Members are destroyed in reverse order, so the browser goes first, while the executor and
    // the folder it was made with still exist.
    TemporaryFolder folder;
    ManualExecutor executor;
    std::shared_ptr<BrowserModule> browser;
};

TEST_F(BrowserQuestionsTest, ScriptDialogsGiveTheScriptItsAnswer) {
    SiteServer server;
    server.page("/", "Dialogs");
    auto page = pageAt(server.url("/"));
    ASSERT_TRUE(loadAndWait(*page));

    using D = BrowserDialog;
    // One dialog and its answer. The text in typed is passed on only when accept is true, and
    // scriptGets is what the script returns once the dialog is answered.
    struct Case {
        const char* name;
        const char* script;
        D::Kind kind;
        const char* message;
        bool accept;
        std::optional<std::string> typed;
        const char* scriptGets;
    };
    // The prompt rows return JSON so that a cancelled prompt can be told from an empty one:
    // cancelling gives the text null, an empty field gives two quote marks, and typing Bo gives Bo
    // within quotes. Accepting without a text counts as an empty field, not as a cancel and not as
    // a missing value.
    const Case cases[] = {
        {"alert", "alert('Hello'); return 'went on';", D::Alert{}, "Hello", true, {}, "went on"},
        {"alert dismissed", "alert('Hello'); return 'went on';", D::Alert{}, "Hello", false, {}, "went on"},
        {"confirm accepted", "return String(confirm('Go?'));", D::Confirm{}, "Go?", true, {}, "true"},
        {"confirm cancelled", "return String(confirm('Go?'));", D::Confirm{}, "Go?", false, {}, "false"},
        {"prompt typed", "return JSON.stringify(prompt('Name?', 'Ann'));", D::Prompt{"Ann"}, "Name?", true,
         std::string("Bo"), "\"Bo\""},
        {"prompt with an empty field", "return JSON.stringify(prompt('Name?'));", D::Prompt{""}, "Name?", true,
         std::string(""), "\"\""},
        {"prompt accepted without a text", "return JSON.stringify(prompt('Name?'));", D::Prompt{""}, "Name?", true,
         std::nullopt, "\"\""},
        {"prompt cancelled", "return JSON.stringify(prompt('Name?', 'Ann'));", D::Prompt{"Ann"}, "Name?", false,
         std::nullopt, "null"},
        {"markup stays text", "alert('<b>bold</b>'); return 'went on';", D::Alert{}, "<b>bold</b>", true, {},
         "went on"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The call is only started here; the script stands still inside its dialog until the row's
        // answer, so waiting for its result now would never end.
        auto call = startCall(page->webView().view(), row.script);
        ASSERT_TRUE(spinUntil([&] { return page->dialog() != nullptr; }));
        auto dialog = page->dialog();
        EXPECT_EQ(dialog->kind(), row.kind);
        EXPECT_EQ(dialog->message(), row.message);
        EXPECT_EQ(dialog->detail(), std::nullopt);
        if (row.accept) {
            dialog->accept(row.typed);
        } else {
            dialog->cancel();
        }
        // The dialog is gone as soon as it is answered, with no turn of the main loop. The next
        // row relies on this, as its wait for a dialog would otherwise be met by the old one.
        EXPECT_EQ(page->dialog(), nullptr);
        ASSERT_TRUE(spinUntil([&] { return call->done; }));
        EXPECT_EQ(call->text, std::optional<std::string>(row.scriptGets));
    }
}

TEST_F(BrowserQuestionsTest, TwoAlertsInARowShowOneAfterTheOther) {
    SiteServer server;
    server.page("/", "Dialogs");
    auto page = pageAt(server.url("/"));
    ASSERT_TRUE(loadAndWait(*page));

    auto call = startCall(page->webView().view(), "alert('one'); alert('two'); return 'both';");
    ASSERT_TRUE(spinUntil([&] { return page->dialog() != nullptr; }));
    EXPECT_EQ(page->dialog()->message(), "one");
    page->dialog()->accept();
    // Accepting has already cleared the first dialog, so this wait can only be met by the second
    // alert, which the script reaches after the first returns.
    ASSERT_TRUE(spinUntil([&] { return page->dialog() != nullptr; }));
    EXPECT_EQ(page->dialog()->message(), "two");
    page->dialog()->accept();
    ASSERT_TRUE(spinUntil([&] { return call->done; }));
    EXPECT_EQ(call->text, "both");

    // A newer question answers the pending one as cancelled, at once.
    std::vector<std::string> answers;
    page->ask(BrowserDialog::Alert{}, "first", std::nullopt,
              [&](bool accepted, auto, auto) { answers.push_back(accepted ? "first yes" : "first no"); });
    page->ask(BrowserDialog::Alert{}, "second", std::nullopt,
              [&](bool accepted, auto, auto) { answers.push_back(accepted ? "second yes" : "second no"); });
    // Checked without spinning the main loop: the first question's callback has to run inside the
    // second call to ask.
    EXPECT_EQ(answers, std::vector<std::string>{"first no"});
    EXPECT_EQ(page->dialog()->message(), "second");
    page->dialog()->accept();
    EXPECT_EQ(answers, (std::vector<std::string>{"first no", "second yes"}));
}

TEST_F(BrowserQuestionsTest, ASignInIsAskedForAndGivesUpAfterThreeFailures) {
    SiteServer server;
    server.signInPage("/vault", "Vault", "ann", "secret", "Inside");
    auto page = pageAt(server.url("/vault"));

    auto dialog = askedOnLoad(*page);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->kind(), BrowserDialog::Kind(BrowserDialog::Credentials{}));
    EXPECT_EQ(dialog->message(), "Sign in to 127.0.0.1");
    EXPECT_EQ(dialog->detail(), "Vault");

    // Counts the wrong passwords sent. The limit of five in the loop ends the test if the page
    // never gives up, and the count then fails the check for three.
    int refused = 0;
    while (dialog && refused < 5) {
        // Only the first dialog has the plain sign-in message. With refused at 1 and 2, the second
        // and third dialogs say that the last try failed.
        if (refused > 0) {
            EXPECT_EQ(dialog->message(), "That name or password was not accepted");
        }
        EXPECT_EQ(dialog->detail(), "Vault");
        dialog->accept("ann", "wrong");
        ++refused;
        // Ends either with the next dialog or with the end of the load. After the third wrong
        // password it is the latter, so dialog becomes null and the loop stops with refused at 3.
        spinUntil([&] { return page->dialog() != nullptr || !page->isLoading(); }, waitLimit);
        dialog = page->dialog();
    }
    // Dialogs for the first three tries, then the challenge is given up.
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(page->dialog(), nullptr);

    // A new page starts over: it asks with the first message again, so neither the failed tries
    // nor the wrong password carry over.
    auto again = pageAt(server.url("/vault"));
    auto next = askedOnLoad(*again);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->message(), "Sign in to 127.0.0.1");
    // An empty name is no sign-in.
    next->accept("", "secret");
    // The load ends without another question even though the password was right, so the empty name
    // is treated as giving up and not as a failed try.
    EXPECT_TRUE(spinUntil([&] { return !again->isLoading(); }, waitLimit));
    EXPECT_EQ(again->dialog(), nullptr);
}

TEST_F(BrowserQuestionsTest, ASignInStaysInItsAccountAndItsPlace) {
    SiteServer server;
    server.signInPage("/vault", "Vault", "ann", "secret", "Inside");
    // Same host, path, realm, name and password as the first server. Only the port sets the two
    // places apart, and the page title shows which server answered.
    SiteServer otherPort;
    otherPort.signInPage("/vault", "Vault", "ann", "secret", "Inside too");
    const auto accountA = ID<Session>::make();
    const auto accountB = ID<Session>::make();

    auto first = pageAt(server.url("/vault"), accountA);
    auto dialog = askedOnLoad(*first);
    ASSERT_TRUE(dialog);
    dialog->accept("ann", "secret");
    // Waiting for the title makes sure the sign-in has gone through before the second page loads
    // and depends on it.
    EXPECT_EQ(titleOf(*first), "Inside");

    // The same account's next page is let in without a question.
    auto second = pageAt(server.url("/vault"), accountA);
    // Null alone could also mean that the wait ran out; the title below shows that the page was
    // really let in.
    EXPECT_EQ(askedOnLoad(*second), nullptr);
    EXPECT_EQ(titleOf(*second), "Inside");

    expectAskedAgain({{"another account", server.url("/vault"), accountB, false},
                      {"the default account", server.url("/vault"), std::nullopt, false},
                      {"a private page", server.url("/vault"), std::nullopt, true},
                      {"another port, same realm", otherPort.url("/vault"), accountA, false}},
                     "Sign in to 127.0.0.1");

    // A private page's sign-in is not kept for the next private page.
    auto privatePage = pageAt(server.url("/vault"), std::nullopt, true);
    auto privateQuestion = askedOnLoad(*privatePage);
    ASSERT_TRUE(privateQuestion);
    privateQuestion->accept("ann", "secret");
    EXPECT_EQ(titleOf(*privatePage), "Inside");
    auto nextPrivate = pageAt(server.url("/vault"), std::nullopt, true);
    auto nextQuestion = askedOnLoad(*nextPrivate);
    ASSERT_TRUE(nextQuestion);
    nextQuestion->cancel();
}

TEST_F(BrowserQuestionsTest, ACertificateIsAcceptedPerAccountAndPerCertificate) {
    GTlsCertificate* firstCertificate = testCertificate(1);
    GTlsCertificate* secondCertificate = testCertificate(2);
    ASSERT_TRUE(firstCertificate && secondCertificate);
    SiteServer server(firstCertificate);
    server.page("/", "Own site");
    // Serves from the same host name as the first server, so a trust kept by host alone would
    // wrongly cover this one too.
    SiteServer sameHost(secondCertificate);
    sameHost.page("/", "Other certificate");
    const auto accountA = ID<Session>::make();
    const auto accountB = ID<Session>::make();

    auto page = pageAt(server.url("/"), accountA);
    auto dialog = askedOnLoad(*page);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->kind(), BrowserDialog::Kind(BrowserDialog::Certificate{}));
    EXPECT_EQ(dialog->message(), "This site's certificate cannot be checked");
    EXPECT_EQ(dialog->detail(), "127.0.0.1 may not be who it says it is. Continue only if you know why, as you would "
                                "on a router or a site of your own.");
    dialog->accept();
    EXPECT_EQ(titleOf(*page), "Own site");
    // Asks the store directly, by account, certificate and host, to show that accepting the dialog
    // is what put the entry there.
    EXPECT_TRUE(browser->siteTrust()->isTrusted(accountA, firstCertificate, "127.0.0.1"));

    auto again = pageAt(server.url("/"), accountA);
    EXPECT_EQ(askedOnLoad(*again), nullptr);
    EXPECT_EQ(titleOf(*again), "Own site");

    expectAskedAgain({{"another account", server.url("/"), accountB, false},
                      {"a private page", server.url("/"), std::nullopt, true},
                      {"another certificate of the same host", sameHost.url("/"), accountA, false}},
                     "This site's certificate cannot be checked");
    // The question for this certificate was cancelled in the last place above, and a cancelled
    // question must leave no trust behind.
    EXPECT_FALSE(browser->siteTrust()->isTrusted(accountA, secondCertificate, "127.0.0.1"));
    g_object_unref(firstCertificate);
    g_object_unref(secondCertificate);
}

TEST_F(BrowserQuestionsTest, CameraAnswersAreKeptExceptForPrivatePages) {
    SiteServer server;
    server.page("/", "Camera");
    // Both outcomes come back as text, because an error that escaped the script would leave only
    // an empty result. The tracks are stopped so that no capture is still running when the next
    // page asks.
    const char* camera = "try { const s = await navigator.mediaDevices.getUserMedia({video: true});"
                         " s.getTracks().forEach(t => t.stop()); return 'allowed'; }"
                         " catch (e) { return 'refused ' + e.name; }";
    // Capture waits for a page that is shown.
    std::vector<std::unique_ptr<Gtk::Window>> windows;
    auto cameraPage = [&](bool isPrivate) {
        auto page = pageAt(server.url("/"), std::nullopt, isPrivate);
        WebKitSettings* settings = page->webView().settings();
        // Both settings are made before the load. The mock devices let the test run on a machine
        // without a camera.
        webkit_settings_set_enable_media_stream(settings, TRUE);
        webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
        auto window = std::make_unique<Gtk::Window>();
        window->set_default_size(320, 240);
        window->set_child(page->webView().widget());
        window->present();
        windows.push_back(std::move(window));
        EXPECT_TRUE(loadAndWait(*page));
        return page;
    };

    auto page = cameraPage(false);
    auto call = startCall(page->webView().view(), camera);
    // Also ends when the script finishes without asking, so the check below can print what the
    // script got instead of waiting in vain.
    ASSERT_TRUE(spinUntil([&] { return page->dialog() != nullptr || call->done; }, waitLimit));
    ASSERT_TRUE(page->dialog()) << call->text.value_or("");
    EXPECT_EQ(page->dialog()->kind(), BrowserDialog::Kind(BrowserDialog::Permission{}));
    EXPECT_EQ(page->dialog()->message(), "127.0.0.1 wants to use your camera");
    EXPECT_EQ(page->dialog()->detail(), "Allowing counts for this site until Vellquin quits.");
    page->dialog()->accept();
    ASSERT_TRUE(spinUntil([&] { return call->done; }, waitLimit));
    EXPECT_EQ(call->text, "allowed");

    auto again = cameraPage(false);
    auto secondCall = startCall(again->webView().view(), camera);
    // Nobody answers a dialog here. If this page asked again, the script would stay held up and
    // the wait would fail, so finishing shows that the first answer was reused.
    ASSERT_TRUE(spinUntil([&] { return secondCall->done; }, waitLimit));
    EXPECT_EQ(secondCall->text, "allowed");

    // The first round shows that the answer allowed above does not reach a private page. The
    // second shows that the refusal is not kept either, since a kept one would end the script with
    // no dialog.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        auto privatePage = cameraPage(true);
        auto privateCall = startCall(privatePage->webView().view(), camera);
        ASSERT_TRUE(spinUntil([&] { return privatePage->dialog() != nullptr || privateCall->done; },
                              waitLimit));
        ASSERT_TRUE(privatePage->dialog());
        privatePage->dialog()->cancel();
        ASSERT_TRUE(spinUntil([&] { return privateCall->done; }, waitLimit));
        EXPECT_EQ(privateCall->text, "refused NotAllowedError");
    }
}

TEST(SiteTrust, KeepsAnswersPerAccountAndPlace) {
    SiteTrust trust;
    const SiteTrust::Account a = ID<Session>::make();
    const SiteTrust::Account b = ID<Session>::make();

    SiteTrust::SignIn place{"https", "example.com", 443, "Vault"};
    WebKitCredential* credential = webkit_credential_new("ann", "secret", WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
    trust.remember(a, place, credential);
    // Freed before the lookup on purpose: the store has to hold its own copy, as the checks below
    // still read the name from it.
    webkit_credential_free(credential);
    ASSERT_NE(trust.credential(a, place), nullptr);
    // The getter takes a pointer that is not const, though it only reads; the store hands out a
    // const one.
    EXPECT_STREQ(webkit_credential_get_username(const_cast<WebKitCredential*>(trust.credential(a, place))), "ann");
    struct Place {
        const char* name;
        SiteTrust::Account account;
        SiteTrust::SignIn place;
    };
    // Each row differs from the remembered sign-in in just one part: the account, the scheme, the
    // port, the realm or the host. A part left out of the comparison would make its row fail.
    const Place elsewhere[] = {
        {"another account", b, place},
        {"the default account", std::nullopt, place},
        {"http", a, {"http", "example.com", 443, "Vault"}},
        {"another port", a, {"https", "example.com", 8443, "Vault"}},
        {"another realm", a, {"https", "example.com", 443, "Attic"}},
        {"another host", a, {"https", "www.example.com", 443, "Vault"}},
    };
    for (const Place& row : elsewhere) EXPECT_EQ(trust.credential(row.account, row.place), nullptr) << row.name;
    trust.forget(a, place);
    EXPECT_EQ(trust.credential(a, place), nullptr);

    // Media answers per single permission, per account.
    trust.rememberMedia(a, "example.com", MediaPermission::cameraAndMicrophone, true);
    EXPECT_EQ(trust.mediaAnswer(a, "example.com", MediaPermission::camera), true);
    EXPECT_EQ(trust.mediaAnswer(b, "example.com", MediaPermission::camera), std::nullopt);
    trust.rememberMedia(b, "example.com", MediaPermission::camera, true);
    // A question about both devices needs an answer for each. Here the camera is allowed but the
    // microphone is still unknown, so there is no answer yet.
    EXPECT_EQ(trust.mediaAnswer(b, "example.com", MediaPermission::cameraAndMicrophone), std::nullopt);
    trust.rememberMedia(b, "example.com", MediaPermission::microphone, false);
    // One refusal is enough to refuse the pair: camera allowed and microphone refused gives false,
    // while the camera asked for alone stays allowed.
    EXPECT_EQ(trust.mediaAnswer(b, "example.com", MediaPermission::cameraAndMicrophone), false);
    EXPECT_EQ(trust.mediaAnswer(b, "example.com", MediaPermission::camera), true);
}

} // namespace
