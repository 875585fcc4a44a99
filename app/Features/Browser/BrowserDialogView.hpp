#pragma once
// A page's question as a card over the dimmed web area: the message (with
// a symbol for a certificate or a camera and microphone request), an
// optional detail, the prompt's field or the sign-in's name and password,
// and the buttons at the right. Every answer goes through the dialog, which
// passes on only the first. Return and Escape refuse a certificate or a
// permission card: trust and the camera or microphone are granted by a
// click only. The password field is emptied before the answer leaves, and
// no text of it is logged. Texts are plain text. Main thread only.

#include "Features/Browser/BrowserDialog.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/passwordentry.h>
#include <sigc++/connection.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vellquin {

class BrowserDialogView : public Gtk::Box {
public:
    static constexpr int cardWidth = 360;

    enum class KeyAnswer { none, accept, refuse };
    struct Rules {
        // The refusing button; none for an alert.
        std::optional<std::string> secondary;
        std::string primary;
        KeyAnswer onReturn = KeyAnswer::none;
        KeyAnswer onEscape = KeyAnswer::none;
        // Whether the accepting button is the default one (drawn so, and
        // taking the focus); otherwise the refusing one is.
        bool primaryIsDefault = true;
        // Whether the accepting button can be pressed from the keyboard.
        bool primaryTakesKeys = true;
        friend bool operator==(const Rules&, const Rules&) = default;
    };
    static Rules rules(const BrowserDialog::Kind& kind);

    BrowserDialogView(std::shared_ptr<BrowserDialog> dialog, Executor& executor);
    ~BrowserDialogView() override;

    const std::shared_ptr<BrowserDialog>& dialog() const { return dialog_; }
    Gtk::Widget& card() { return card_; }
    Gtk::Button& primaryButton() { return primary_; }
    Gtk::Button& secondaryButton() { return secondary_; }
    Gtk::Entry& textField() { return text_; }
    Gtk::PasswordEntry& passwordField() { return password_; }

    // What the keys do, as the card's key handling calls it: true when the
    // key answered.
    bool pressReturn();
    bool pressEscape();

private:
    void placeFocus();
    void accept(std::optional<std::string> password);
    void refuse();
    bool answer(KeyAnswer answer);
    void answerOnce(const std::function<void(BrowserDialog&)>& send);
    bool focusIsIn(Gtk::Widget& widget) const;

    std::shared_ptr<BrowserDialog> dialog_;
    Rules rules_;
    Gtk::Box card_{Gtk::Orientation::VERTICAL, 12};
    Gtk::Entry text_;
    Gtk::PasswordEntry password_;
    Gtk::Button primary_;
    Gtk::Button secondary_;
    Gtk::Widget* firstFocus_ = nullptr;
    Executor& executor_;
    Scheduled focusLater_;
    Lifetime life_;
};

} // namespace vellquin
