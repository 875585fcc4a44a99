#pragma once
// The two questions asked before an account loses something: emptying its
// website data, and deleting it. Each has a title, a message and one
// destructive button beside "Cancel"; the answer is true only for that
// button. Names are shown as plain text.

#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vellquin {

struct SessionQuestion {
    std::string title;
    std::string message;
    std::string button;

    static SessionQuestion clear();
    // "Delete “name”?"; nothing between the quotes for an account that is gone.
    static SessionQuestion remove(const std::string& name);

    // Whether deleting from the sidebar asks first: when shortcuts use the
    // account (or a bar that does not read hides whether any does), or a
    // site left data in it.
    static bool asksBeforeDeleting(std::optional<std::int64_t> usage, std::optional<std::size_t> sites);

    friend bool operator==(const SessionQuestion&, const SessionQuestion&) = default;
};

// Asks a question; `answer` runs once, with true for the question's button.
using AskSessionQuestion = std::function<void(const SessionQuestion&, std::function<void(bool)> answer)>;

// The app's own way to ask: a modal question (Dialogs::ask) over the
// window that holds `from`, else the window in front.
AskSessionQuestion askInDialog(Gtk::Widget& from);

} // namespace vellquin
