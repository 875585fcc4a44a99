#pragma once
// A list model that is a count of items, each made only when the list asks
// for it. A list view asks only for the items it shows, so a list of sixty
// thousand lines costs no sixty thousand objects, and changing the count is
// one change the list takes in one step. The owner keeps what each position
// shows and makes the item for it (or a plain object stands in).

#include <giomm/listmodel.h>
#include <glibmm/object.h>
#include <glibmm/refptr.h>

#include <functional>

namespace vellquin::LazyListModel {

// The item at a position, made when the list asks; it may be null.
using Make = std::function<Glib::RefPtr<Glib::Object>(unsigned position)>;

// Without `make`, each item is a plain object.
Glib::RefPtr<Gio::ListModel> create(Make make = {});
// Makes the model `count` items long, every item new.
void setCount(const Glib::RefPtr<Gio::ListModel>& model, unsigned count);
// Adds items at the end until it is `count` long; the items there stay.
void growTo(const Glib::RefPtr<Gio::ListModel>& model, unsigned count);
// Replaces `removed` items at `at` with `added` new ones.
void splice(const Glib::RefPtr<Gio::ListModel>& model, unsigned at, unsigned removed, unsigned added);
// Forgets `make` (its owner is going): items asked for after are plain.
void stopMaking(const Glib::RefPtr<Gio::ListModel>& model);

} // namespace vellquin::LazyListModel
