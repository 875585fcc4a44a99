/*
 * Shows one question of a page as a card centred in a dimmed area and turns clicks and keys into
 * its answer. The question's kind picks a set of rules: the button labels, what Return and Escape
 * do, and which button is the default. The constructor builds the card from them once. Buttons and
 * keys then meet in accept() and refuse(), which empty the password field and send the answer
 * through answerOnce(). The dialog gives up its callback at the first answer, so a second one does
 * nothing. Sending can release this view, so it has to be the last step.
 */
#include "Features/Browser/BrowserDialogView.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Support/PlainText.hpp"
#include "UI/ReadableText.hpp"
#include "UI/SymbolImage.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/root.h>
#include <gdk/gdkkeysyms.h>

#include <utility>

namespace vellquin {

namespace {

// Selectable, as text to copy: read as its words when it has the keyboard.
Gtk::Label* dialogText(const std::string& text) {
    auto* label = Gtk::make_managed<ReadableText>();
    // Set as text, not markup, so a page's "<b>" shows as typed characters.
    label->set_text(PlainText::forDisplay(text));
    label->set_wrap(true);
    // Breaks inside a word too long for the line, such as a long address.
    label->set_wrap_mode(Pango::WrapMode::WORD_CHAR);
    label->set_xalign(0);
    // Keeps the natural width near one character, so a long text wraps at the card's width instead
    // of widening the card.
    label->set_max_width_chars(1);
    label->set_hexpand(true);
    return label;
}

} // namespace

// The visitor needs an overload for each kind: a new one added to the variant won't compile until
// it has its rules here. Each row gives the second button's label (absent means one button), the
// primary label, then the answers for Return and for Escape.
BrowserDialogView::Rules BrowserDialogView::rules(const BrowserDialog::Kind& kind) {
    using K = KeyAnswer;
    struct Visitor {
        // Escape gives no answer here, so the key travels on and the alert stays.
        Rules operator()(const BrowserDialog::Alert&) const { return {std::nullopt, "OK", K::accept, K::none}; }
        Rules operator()(const BrowserDialog::Notice&) const { return {std::nullopt, "OK", K::accept, K::accept}; }
        Rules operator()(const BrowserDialog::Confirm&) const { return {"Cancel", "OK", K::accept, K::refuse}; }
        Rules operator()(const BrowserDialog::Prompt&) const { return {"Cancel", "OK", K::accept, K::refuse}; }
        Rules operator()(const BrowserDialog::Credentials&) const {
            return {"Cancel", "Sign In", K::accept, K::refuse};
        }
        // Return refuses as well, so no key handled here grants this; accepting takes a click on
        // the primary button.
        Rules operator()(const BrowserDialog::Certificate&) const {
            return {"Cancel", "Continue", K::refuse, K::refuse, false, false};
        }
        Rules operator()(const BrowserDialog::Permission&) const {
            return {"Don't Allow", "Allow", K::refuse, K::refuse, false, false};
        }
    };
    return std::visit(Visitor{}, kind);
}

// The dialog must not be null: its kind is read at once for the rules, which also needs dialog_
// initialised before rules_.
BrowserDialogView::BrowserDialogView(std::shared_ptr<BrowserDialog> dialog, Executor& executor)
    : Gtk::Box(Gtk::Orientation::VERTICAL), dialog_(std::move(dialog)), rules_(rules(dialog_->kind())),
      executor_(executor) {
    add_css_class("browser-dialog-dim");
    set_hexpand(true);
    set_vexpand(true);

    card_.add_css_class("browser-dialog-card");
    card_.set_size_request(cardWidth, -1);
    card_.set_halign(Gtk::Align::CENTER);
    card_.set_valign(Gtk::Align::CENTER);
    card_.set_vexpand(true);
    card_.set_hexpand(true);
    append(card_);

    const BrowserDialog::Kind& kind = dialog_->kind();
    const char* symbol = nullptr;
    const char* symbolStyle = nullptr;
    if (std::holds_alternative<BrowserDialog::Permission>(kind)) {
        symbol = "video.badge.checkmark";
        symbolStyle = "dialog-camera";
    } else if (std::holds_alternative<BrowserDialog::Certificate>(kind)) {
        symbol = "exclamationmark.triangle.fill";
        symbolStyle = "dialog-warning";
    }
    Gtk::Label* message = dialogText(dialog_->message());
    if (symbol) {
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        auto* image = Gtk::make_managed<SymbolImage>(symbol, 16, 18);
        image->add_css_class(symbolStyle);
        image->set_valign(Gtk::Align::START);
        line->append(*image);
        message->set_selectable(false);
        line->append(*message);
        card_.append(*line);
    } else {
        card_.append(*message);
    }
    if (const std::optional<std::string>& detail = dialog_->detail()) {
        Gtk::Label* shown = dialogText(*detail);
        shown->add_css_class("dialog-detail");
        card_.append(*shown);
    }

    const bool isPrompt = std::holds_alternative<BrowserDialog::Prompt>(kind);
    const bool isSignIn = std::holds_alternative<BrowserDialog::Credentials>(kind);
    // The fields join the card only for these kinds. For the others they stay empty, yet accept()
    // still reads them and sends empty strings.
    if (isPrompt || isSignIn) {
        if (isSignIn) text_.set_placeholder_text("Name");
        card_.append(text_);
    }
    if (isSignIn) {
        password_.property_placeholder_text() = "Password";
        card_.append(password_);
    }

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    buttons->set_halign(Gtk::Align::END);
    buttons->set_hexpand(true);
    if (rules_.secondary) {
        secondary_.set_label(*rules_.secondary);
        secondary_.set_use_underline(false);
        secondary_.signal_clicked().connect(sigc::mem_fun(*this, &BrowserDialogView::refuse));
        buttons->append(secondary_);
    }
    primary_.set_label(rules_.primary);
    primary_.set_use_underline(false);
    primary_.signal_clicked().connect([this] { accept(password_.get_text()); });
    // Granted by a pointer only: the button never holds the keyboard focus.
    primary_.set_can_focus(rules_.primaryTakesKeys);
    buttons->append(primary_);
    // The second button is the default only when it exists and the primary isn't marked as
    // default: a permission gives "Don't Allow", an alert "OK".
    Gtk::Button& byDefault = rules_.primaryIsDefault || !rules_.secondary ? primary_ : secondary_;
    byDefault.add_css_class("suggested-action");
    card_.append(*buttons);

    auto keys = Gtk::EventControllerKey::create();
    // Capture lets the card see a key before the focused field or button does, so Return and
    // Escape follow the rules. Modifiers are ignored: Shift+Return counts as Return.
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint key, guint, Gdk::ModifierType) {
            if (key == GDK_KEY_Escape) return pressEscape();
            if (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter) return pressReturn();
            return false;
        },
        false);
    add_controller(keys);

    if (const auto* prompt = std::get_if<BrowserDialog::Prompt>(&kind)) text_.set_text(prompt->defaultText);
    // Both choices point to members of this view, so the pointer stays good after the constructor
    // ends.
    firstFocus_ = isPrompt || isSignIn ? static_cast<Gtk::Widget*>(&text_) : &byDefault;
    signal_map().connect([this] {
        placeFocus();
        // Again once the host has moved the focus into the card, which
        // lands on its first focusable widget.
        focusLater_.cancel();
        focusLater_ = executor_.post(life_, [this] { placeFocus(); });
    });
}

// Ends the lifetime the posted focus call is tied to, before the members go.
BrowserDialogView::~BrowserDialogView() { life_.end(); }

void BrowserDialogView::placeFocus() {
    // The field that waits for text, with a prompt's suggested text not
    // selected; otherwise the default button.
    if (firstFocus_ == &text_) {
        text_.grab_focus_without_selecting();
    } else {
        firstFocus_->grab_focus();
    }
}

// An entry's keyboard focus sits on a text widget inside it, so ancestors are checked too. Outside
// a window there is no root, and the answer is false.
bool BrowserDialogView::focusIsIn(Gtk::Widget& widget) const {
    Gtk::Root* root = const_cast<BrowserDialogView*>(this)->get_root();
    Gtk::Widget* focus = root ? root->get_focus() : nullptr;
    return focus && (focus == &widget || focus->is_ancestor(widget));
}

// Return in a prompt's field sends no second text, while its OK button sends an empty one. From a
// sign-in's name field, Return falls through to the rules, which accept with the password as it
// stands.
bool BrowserDialogView::pressReturn() {
    const BrowserDialog::Kind& kind = dialog_->kind();
    if (std::holds_alternative<BrowserDialog::Prompt>(kind) && focusIsIn(text_)) {
        accept(std::nullopt);
        return true;
    }
    if (std::holds_alternative<BrowserDialog::Credentials>(kind) && focusIsIn(password_)) {
        accept(password_.get_text());
        return true;
    }
    return answer(rules_.onReturn);
}

bool BrowserDialogView::pressEscape() { return answer(rules_.onEscape); }

// The result tells the key handler whether the key was used; false passes it on to the focused
// widget.
bool BrowserDialogView::answer(KeyAnswer answer) {
    switch (answer) {
    case KeyAnswer::accept: accept(password_.get_text()); return true;
    case KeyAnswer::refuse: refuse(); return true;
    case KeyAnswer::none: break;
    }
    return false;
}

// Callers read the password before the call, so the argument is a copy that clearing the field
// leaves intact.
void BrowserDialogView::accept(std::optional<std::string> password) {
    // The password leaves the field before the answer goes.
    std::string text = text_.get_text();
    password_.set_text("");
    answerOnce([&](BrowserDialog& dialog) { dialog.accept(std::move(text), std::move(password)); });
}

void BrowserDialogView::refuse() {
    password_.set_text("");
    answerOnce([](BrowserDialog& dialog) { dialog.cancel(); });
}

// Calls `send` before returning, which is why accept() may hand over its local texts by reference.
void BrowserDialogView::answerOnce(const std::function<void(BrowserDialog&)>& send) {
    // The answer takes the question off the page, whose host then drops
    // this view: it is held until the answer has gone, and nothing of it is
    // touched after.
    std::shared_ptr<BrowserDialog> dialog = dialog_;
    GObjectPtr<GObject> self(G_OBJECT(g_object_ref(gobj())));
    send(*dialog);
}

} // namespace vellquin
