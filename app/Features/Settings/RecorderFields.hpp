#pragma once
// The two recorders' fields on the Manager window. A field that records
// takes the window's keys through a capture-phase key controller on the
// window, so no key reaches a control or the app's shortcuts meanwhile.
// One field records at a time: starting one stops another; a field stops
// when its window loses the focus or the field is unmapped (the page
// changes, the picker leaves "Custom…").
//
// recordingChanged tells when this field starts or stops recording, so the
// app can let go of its own grabs meanwhile. Main thread only.

#include "Features/Settings/HotKeyRecorder.hpp"
#include "Features/Settings/ModifierRecorder.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <cstddef>
#include <functional>

namespace vellquin {

// The window's keys for one recorder while it records.
class RecorderCapture {
public:
    using Handler = std::function<bool(const RecorderEvent&)>;

    // `stop` ends the owner's recording; it must call end().
    RecorderCapture(Gtk::Widget& field, Handler handler, std::function<void()> stop);
    ~RecorderCapture();
    RecorderCapture(const RecorderCapture&) = delete;
    RecorderCapture& operator=(const RecorderCapture&) = delete;

    // Stops any other capture, then takes the field's window's keys.
    void begin();
    void end();
    bool isCapturing() const { return window_ != nullptr; }

private:
    bool pressed(guint keyval, guint keycode, Gdk::ModifierType state);
    void released(guint keyval, guint keycode, Gdk::ModifierType state);

    static RecorderCapture* current_;
    Gtk::Widget& field_;
    Handler handler_;
    std::function<void()> stop_;
    Glib::RefPtr<Gtk::EventControllerKey> keys_;
    Gtk::Window* window_ = nullptr;
    sigc::connection active_;
};

class HotKeyRecorderField : public Gtk::Box {
public:
    HotKeyRecorderField(HotKeyRecorder::Get get, HotKeyRecorder::Set set);

    HotKeyRecorder& recorder() { return recorder_; }
    Gtk::Button& field() { return field_; }
    Gtk::Button& clearButton() { return clear_; }
    Gtk::Label& text() { return text_; }
    // Why the keys just pressed were refused, beside the field.
    Gtk::Label& note() { return note_; }
    sigc::signal<void(bool)>& recordingChanged() { return recordingChanged_; }
    // Shows the binding again (it changed elsewhere).
    void refresh() { update(); }
    // What the keys set ("Open the menu"): a screen reader says it with
    // the keys, and the clear button names it.
    void setTitle(const Glib::ustring& title);

private:
    void update();

    Glib::ustring title_;
    HotKeyRecorder recorder_;
    Gtk::Button field_;
    Gtk::Label text_;
    Gtk::Button clear_;
    Gtk::Label note_;
    RecorderCapture capture_;
    bool wasRecording_ = false;
    std::size_t toldRefusals_ = 0;
    sigc::signal<void(bool)> recordingChanged_;
};

class ModifierRecorderField : public Gtk::Button {
public:
    ModifierRecorderField(ModifierRecorder::Get get, ModifierRecorder::Set set);

    ModifierRecorder& recorder() { return recorder_; }
    Gtk::Label& text() { return text_; }
    sigc::signal<void(bool)>& recordingChanged() { return recordingChanged_; }
    void refresh() { update(); }
    void setTitle(const Glib::ustring& title);

private:
    void update();

    Glib::ustring title_;
    ModifierRecorder recorder_;
    Gtk::Label text_;
    RecorderCapture capture_;
    bool wasRecording_ = false;
    sigc::signal<void(bool)> recordingChanged_;
};

} // namespace vellquin
