#pragma once
// The review list's model: a count of lines and nothing else. The screen
// draws each line from its own vector by position, so a line needs no
// object of its own until the list view shows it: a proposal of sixty
// thousand entries costs no sixty thousand objects, and setting or
// clearing the count is one change the list takes in one step.

#include <giomm/listmodel.h>
#include <glibmm/refptr.h>

namespace vellquin::ReviewLineModel {

Glib::RefPtr<Gio::ListModel> create();
// Makes the model `count` lines long, every line new.
void setCount(const Glib::RefPtr<Gio::ListModel>& model, unsigned count);
// Adds lines at the end until it is `count` long; the lines there stay.
void growTo(const Glib::RefPtr<Gio::ListModel>& model, unsigned count);

} // namespace vellquin::ReviewLineModel
