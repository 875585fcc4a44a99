/*
 * Connects to a web view's signals and turns what a page needs a person to decide (script dialogs,
 * sign-ins, failed certificates, camera and microphone use, files to pick) into dialogs and
 * panels. A handler first looks for an answer already remembered in the site trust the port
 * supplies; failing that, it keeps the engine's object alive, shows a dialog through ask() and
 * returns TRUE, and the dialog's callback answers the engine later. One dialog slot is shared by
 * the questions, so a new one cancels the one before it. Callbacks can outlive this object, so
 * they hold it weakly and still answer the engine when it is gone. start() must run after
 * construction, because it supplies that weak pointer and connects the signals.
 */
#include "Features/Browser/PageQuestions.hpp"

#include "Features/Browser/SiteTrust.hpp"
#include "Browsing/WebChallenge.hpp"
#include "Platform/Log.hpp"

#include <giomm/file.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>

#include <memory>
#include <utility>

namespace vellquin {

namespace {

// Dialog texts come from pages; the chrome shows them as plain text, and
// they must be valid UTF-8 to be shown at all.
std::string plainText(const char* text) {
    // Null gives an empty string. Invalid bytes are replaced rather than dropped: the bytes 61 FF
    // 62 become "a", the replacement character, then "b".
    if (!text) return {};
    g_autofree char* valid = g_utf8_make_valid(text, -1);
    return std::string(valid);
}

// Overwrites a secret before its memory goes back.
void wipe(std::optional<std::string>& secret) {
    if (!secret) return;
    volatile char* bytes = secret->data();
    // Writing through a volatile pointer keeps the compiler from dropping these stores as dead,
    // since the string is destroyed right after. The reset has to come last, because it gives the
    // memory back.
    for (std::size_t i = 0; i < secret->size(); ++i) bytes[i] = 0;
    secret.reset();
}

// Signal handlers only borrow the objects they are given. This takes a reference of its own and
// drops it with the last copy of the pointer, so a callback that captures the result can answer
// long after the handler has returned.
template <class T>
std::shared_ptr<T> heldObject(T* object) {
    g_object_ref(object);
    return std::shared_ptr<T>(object, [](T* held) { g_object_unref(held); });
}

std::string hostOf(const char* uri) {
    if (!uri) return {};
    g_autoptr(GUri) parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (!parsed) return {};
    const char* host = g_uri_get_host(parsed);
    return host ? host : "";
}

// The switch has no default case, so a compiler can warn about an enumerator that is not listed.
// The unknown scheme, and a value outside the list, fall through to the last return.
AuthenticationScheme schemeOf(WebKitAuthenticationScheme scheme) {
    switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT: return AuthenticationScheme::defaultScheme;
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC: return AuthenticationScheme::httpBasic;
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST: return AuthenticationScheme::httpDigest;
    case WEBKIT_AUTHENTICATION_SCHEME_HTML_FORM: return AuthenticationScheme::htmlForm;
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return AuthenticationScheme::ntlm;
    case WEBKIT_AUTHENTICATION_SCHEME_NEGOTIATE: return AuthenticationScheme::negotiate;
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_REQUESTED:
        return AuthenticationScheme::clientCertificateRequested;
    case WEBKIT_AUTHENTICATION_SCHEME_SERVER_TRUST_EVALUATION_REQUESTED:
        return AuthenticationScheme::serverTrustEvaluationRequested;
    case WEBKIT_AUTHENTICATION_SCHEME_CLIENT_CERTIFICATE_PIN_REQUESTED:
        return AuthenticationScheme::clientCertificatePinRequested;
    case WEBKIT_AUTHENTICATION_SCHEME_UNKNOWN: break;
    }
    return AuthenticationScheme::unknown;
}

// Builds the key under which a sign-in is remembered and its failures are counted. Strings the
// engine returns as null become empty ones, since a std::string cannot be made from null.
SiteTrust::SignIn signInPlace(WebKitAuthenticationRequest* request) {
    SiteTrust::SignIn place;
    // The origin is returned with a reference the caller owns, hence the autoptr. Its protocol
    // string belongs to it, so it is copied into the place before the origin goes.
    g_autoptr(WebKitSecurityOrigin) origin = webkit_authentication_request_get_security_origin(request);
    if (origin) {
        const char* scheme = webkit_security_origin_get_protocol(origin);
        place.scheme = scheme ? scheme : "";
    }
    const char* host = webkit_authentication_request_get_host(request);
    place.host = host ? host : "";
    place.port = webkit_authentication_request_get_port(request);
    const char* realm = webkit_authentication_request_get_realm(request);
    place.realm = realm ? realm : "";
    return place;
}

// The case of both devices has to be tested first, or a request for camera and microphone would be
// taken for the camera alone. A request for neither gives no value, and the caller then leaves it
// to the engine.
std::optional<MediaPermission> mediaAsked(WebKitUserMediaPermissionRequest* request) {
    bool audio = webkit_user_media_permission_is_for_audio_device(request);
    bool video = webkit_user_media_permission_is_for_video_device(request);
    if (audio && video) return MediaPermission::cameraAndMicrophone;
    if (video) return MediaPermission::camera;
    if (audio) return MediaPermission::microphone;
    return std::nullopt;
}

} // namespace

// Connects nothing yet: a weak pointer to this object can exist only once a shared pointer owns
// it, so that part waits for start().
PageQuestions::PageQuestions(WebKitWebView* view, std::optional<ID<Session>> account, Port port)
    : view_(view), account_(std::move(account)), port_(std::move(port)) {}

// The handlers carry a raw pointer to this object, so they must be disconnected before it goes.
PageQuestions::~PageQuestions() { stop(); }

// Expects a weak pointer to this very object. Without it the callbacks could not find their way
// back, and a finished dialog would stay in the slot. A second call would connect the handlers
// again, and one signal would then be answered twice.
void PageQuestions::start(std::weak_ptr<PageQuestions> self) {
    self_ = std::move(self);
    if (!view_) return;
    auto keep = [this](const char* signal, GCallback callback) {
        handlers_.push_back(g_signal_connect(view_, signal, callback, this));
    };
    // The plus sign turns the captureless lambda into a plain function pointer, which G_CALLBACK
    // can cast. Returning TRUE tells the engine the signal was handled, now or later; FALSE leaves
    // it to the engine's own behaviour.
    keep("script-dialog", G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) -> gboolean {
             return static_cast<PageQuestions*>(self)->scriptDialog(dialog);
         }));
    keep("authenticate",
         G_CALLBACK(+[](WebKitWebView*, WebKitAuthenticationRequest* request, gpointer self) -> gboolean {
             return static_cast<PageQuestions*>(self)->authenticate(request);
         }));
    keep("load-failed-with-tls-errors",
         G_CALLBACK(+[](WebKitWebView*, const char* uri, GTlsCertificate* certificate, GTlsCertificateFlags,
                        gpointer self) -> gboolean {
             return static_cast<PageQuestions*>(self)->certificateFailed(uri, certificate);
         }));
    keep("permission-request",
         G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* request, gpointer self) -> gboolean {
             return static_cast<PageQuestions*>(self)->permissionRequested(request);
         }));
    keep("run-file-chooser",
         G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer self) -> gboolean {
             return static_cast<PageQuestions*>(self)->chooseFiles(request);
         }));
}

// Can be called repeatedly: the list is empty after the first call, as it is when the view was
// null, and the loop then does nothing.
void PageQuestions::stop() {
    for (gulong handler : handlers_) g_signal_handler_disconnect(view_, handler);
    handlers_.clear();
}

void PageQuestions::end() {
    // The local shared pointer keeps the dialog alive through cancel(), even if the slot is
    // cleared meanwhile. The signals stay connected here; stop() is what disconnects them.
    if (std::shared_ptr<BrowserDialog> pending = dialog()) {
        pending->cancel();
        setDialog(nullptr);
    }
}

void PageQuestions::ask(BrowserDialog::Kind kind, std::string message, std::optional<std::string> detail,
                        BrowserDialog::Finish then) {
    // The earlier dialog is cancelled before the new one takes the slot. In the other order, the
    // old one's finish would clear the slot and lose the new dialog.
    if (dialog()) dialog()->cancel();
    std::weak_ptr<PageQuestions> weak = self_;
    auto finish = [weak, then = std::move(then)](bool accepted, std::optional<std::string> text,
                                                 std::optional<std::string> secondary) {
        // The slot is cleared before the answer is passed on, so that a callback which asks
        // another question does not have its new dialog cleared afterwards. The callback runs even
        // when this object is gone, because the engine's request still needs its answer.
        if (auto questions = weak.lock()) questions->setDialog(nullptr);
        if (then) then(accepted, std::move(text), std::move(secondary));
    };
    setDialog(std::make_shared<BrowserDialog>(std::move(kind), std::move(message), std::move(detail), finish));
}

// --- Panels

PageQuestions::PanelParent PageQuestions::panelParent() {
    // A view outside a window has no parent to offer. The result is then empty and no hold is
    // begun, so callers must check the release function before calling it.
    GtkRoot* root = view_ ? gtk_widget_get_root(GTK_WIDGET(view_)) : nullptr;
    if (!root || !GTK_IS_WINDOW(root)) return {};
    if (port_.beginHold) port_.beginHold();
    std::weak_ptr<PageQuestions> weak = self_;
    // The flag is shared by the copies of the release function, so however many of them run,
    // endHold is called at most once for this beginHold.
    auto released = std::make_shared<bool>(false);
    return {Glib::wrap(GTK_WINDOW(root)), [weak, released] {
                if (std::exchange(*released, true)) return;
                if (auto questions = weak.lock(); questions && questions->port_.endHold) questions->port_.endHold();
            }};
}

void PageQuestions::saveFile(const Dialogs::Save& request, std::function<void(std::optional<Dialogs::Saved>)> saved) {
    PanelParent parent = panelParent();
    Dialogs::saveFile(parent.window, request,
                      [release = parent.release, saved = std::move(saved)](std::optional<Dialogs::Saved> answer) {
                          // The hold ends before the answer is delivered, whether or not a file
                          // was chosen.
                          if (release) release();
                          if (saved) saved(std::move(answer));
                      });
}

// --- Script dialogs

bool PageQuestions::scriptDialog(WebKitScriptDialog* dialog) {
    // The reference lets the dialog outlive the signal, and closing it is what lets the page's
    // script go on. Both happen when the last callback holding it is destroyed, so a dialog
    // dropped without an answer does not leave the script waiting.
    auto held = std::shared_ptr<WebKitScriptDialog>(webkit_script_dialog_ref(dialog), [](WebKitScriptDialog* d) {
        webkit_script_dialog_close(d);
        webkit_script_dialog_unref(d);
    });
    std::string message = plainText(webkit_script_dialog_get_message(dialog));
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT:
        // The callback does nothing but own the dialog: its capture keeps the script paused until
        // the alert is finished with.
        ask(BrowserDialog::Alert{}, std::move(message), std::nullopt,
            [held](bool, std::optional<std::string>, std::optional<std::string>) {});
        break;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        ask(BrowserDialog::Confirm{}, std::move(message), std::nullopt,
            [held](bool accepted, std::optional<std::string>, std::optional<std::string>) {
                webkit_script_dialog_confirm_set_confirmed(held.get(), accepted);
            });
        break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        ask(BrowserDialog::Prompt{plainText(webkit_script_dialog_prompt_get_default_text(dialog))},
            std::move(message), std::nullopt,
            [held](bool accepted, std::optional<std::string> text, std::optional<std::string>) {
                // A cancelled prompt leaves the text unset: the script gets null.
                if (accepted) webkit_script_dialog_prompt_set_text(held.get(), text ? text->c_str() : "");
            });
        break;
    }
    return TRUE;
}

// --- Sign-in

bool PageQuestions::authenticate(WebKitAuthenticationRequest* request) {
    // Only password challenges are answered here; returning FALSE passes the others on.
    WebChallenge challenge = webChallenge(schemeOf(webkit_authentication_request_get_scheme(request)));
    // Certificates come through the load's TLS failure; anything else is
    // the engine's.
    if (challenge != WebChallenge::password) return FALSE;

    SiteTrust::SignIn place = signInPlace(request);
    auto counted = std::make_tuple(place.scheme, place.host, place.port, place.realm);
    int& failures = signInFailures_[counted];
    // A request that is not a retry starts the count again at 0. For example, a first request
    // gives 0, and two refusals in a row give 1 and then 2.
    failures = webkit_authentication_request_is_retry(request) ? failures + 1 : 0;

    const SiteTrust::Account account = account_;
    if (SiteTrust* trust = port_.siteTrust()) {
        // A remembered credential is tried only on a first request. If the server refuses it, the
        // retry arrives with a count of 1, skips this branch and reaches forget(), so the same
        // credential is not sent round in a loop.
        if (failures == 0) {
            if (const WebKitCredential* kept = trust->credential(account, place)) {
                webkit_authentication_request_authenticate(request, const_cast<WebKitCredential*>(kept));
                return TRUE;
            }
        }
        trust->forget(account, place);
    }
    // Past the allowed number of refusals the request is cancelled without a dialog. This comes
    // after forget(), so the refused credential is not kept either.
    if (failures >= webChallengePasswordAttempts) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }

    auto held = heldObject(request);
    std::string message = failures == 0 ? "Sign in to " + plainText(place.host.c_str())
                                        : std::string("That name or password was not accepted");
    std::optional<std::string> detail;
    if (!place.realm.empty()) detail = plainText(place.realm.c_str());
    std::weak_ptr<PageQuestions> weak = self_;
    ask(BrowserDialog::Credentials{}, std::move(message), std::move(detail),
        [held, weak, account, place](bool accepted, std::optional<std::string> user,
                                     std::optional<std::string> password) {
            // An empty name counts as a cancelled dialog, while an empty or absent password is
            // sent as an empty one. The request is answered on both paths, as the load waits for
            // it.
            if (!accepted || !user || user->empty()) {
                wipe(password);
                webkit_authentication_request_cancel(held.get());
                return;
            }
            // With no persistence the engine does not store the credential itself; keeping it is
            // left to the site trust below.
            g_autoptr(WebKitCredential) credential = webkit_credential_new(user->c_str(), password ? password->c_str() : "",
                                                                 WEBKIT_CREDENTIAL_PERSISTENCE_NONE);
            // The password can be wiped only now, because the credential is built from its
            // characters.
            wipe(password);
            auto questions = weak.lock();
            SiteTrust* trust = questions ? questions->port_.siteTrust() : nullptr;
            // Remembered before the server has judged it. If it is refused, the retry comes back
            // through authenticate(), which forgets it and asks again while attempts remain. With
            // the page gone, the sign-in still goes ahead but is not remembered.
            if (trust) trust->remember(account, place, credential);
            webkit_authentication_request_authenticate(held.get(), credential);
        });
    return TRUE;
}

// --- Certificates

bool PageQuestions::certificateFailed(const char* uri, GTlsCertificate* certificate) {
    std::string host = hostOf(uri);
    // A null address also ends here, since its host is empty. That matters two lines down, where a
    // std::string is made from the address.
    if (!certificate || host.empty()) return FALSE;
    auto held = heldObject(certificate);
    std::string failing = uri;
    const SiteTrust::Account account = account_;
    // The allowance lives in the page's own session: the account's, or a
    // private page's ephemeral one, which ends with it.
    auto allow = [held, host, failing](PageQuestions& questions) {
        // The allowance has to be in the session before the load starts, or the new load would
        // fail on the same certificate. The address loaded is the one that failed, not the one the
        // view shows.
        WebKitNetworkSession* session = webkit_web_view_get_network_session(questions.view_);
        webkit_network_session_allow_tls_certificate_for_host(session, held.get(), host.c_str());
        webkit_web_view_load_uri(questions.view_, failing.c_str());
    };
    // A certificate already accepted for this account and host needs no second question: the load
    // is simply started again.
    if (SiteTrust* trust = port_.siteTrust(); trust && trust->isTrusted(account, certificate, host)) {
        allow(*this);
        return TRUE;
    }
    std::string detail = plainText(host.c_str());
    detail += " may not be who it says it is. Continue only if you know why, as you would on a router or a site "
              "of your own.";
    std::weak_ptr<PageQuestions> weak = self_;
    ask(BrowserDialog::Certificate{}, "This site's certificate cannot be checked", std::move(detail),
        [weak, held, host, account, allow](bool accepted, std::optional<std::string>, std::optional<std::string>) {
            auto questions = weak.lock();
            // The answer may come after the page has ended. Nothing is then recorded or loaded,
            // and a refusal likewise leaves the load failed.
            if (!accepted || !questions || questions->port_.ended()) return;
            // Recorded before the reload, so that a later failure for the same certificate and
            // host can pass the isTrusted() check above.
            if (SiteTrust* trust = questions->port_.siteTrust()) trust->trust(account, held.get(), host);
            allow(*questions);
        });
    return TRUE;
}

// --- Camera and microphone

bool PageQuestions::permissionRequested(WebKitPermissionRequest* request) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
    std::optional<MediaPermission> asked = mediaAsked(WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
    if (!asked) return FALSE;
    std::string host = hostOf(webkit_web_view_get_uri(view_));
    const SiteTrust::Account account = account_;
    if (SiteTrust* trust = port_.siteTrust()) {
        // There are three outcomes: a remembered yes, a remembered no, and no answer yet. Only the
        // last one leads to a dialog, so a refusal is not asked about again while it is
        // remembered.
        if (std::optional<bool> answer = trust->mediaAnswer(account, host, *asked)) {
            if (*answer) {
                webkit_permission_request_allow(request);
            } else {
                webkit_permission_request_deny(request);
            }
            return TRUE;
        }
    }
    auto held = heldObject(request);
    std::string message = plainText(host.c_str());
    message += " wants to use ";
    message += what(*asked);
    std::weak_ptr<PageQuestions> weak = self_;
    MediaPermission permission = *asked;
    ask(BrowserDialog::Permission{}, std::move(message), "Allowing counts for this site until Vellquin quits.",
        [weak, held, host, account, permission](bool accepted, std::optional<std::string>,
                                                std::optional<std::string>) {
            auto questions = weak.lock();
            // An ended page has its answer passed to the engine but not remembered, so a dialog
            // cancelled by closing the page does not become a lasting refusal.
            SiteTrust* trust = questions && !questions->port_.ended() ? questions->port_.siteTrust() : nullptr;
            if (trust) trust->rememberMedia(account, host, permission, accepted);
            if (accepted) {
                webkit_permission_request_allow(held.get());
            } else {
                webkit_permission_request_deny(held.get());
            }
        });
    return TRUE;
}

// --- File inputs

bool PageQuestions::chooseFiles(WebKitFileChooserRequest* request) {
    // The request is held until the panel closes, and the callback either selects files or
    // cancels, so the page's file input gets its answer.
    auto held = heldObject(request);
    Dialogs::Choose ask;
    ask.multiple = webkit_file_chooser_request_get_select_multiple(request);
    ask.title = ask.multiple ? "Choose Files" : "Choose a File";
    PanelParent parent = panelParent();
    Dialogs::chooseFiles(parent.window, ask,
                         [held, release = parent.release](std::vector<Glib::RefPtr<Gio::File>> files) {
                             if (release) release();
                             std::vector<std::string> paths;
                             for (const auto& file : files) {
                                 // A chosen file without a local path, such as one on some remote
                                 // mounts, is left out, because the engine is given paths. If
                                 // nothing remains, the request is cancelled just as when the
                                 // person picks no file.
                                 if (std::string path = file->get_path(); !path.empty()) paths.push_back(std::move(path));
                             }
                             if (paths.empty()) {
                                 webkit_file_chooser_request_cancel(held.get());
                                 return;
                             }
                             // These pointers lead into the strings in paths, so the list is built
                             // only once paths is complete; growing that vector afterwards could
                             // move the strings and leave the pointers dangling.
                             std::vector<const char*> list;
                             for (const auto& path : paths) list.push_back(path.c_str());
                             // The engine takes no count and reads up to a null entry: two files
                             // make a list of three pointers.
                             list.push_back(nullptr);
                             webkit_file_chooser_request_select_files(held.get(), list.data());
                         });
    return TRUE;
}

} // namespace vellquin
