#include "Features/Manager/SessionQuestion.hpp"

#include "Support/PlainText.hpp"

#include <glibmm/main.h>
#include <gtkmm/messagedialog.h>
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

bool SessionQuestion::asksBeforeDeleting(std::optional<std::int64_t> usage, std::optional<std::size_t> sites) {
    return !usage || *usage != 0 || (sites && *sites > 0);
}

AskSessionQuestion askInDialog(Gtk::Widget& from) {
    return [&from](const SessionQuestion& question, std::function<void(bool)> answer) {
        auto* parent = dynamic_cast<Gtk::Window*>(from.get_root());
        // Deleted on an idle turn after its answer, outside its own handler.
        auto* dialog =
            new Gtk::MessageDialog(question.title, false, Gtk::MessageType::WARNING, Gtk::ButtonsType::NONE, true);
        dialog->set_secondary_text(question.message);
        dialog->add_button("Cancel", Gtk::ResponseType::CANCEL);
        if (Gtk::Widget* button = dialog->add_button(question.button, Gtk::ResponseType::ACCEPT)) {
            button->add_css_class("destructive-action");
        }
        dialog->set_default_response(Gtk::ResponseType::CANCEL);
        if (parent) dialog->set_transient_for(*parent);
        dialog->signal_response().connect([dialog, answer = std::move(answer)](int response) {
            dialog->hide();
            answer(response == Gtk::ResponseType::ACCEPT);
            Glib::signal_idle().connect_once([dialog] { delete dialog; });
        });
        dialog->show();
    };
}

} // namespace vellquin
