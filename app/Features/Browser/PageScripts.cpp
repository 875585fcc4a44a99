/*
 * Runs helper JavaScript in a web page and turns what comes back into state its owner can read.
 * Messages from the injected script arrive at received and end as the hovered link, the menu link
 * or a call to the port. Scripts sent by the host go through evaluate, whose answer comes back
 * later through the weak self_, so start has to run first. The colour probe makes up to two such
 * passes, numbered so that a newer probe or end makes the older ones stale.
 */
#include "Features/Browser/PageScripts.hpp"

#include "Platform/GObjectPtr.hpp"

#include <utility>

namespace vellquin {

const std::string& PageScripts::pageScript() {
    static const std::string script = R"JS((function () {
  if (window.__vellquinWatching) return;
  window.__vellquinWatching = true;
  var last = null;
  function linkOf(node) {
    while (node && node.nodeType === 1) {
      if (node.tagName === 'A' && node.href) return node;
      node = node.parentNode;
    }
    return null;
  }
  function report(kind, href) {
    window.webkit.messageHandlers.vellquin.postMessage({ kind: kind, href: href || null });
  }
  document.addEventListener('mouseover', function (event) {
    var link = linkOf(event.target);
    var href = link ? link.href : null;
    if (href !== last) {
      last = href;
      report('hover', href);
    }
  }, true);
  document.addEventListener('mouseout', function () {
    if (last !== null) {
      last = null;
      report('hover', null);
    }
  }, true);
  // A link on a port the engine refuses does nothing in the engine, not
  // even fail: told here, after the page's own handlers had their say.
  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || window !== window.top) return;
    var link = linkOf(event.target);
    if (!link || (link.target && link.target !== '_self' && link.target !== '_top')) return;
    try {
      var url = new URL(link.href);
      if (url.port !== '' && (url.protocol === 'http:' || url.protocol === 'https:')) report('portLink', link.href);
    } catch (e) {}
  }, false);
  document.addEventListener('contextmenu', function (event) {
    var link = linkOf(event.target);
    report('menu', link ? link.href : null);
  }, true);
})();)JS";
    return script;
}

// Media is inverted a second time, which brings pictures back close to their own colours. The dark
// background sits on html, not body, so bodyColorProbe still reads the page's own colour while the
// style is in. The text must hold no single quote, because addDarkStyleScript puts it inside a
// single-quoted JavaScript string.
const std::string& PageScripts::forcedDarkStyle() {
    static const std::string style =
        "html{filter:invert(1) hue-rotate(180deg);background:#111}"
        "img,video,iframe,canvas,svg,embed,object,picture,[style*=\"background-image\"]"
        "{filter:invert(1) hue-rotate(180deg)}";
    return style;
}

const std::string& PageScripts::addDarkStyleScript() {
    // The element's id makes a second run do nothing, and removeDarkStyleScript finds the element
    // by the same id, so the two must change together. The root element takes the style while the
    // document has no head yet.
    static const std::string script = [] {
        std::string text = "(function () { if (document.getElementById('vellquin-dark')) return; "
                           "var style = document.createElement('style'); style.id = 'vellquin-dark'; "
                           "style.textContent = '";
        text += forcedDarkStyle();
        text += "'; (document.head || document.documentElement).appendChild(style); })()";
        return text;
    }();
    return script;
}

const std::string& PageScripts::removeDarkStyleScript() {
    static const std::string script =
        "(function () { var style = document.getElementById('vellquin-dark'); if (style) style.remove(); })()";
    return script;
}

// A canvas ignores a fillStyle it cannot parse, so the transparent value set first survives a bad
// declaration and the loop tries the next meta. A valid one comes back normalised: 'red' returns
// '#ff0000'. Without a usable declaration the body's background is read, and a transparent one
// counts as no colour.
const std::string& PageScripts::bodyColorProbe() {
    // The declared theme colour first: the engine tells it only when it
    // composites the page itself, never under GTK's cairo renderer. A
    // canvas reads the declared text as the style engine would, touching
    // nothing of the page.
    static const std::string script =
        "(function () { var metas = document.querySelectorAll('meta[name=\"theme-color\" i]'); "
        "for (var i = 0; i < metas.length; ++i) { var m = metas[i]; "
        "if (!m.content || (m.media && !matchMedia(m.media).matches)) continue; "
        "var x = document.createElement('canvas').getContext('2d'); if (!x) break; "
        "x.fillStyle = 'rgba(0, 0, 0, 0)'; x.fillStyle = m.content.trim(); "
        "if (x.fillStyle !== 'rgba(0, 0, 0, 0)') return x.fillStyle; } "
        "var c = document.body ? getComputedStyle(document.body).backgroundColor : null; "
        "return c && c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent' ? c : null })()";
    return script;
}

const std::string& PageScripts::pauseMediaScript() {
    static const std::string script =
        "document.querySelectorAll('video, audio').forEach(function (el) { el.pause() })";
    return script;
}

PageScripts::PageScripts(WebKitWebView* view, Executor& executor, Port port)
    : view_(view), executor_(executor), port_(std::move(port)), scripts_(Gio::Cancellable::create()) {}

PageScripts::~PageScripts() {
    // Answers still on their way finish as cancelled. Their callback holds its own Pending and a
    // weak reference, so it may run after this object is gone.
    scripts_->cancel();
    themeProbe_.cancel();
}

void PageScripts::start(std::weak_ptr<PageScripts> self) {
    self_ = std::move(self);
    relay_.scripts = self_;
    if (!view_) return;
    WebKitUserContentManager* contents = webkit_web_view_get_user_content_manager(view_);
    // The relay goes in before the script, so the handler is there when a document first runs it.
    // Both use the same script world, since a message handler is visible only in the world it was
    // registered for.
    relay_.install(contents);
    g_autoptr(WebKitUserScript) script = webkit_user_script_new_for_world(
        pageScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        ScriptRelay::worldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(contents, script);
}

void PageScripts::end() {
    relay_.remove();
    themeProbe_.cancel();
    // A pass or an answer that slips past the cancelling finds an old number and stops. The
    // cancellable is not reset, so a script asked for after this ends as cancelled too.
    ++probeGeneration_;
    scripts_->cancel();
}

// --- Messages

void PageScripts::received(JSCValue* message) {
    // A JavaScript array is an object as well, hence the separate test.
    if (!message || !jsc_value_is_object(message) || jsc_value_is_array(message)) return;
    auto property = [message](const char* name) -> std::optional<std::string> {
        GObjectPtr<JSCValue> value(jsc_value_object_get_property(message, name));
        std::optional<std::string> text;
        // A missing property reads as undefined, and the script posts null for no link; neither is
        // a string, so both come back absent.
        if (value && jsc_value_is_string(value.get())) {
            g_autofree char* raw = jsc_value_to_string(value.get());
            text = raw;
        }
        return text;
    };
    std::optional<std::string> kind = property("kind");
    if (!kind) return;
    received(kind, property("href"));
}

void PageScripts::received(const std::optional<std::string>& kind, const std::optional<std::string>& href) {
    if (!kind) return;
    std::optional<URL> address = href ? URL::parse(*href) : std::nullopt;
    if (*kind == "hover") {
        // Web links only: a mail or script address is no page to preview.
        std::optional<std::string> scheme = address ? address->schemeLowercased() : std::nullopt;
        // The prefix covers http and https. The address is kept as posted, not as parsed, and
        // anything else, such as a mailto link or no link, clears the last one.
        if (scheme && scheme->starts_with("http")) {
            hoveredLink_.set(*href);
        } else {
            hoveredLink_.set(std::nullopt);
        }
    } else if (*kind == "menu") {
        // Assigned even when absent, so a secondary click beside a link does not leave the earlier
        // link in place.
        menuLink_ = std::move(address);
    } else if (*kind == "portLink" && address && port_.refusedPortLink) {
        port_.refusedPortLink(*address);
    }
}

// --- Running scripts

void PageScripts::evaluate(const std::string& script, std::function<void(PageScripts&, JSCValue*)> then) {
    struct Pending {
        std::weak_ptr<PageScripts> scripts;
        std::function<void(PageScripts&, JSCValue*)> then;
    };
    // A view that never loaded has no document (and may have no web
    // process yet) to run anything in.
    if (!view_ || !port_.hasContent()) {
        // Here `then` runs before evaluate returns, unlike the other path. For the probe's first
        // pass this leaves the colour alone and still schedules the second.
        if (then) then(*this, nullptr);
        return;
    }
    // Ownership travels through the C callback's pointer; the callback runs once, also on failure
    // or cancelling, and takes it back into a unique_ptr.
    auto* pending = new Pending{self_, std::move(then)};
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), static_cast<gssize>(script.size()), ScriptRelay::worldName, nullptr,
        scripts_->gobj(),
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* failure = nullptr;
            GObjectPtr<JSCValue> value(
                webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &failure));
            GErrorPtr error(failure);
            bool cancelled = error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
            auto scripts = pending->scripts.lock();
            // Cancelled answers are dropped, but a script that failed still reaches `then`, with a
            // null value.
            if (scripts && !cancelled && !scripts->port_.ended() && pending->then) {
                pending->then(*scripts, value.get());
            }
        },
        pending);
}

void PageScripts::runScript(const std::string& script) { evaluate(script, nullptr); }

// --- Forced dark

void PageScripts::updateForcedDark() {
    if (port_.forcedDark()) {
        // A page counts as light until a colour says otherwise.
        std::optional<CSSColor> color = port_.themeColor();
        bool light = !color || !color->isDark();
        setInverted(light);
    } else if (isInverted_) {
        setInverted(false);
    }
}

// The flag stands for the style in the current document and changes before the script has run.
// After a new document forgetInvertedStyle must clear it, or the equality test would skip adding
// the style again.
void PageScripts::setInverted(bool inverted) {
    if (inverted == isInverted_) return;
    isInverted_ = inverted;
    runScript(inverted ? addDarkStyleScript() : removeDarkStyleScript());
}

void PageScripts::probeBodyColor() {
    themeProbe_.cancel();
    unsigned generation = ++probeGeneration_;
    std::weak_ptr<PageScripts> weak = self_;
    // Even with no delay the pass goes through the executor, not through the caller's stack.
    themeProbe_ = executor_.postAfter(Duration::zero(), [weak, generation] {
        if (auto scripts = weak.lock()) scripts->probePass(generation, false);
    });
}

void PageScripts::probePass(unsigned generation, bool last) {
    if (generation != probeGeneration_ || port_.ended()) return;
    // A page that declares its colour is followed through the view.
    GdkRGBA declared;
    // A fully transparent declared colour counts as none. Returning here also skips the second
    // pass.
    if (view_ && webkit_web_view_get_theme_color(view_, &declared) && declared.alpha != 0) return;
    evaluate(bodyColorProbe(), [generation, last](PageScripts& scripts, JSCValue* answer) {
        // Tested again because a new probe may have started while the script ran.
        if (generation != scripts.probeGeneration_) return;
        // No answer means the script failed and the known colour stays. A JavaScript null is an
        // answer that is not a string, and it clears the colour.
        if (answer) {
            // A page with no colour of its own has none: the last page's
            // colour must not stay over it.
            std::optional<CSSColor> parsed;
            if (jsc_value_is_string(answer)) {
                g_autofree char* raw = jsc_value_to_string(answer);
                parsed = CSSColor::parse(raw);
            }
            // Alpha is forced to 1: rgba(255, 255, 255, 0.5) is handed on as opaque white.
            scripts.port_.setThemeColor(parsed ? std::optional(CSSColor(parsed->red, parsed->green, parsed->blue, 1))
                                               : std::nullopt);
        }
        if (last) return;
        // A background the page sets late replaces the first answer.
        std::weak_ptr<PageScripts> weak = scripts.self_;
        scripts.themeProbe_ = scripts.executor_.postAfter(seconds(1.5), [weak, generation] {
            if (auto owner = weak.lock()) owner->probePass(generation, true);
        });
    });
}

// --- Media

void PageScripts::pauseMedia() { runScript(pauseMediaScript()); }

} // namespace vellquin
