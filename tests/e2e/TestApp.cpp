// The vellquin program with a test driver, for the whole-program tests
// only: it is never installed and the shipped program has no such driver.
//
// The driver speaks one line per message. On standard output it writes
// "presented <n>" whenever a proposal is put under review (n: the
// presentation the review screen would show) and one line per command
// answered. On standard input it takes:
//   apply <n>      apply presentation n, as the person's Apply would
//   decline <n>    decline it, as Cancel would
//   writes on|off  the "changes from assistants" preference
//   timeout <ms>   how long the write calls that come next wait for a
//                  decision
//   uncheck <i>    unchecks the i-th checkbox (from 0) of the review screen
//   click apply    clicks the review screen's own Apply button
//   press apply    the same on the screen as it stands, leaving the write
//                  to the store's worker (bench/main_loop_turns.py)
//   quit           the app's own Quit, as its menu's would
//   hold <text>    renames the showing bar's first shortcut to <text>, says
//                  "holding", and holds the main loop for a minute in the
//                  same turn, so the edit is pending while it is held
//
// At the start it says "standard decision timeout <ms>", the shipped wait.
// VELLQUIN_TEST_DECISION_TIMEOUT_MS shortens how long a write call waits
// for a decision (milliseconds). VELLQUIN_TEST_PENDING_EDIT=<text> renames
// the showing bar's first shortcut to <text> once the app has started and
// says "test edit pending": the edit then waits the store's write delay, so
// a case can quit while it is pending. The compiled blocking rules are shared
// between runs (SharedContentFilters.hpp).
#include "App/AppDelegate.hpp"
#include "App/AppDependencies.hpp"
#include "Features/AssistantLink/ToolService.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "Storage/LibraryStore.hpp"
#include "support/SharedContentFilters.hpp"

#include <glib.h>
#include <gtkmm/checkbutton.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace vellquin;

// The running app's root, handed over once it has started.
std::weak_ptr<AppDependencies> started;

void say(const std::string& line) {
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// The review screen the Manager shows, as it stands.
ProposalReviewView* shownScreen(AppDependencies& root) {
    ManagerView* view = root.manager().view();
    return view ? dynamic_cast<ProposalReviewView*>(view->page()) : nullptr;
}

// The same, drawn from the inbox as it is now.
ProposalReviewView* reviewScreen(AppDependencies& root) {
    ProposalReviewView* screen = shownScreen(root);
    if (screen) screen->redraw();
    return screen;
}

void collectChecks(Gtk::Widget& widget, std::vector<Gtk::CheckButton*>& out) {
    if (auto* check = dynamic_cast<Gtk::CheckButton*>(&widget)) out.push_back(check);
    for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) {
        collectChecks(*child, out);
    }
}

void command(const std::string& line) {
    auto root = started.lock();
    if (!root) return;
    std::istringstream words(line);
    std::string verb, argument;
    words >> verb >> argument;
    if (verb == "apply" || verb == "decline") {
        const auto shown = static_cast<ProposalInbox::Presentation>(std::strtoull(argument.c_str(), nullptr, 10));
        ProposalInbox& inbox = root->proposals().inbox();
        const bool done = verb == "apply" ? inbox.apply(shown, root->libraryStore()) : inbox.dismiss(shown);
        root->libraryStore().flush();
        say(verb + " " + argument + " " + (done ? "done" : "refused"));
    } else if ((verb == "click" || verb == "press") && argument == "apply") {
        // Pressed on the screen as it stands, as a person would.
        ProposalReviewView* screen = verb == "click" ? reviewScreen(*root) : shownScreen(*root);
        Gtk::Button* apply = screen ? screen->applyButton() : nullptr;
        if (!apply || !apply->get_sensitive()) {
            say(verb + " apply none");
            return;
        }
        g_signal_emit_by_name(apply->gobj(), "clicked");
        if (verb == "click") root->libraryStore().flush();
        say(verb + " apply done");
    } else if (verb == "uncheck") {
        ProposalReviewView* screen = reviewScreen(*root);
        std::vector<Gtk::CheckButton*> checks;
        if (screen) collectChecks(*screen, checks);
        const std::size_t index = std::strtoul(argument.c_str(), nullptr, 10);
        if (index >= checks.size()) {
            say("uncheck " + argument + " none");
            return;
        }
        checks[index]->set_active(false);
        say("uncheck " + argument + " done");
    } else if (verb == "hold") {
        root->libraryStore().mutate([name = argument](Library& library) {
            if (!library.shortcuts.empty()) library.shortcuts.front().name = name;
        });
        say("holding");
        std::this_thread::sleep_for(std::chrono::minutes(1));
        say("held");
    } else if (verb == "quit") {
        say("quit asked");
        g_action_group_activate_action(G_ACTION_GROUP(g_application_get_default()), "quit", nullptr);
    } else if (verb == "timeout") {
        // The wait for a decision of the calls that come next.
        root->assistantLink().toolService().decisionTimeout = std::chrono::milliseconds(std::strtol(argument.c_str(), nullptr, 10));
        say("timeout " + argument);
    } else if (verb == "writes") {
        root->settings().setAssistantWritesEnabled(argument == "on");
        say("writes " + argument);
    } else {
        say("unknown " + verb);
    }
}

gboolean readCommand(GIOChannel* channel, GIOCondition condition, gpointer) {
    gchar* text = nullptr;
    gsize length = 0;
    if ((condition & G_IO_IN) && g_io_channel_read_line(channel, &text, &length, nullptr, nullptr) == G_IO_STATUS_NORMAL) {
        std::string line(text, length);
        g_free(text);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        command(line);
        return G_SOURCE_CONTINUE;
    }
    return G_SOURCE_REMOVE;
}

// Once the root has started: the shorter wait, the announcements and the
// commands.
void attach(const std::shared_ptr<AppDependencies>& root) {
    started = root;
    // What the shipped program waits, for the test to hold against its
    // clients' own time-outs.
    say("standard decision timeout " +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(ToolService::standardDecisionTimeout).count()));
    if (const char* value = std::getenv("VELLQUIN_TEST_DECISION_TIMEOUT_MS")) {
        root->assistantLink().toolService().decisionTimeout = std::chrono::milliseconds(std::strtol(value, nullptr, 10));
    }
    std::weak_ptr<AppDependencies> weak = root;
    root->proposals().inbox().presentationChanged().connect([weak] {
        auto root = weak.lock();
        if (root && root->proposals().inbox().presentation() != 0) {
            say("presented " + std::to_string(root->proposals().inbox().presentation()));
        }
    });
    if (const char* text = std::getenv("VELLQUIN_TEST_PENDING_EDIT"); text && *text) {
        root->libraryStore().mutate([name = std::string(text)](Library& library) {
            if (!library.shortcuts.empty()) library.shortcuts.front().name = name;
        });
        say("test edit pending");
    }
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, GIOCondition(G_IO_IN | G_IO_HUP), &readCommand, nullptr);
    g_io_channel_unref(input);
    say("driver ready");
}

} // namespace

int main(int argc, char** argv) {
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && *cache == '/') {
        vellquin::testing::shareContentFilters(cache);
    }
    return vellquin::AppDelegate::run(argc, argv, &attach);
}
