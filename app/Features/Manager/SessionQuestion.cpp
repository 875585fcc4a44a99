/*
 * Words the questions asked before an account is cleared or deleted, decides whether a deletion
 * needs one, and turns a pressed dialog button into a yes or no.
 */
#include "Features/Manager/SessionQuestion.hpp"

#include "Support/PlainText.hpp"
#include "UI/Dialogs.hpp"

#include <gtkmm/window.h>

namespace vellquin {

SessionQuestion SessionQuestion::clear() {
    return {"Clear this session's data?", "Its logins and site data go, on every bar. The shortcuts stay.", "Clear"};
}

SessionQuestion SessionQuestion::remove(const std::string& name) {
    std::string title = "Delete \u201C";
    title.append(PlainText::forDisplay(name));
    title.append("\u201D?");
    return {std::move(title), "Its logins and site data go. Shortcuts that used it go back to the Default session.",
            "Delete"};
}

// An unknown usage asks, but an unknown site count does not by itself: no usage known with 0 sites
// gives true, 0 shortcuts with 3 sites gives true, and 0 shortcuts with no site count gives false.
bool SessionQuestion::asksBeforeDeleting(std::optional<std::int64_t> usage, std::optional<std::size_t> sites) {
    return !usage || *usage != 0 || (sites && *sites > 0);
}

AskSessionQuestion askInDialog(Gtk::Widget& from) {
    // Holds `from` by reference, so the widget must outlive this function. Its window is looked up
    // at the time of asking, so the widget need not be in one yet.
    return [&from](const SessionQuestion& question, std::function<void(bool)> answer) {
        Dialogs::Question asked;
        asked.heading = question.title;
        asked.text = question.message;
        asked.buttons = {"Cancel", question.button};
        // Counts from 0 in the buttons above, so 1 is the question's own button; the reply below
        // compares with the same number.
        asked.destructiveButton = 1;
        Dialogs::ask(dynamic_cast<Gtk::Window*>(from.get_root()), asked,
                     [answer = std::move(answer)](std::size_t pressed) { answer(pressed == 1); });
    };
}

} // namespace vellquin
