/*
 * Moves script messages from one page's content manager to that page's scripts: install()
 * registers and connects, received() passes each message on while the scripts still exist, and
 * remove() undoes it.
 */
#include "Features/Browser/ScriptRelay.hpp"

#include "Features/Browser/PageScripts.hpp"

#include <string>

namespace vellquin {

void ScriptRelay::install(WebKitUserContentManager* contents) {
    // Gives up an earlier manager first, so the relay holds at most one registration and
    // installing again moves it.
    remove();
    // A manager that already has the handler belongs to another page (an
    // opener sharing its manager): that page keeps it.
    if (!webkit_user_content_manager_register_script_message_handler(contents, handlerName, worldName)) return;
    contents_ = WEBKIT_USER_CONTENT_MANAGER(g_object_ref(contents));
    std::string signal = std::string("script-message-received::") + handlerName;
    handler_ = g_signal_connect(contents_, signal.c_str(),
                                G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, gpointer self) {
                                    static_cast<ScriptRelay*>(self)->received(message);
                                }),
                                this);
}

void ScriptRelay::remove() {
    // contents_ is set just when registration succeeded, so a second call, or one after a refused
    // install, does nothing.
    if (!contents_) return;
    g_signal_handler_disconnect(contents_, handler_);
    handler_ = 0;
    webkit_user_content_manager_unregister_script_message_handler(contents_, handlerName, worldName);
    g_object_unref(contents_);
    contents_ = nullptr;
}

void ScriptRelay::received(JSCValue* message) const {
    if (auto owner = scripts.lock()) owner->received(message);
}

} // namespace vellquin
