/*
 * Ties each recorder to its widgets in a loop. A click toggles the recorder, its changed() signal
 * runs update(), and update() redraws the text and begins or ends the capture when the recording
 * state flips; the capture feeds the window's keys back into the recorder's handle(). Code that
 * wants to end a recording therefore stops the recorder, and the capture follows. The static
 * current_ is shared by all captures and names the one that holds the keys.
 */
#include "Features/Settings/RecorderFields.hpp"

#include "UI/AccessibleNames.hpp"
#include <gdk/gdk.h>
#include <gtkmm/image.h>

namespace vellquin {

namespace {

void styleField(Gtk::Button& field, Gtk::Label& text) {
    // With markup or mnemonics on, a "<" or "_" in a combination's text would be parsed and not
    // shown.
    text.set_use_markup(false);
    text.set_use_underline(false);
    text.set_halign(Gtk::Align::CENTER);
    field.set_child(text);
    field.set_has_frame(false);
    field.add_css_class("recorder-field");
    field.set_valign(Gtk::Align::CENTER);
}

void markField(Gtk::Button& field, bool recording, bool monospace) {
    if (recording) {
        field.add_css_class("recording");
    } else {
        field.remove_css_class("recording");
    }
    if (monospace) {
        field.add_css_class("monospace");
    } else {
        field.remove_css_class("monospace");
    }
}

} // namespace

RecorderCapture* RecorderCapture::current_ = nullptr;

RecorderCapture::RecorderCapture(Gtk::Widget& field, Handler handler, std::function<void()> stop)
    : field_(field), handler_(std::move(handler)), stop_(std::move(stop)) {}

// The controller sits on the window, which can outlive the field; left there, it would call into a
// destroyed capture.
RecorderCapture::~RecorderCapture() { end(); }

void RecorderCapture::begin() {
    // Stops the other recorder, whose changed() leads through its update() to its capture's end().
    if (current_ && current_ != this) current_->stop_();
    if (window_) return;
    auto* window = dynamic_cast<Gtk::Window*>(field_.get_root());
    // A field that is not in a window has no keys to take, and isCapturing() stays false.
    if (!window) return;
    window_ = window;
    current_ = this;
    keys_ = Gtk::EventControllerKey::create();
    keys_->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    // The false connects the handler ahead of the default one, and the bool it returns decides
    // whether the key goes further: true stops it there.
    keys_->signal_key_pressed().connect(sigc::mem_fun(*this, &RecorderCapture::pressed), false);
    keys_->signal_key_released().connect(sigc::mem_fun(*this, &RecorderCapture::released));
    window_->add_controller(keys_);
    active_ = window_->property_is_active().signal_changed().connect([this] {
        // The property changes on gaining the focus as well; only the loss ends recording.
        if (window_ && !window_->is_active()) stop_();
    });
}

// Can be called with nothing begun, as the destructor does after a normal stop: the null window_
// ends it early.
void RecorderCapture::end() {
    if (current_ == this) current_ = nullptr;
    if (!window_) return;
    active_.disconnect();
    window_->remove_controller(keys_);
    keys_.reset();
    window_ = nullptr;
}

bool RecorderCapture::pressed(guint keyval, guint keycode, Gdk::ModifierType state) {
    // The key's own symbol without Shift or the other levels: its position.
    guint base = keyval;
    if (GdkDisplay* display = gdk_display_get_default()) {
        guint translated = 0;
        // On a US layout Shift+1 arrives as "!"; translating the hardware code with an empty
        // state, in the current layout group, gives "1". If the translation fails, the reported
        // symbol stands in.
        if (gdk_display_translate_key(display, keycode, GdkModifierType(0), keys_ ? keys_->get_group() : 0,
                                      &translated, nullptr, nullptr, nullptr)) {
            base = translated;
        }
    }
    return handler_(RecorderKeys::pressed(keyval, base, static_cast<unsigned>(state)));
}

void RecorderCapture::released(guint keyval, guint, Gdk::ModifierType state) {
    if (auto event = RecorderKeys::released(keyval, static_cast<unsigned>(state))) handler_(*event);
}

// capture_ keeps a reference to field_ and calls recorder_. Both are declared before it, so they
// are built first and destroyed after it; keep that order.
HotKeyRecorderField::HotKeyRecorderField(HotKeyRecorder::Get get, HotKeyRecorder::Set set)
    : Gtk::Box(Gtk::Orientation::HORIZONTAL, 6), recorder_(std::move(get), std::move(set)),
      capture_(
          field_, [this](const RecorderEvent& event) { return recorder_.handle(event); },
          [this] { recorder_.stop(); }) {
    styleField(field_, text_);
    field_.signal_clicked().connect([this] { recorder_.click(); });
    append(field_);

    auto* mark = Gtk::make_managed<Gtk::Image>();
    mark->set_from_icon_name("edit-clear-symbolic");
    clear_.set_child(*mark);
    AccessibleNames::decorative(*mark);
    clear_.set_has_frame(false);
    AccessibleNames::iconButton(clear_, "Clear");
    clear_.add_css_class("circular");
    clear_.set_valign(Gtk::Align::CENTER);
    clear_.signal_clicked().connect([this] { recorder_.clear(); });
    append(clear_);

    note_.set_use_markup(false);
    note_.set_use_underline(false);
    note_.set_wrap(true);
    note_.set_max_width_chars(28);
    note_.set_xalign(0);
    note_.add_css_class("error");
    note_.set_visible(false);
    append(note_);

    recorder_.changed().connect([this] { update(); });
    field_.signal_unmap().connect([this] { recorder_.stop(); });
    set_valign(Gtk::Align::CENTER);
    update();
}

void HotKeyRecorderField::update() {
    const bool recording = recorder_.isRecording();
    text_.set_text(recorder_.label());
    AccessibleNames::picker(field_, title_, recorder_.label());
    markField(field_, recording, recorder_.isMonospaced());
    clear_.set_visible(recorder_.showsClear());
    // A refusal shows beside the field and is said at once: the field keeps
    // the keyboard, recording.
    const std::string& refusal = recorder_.refusal();
    note_.set_text(refusal);
    note_.set_visible(!refusal.empty());
    // update() also runs from refresh() and setTitle(), so the count is compared to keep one
    // refusal from being announced again.
    if (!refusal.empty() && recorder_.refusals() != toldRefusals_) AccessibleNames::sayOnce(field_, refusal);
    // Left by Escape, the field keeps the keyboard: the refusal went with
    // the recording, from its description too.
    if (refusal.empty()) AccessibleNames::sayNoMore(field_);
    toldRefusals_ = recorder_.refusals();
    if (recording == wasRecording_) return;
    // Stored before the capture and the signal are touched, so an update() run from inside them
    // returns at the check above.
    wasRecording_ = recording;
    if (recording) {
        // When this field takes over from another, the other emits its recordingChanged(false)
        // inside this call, before the true below, so a listener common to both ends on
        // "recording".
        capture_.begin();
    } else {
        capture_.end();
    }
    recordingChanged_.emit(recording);
}

// The capture gets the button itself as its field, a base class already built at this point.
ModifierRecorderField::ModifierRecorderField(ModifierRecorder::Get get, ModifierRecorder::Set set)
    : recorder_(std::move(get), std::move(set)),
      capture_(
          *this, [this](const RecorderEvent& event) { return recorder_.handle(event); },
          [this] { recorder_.stop(); }) {
    styleField(*this, text_);
    AccessibleNames::tooltip(*this, "Hold the modifiers you want");
    add_css_class("monospace");
    signal_clicked().connect([this] { recorder_.click(); });
    recorder_.changed().connect([this] { update(); });
    signal_unmap().connect([this] { recorder_.stop(); });
    update();
}

void HotKeyRecorderField::setTitle(const Glib::ustring& title) {
    title_ = title;
    AccessibleNames::iconButton(clear_, "Clear " + title);
    update();
}

void ModifierRecorderField::setTitle(const Glib::ustring& title) {
    title_ = title;
    update();
}

void ModifierRecorderField::update() {
    const bool recording = recorder_.isRecording();
    text_.set_text(recorder_.label());
    AccessibleNames::picker(*this, title_, recorder_.label());
    markField(*this, recording, true);
    // The text changes with each modifier pressed, but the capture and the signal move only when
    // recording starts or ends.
    if (recording == wasRecording_) return;
    wasRecording_ = recording;
    if (recording) {
        capture_.begin();
    } else {
        capture_.end();
    }
    recordingChanged_.emit(recording);
}

} // namespace vellquin
