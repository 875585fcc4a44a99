#pragma once
// A label the keyboard reaches so a screen reader reads it (a count, a
// value), selectable by pointer as any text. GTK selects all of a
// selectable label as it takes the keyboard, and a screen reader then adds
// "selected" to the words: this one takes the keyboard with nothing
// selected. Main thread only.

#include <glibmm/extraclassinit.h>
#include <gtkmm/label.h>

namespace vellquin {

class ReadableText : public Glib::ExtraClassInit, public Gtk::Label {
public:
    ReadableText();
    // Makes the type known to the declared layouts, which name it
    // "gtkmm__CustomObject_VellquinReadableText" (made there, it is
    // selectable only as the layout says); once, whatever the calls.
    static void registerType();
};

} // namespace vellquin
