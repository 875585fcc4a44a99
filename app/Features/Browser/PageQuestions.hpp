#pragma once
// The questions a page asks the person: script dialogs, sign-ins, untrusted
// certificates, camera and microphone use, and file inputs, plus the system
// file panels a page shows. Each engine request is held (a reference taken,
// the signal handled) until the person answers the page's dialog, and is
// answered exactly once. A page asks one question at a time: a new one
// cancels the pending one. `dialog` notifies on every write.
//
// Owned by its page and used on the main thread. Answers that arrive after
// the page is gone still reach the engine's request; what they would have
// kept in the page goes with it.

#include "Features/Browser/BrowserDialog.hpp"
#include "Library/ID.hpp"
#include "Library/Session.hpp"
#include "Support/Observable.hpp"
#include "UI/Dialogs.hpp"

#include <gtkmm/window.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vellquin {

class SiteTrust;

class PageQuestions {
public:
    struct Port {
        // Around a system panel on the page's window.
        std::function<void()> beginHold;
        std::function<void()> endHold;
        // The host's memory of sites when the page may use it, else null.
        std::function<SiteTrust*()> siteTrust;
        // Whether the page has ended.
        std::function<bool()> ended;
    };

    // `view` may be null for a page without a view: nothing is connected
    // and panels are shown modal without a hold.
    PageQuestions(WebKitWebView* view, std::optional<ID<Session>> account, Port port);
    ~PageQuestions();
    PageQuestions(const PageQuestions&) = delete;
    PageQuestions& operator=(const PageQuestions&) = delete;

    // Listens to the view's questions; `self` is this object, alive as
    // long as its page.
    void start(std::weak_ptr<PageQuestions> self);
    // Stops listening.
    void stop();
    // Cancels the pending question.
    void end();

    const std::shared_ptr<BrowserDialog>& dialog() const { return dialog_.value(); }
    void setDialog(std::shared_ptr<BrowserDialog> value) {
        dialog_.update([&](auto& current) { current = std::move(value); });
    }
    sigc::signal<void()>& dialogChanged() { return dialog_.changed(); }

    // Asks one question; a pending one is cancelled first.
    void ask(BrowserDialog::Kind kind, std::string message, std::optional<std::string> detail,
             BrowserDialog::Finish then);
    // The save panel for the page: over the page's window between
    // beginHold and endHold, else over the window in front without a hold.
    // `saved` gets the answer, also when the page is gone by then.
    void saveFile(const Dialogs::Save& request, std::function<void(std::optional<Dialogs::Saved>)> saved);

private:
    bool scriptDialog(WebKitScriptDialog* dialog);
    bool authenticate(WebKitAuthenticationRequest* request);
    bool certificateFailed(const char* uri, GTlsCertificate* certificate);
    bool permissionRequested(WebKitPermissionRequest* request);
    bool chooseFiles(WebKitFileChooserRequest* request);
    // The window a panel of the page opens over, held (beginHold) until
    // `release` runs, the first call only; none when the page is in no
    // window, and then nothing is held.
    struct PanelParent {
        Gtk::Window* window = nullptr;
        std::function<void()> release;
    };
    PanelParent panelParent();

    WebKitWebView* view_;
    std::optional<ID<Session>> account_;
    Port port_;
    std::weak_ptr<PageQuestions> self_;
    Observable<std::shared_ptr<BrowserDialog>> dialog_;
    std::vector<gulong> handlers_;
    // Password answers refused so far, by where they were asked for.
    std::map<std::tuple<std::string, std::string, unsigned, std::string>, int> signInFailures_;
};

} // namespace vellquin
