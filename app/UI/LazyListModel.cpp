/*
 * A GListModel written directly against GObject, holding just a count and an optional maker on the
 * heap. A view asks item() for a position below the count and gets an object built on the spot;
 * nothing is cached here, so asking twice runs the maker twice. Changes of the count go through
 * splice(), which also announces them.
 */
#include "UI/LazyListModel.hpp"

#include <gio/gio.h>

namespace {

struct VqLazyList {
    GObject parent;
    guint count;
    vellquin::LazyListModel::Make* make;
};
struct VqLazyListClass {
    GObjectClass parent;
};

GType itemType(GListModel*) { return G_TYPE_OBJECT; }

guint itemCount(GListModel* model) { return reinterpret_cast<VqLazyList*>(model)->count; }

gpointer item(GListModel* model, guint position) {
    auto* self = reinterpret_cast<VqLazyList*>(model);
    if (position >= self->count) return nullptr;
    if (self->make && *self->make) {
        Glib::RefPtr<Glib::Object> made = (*self->make)(position);
        // The caller of get_item owns the reference it gets, so one is added before `made` drops
        // its own.
        return made ? g_object_ref(made->gobj()) : nullptr;
    }
    return g_object_new(G_TYPE_OBJECT, nullptr);
}

void listModelInit(GListModelInterface* iface) {
    iface->get_item_type = itemType;
    iface->get_n_items = itemCount;
    iface->get_item = item;
}

G_DEFINE_TYPE_WITH_CODE(VqLazyList, vq_lazy_list, G_TYPE_OBJECT, G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, listModelInit))

void finalize(GObject* object) {
    auto* self = reinterpret_cast<VqLazyList*>(object);
    delete self->make;
    self->make = nullptr;
    G_OBJECT_CLASS(vq_lazy_list_parent_class)->finalize(object);
}

void vq_lazy_list_init(VqLazyList* self) {
    self->count = 0;
    self->make = nullptr;
}
void vq_lazy_list_class_init(VqLazyListClass* type) { G_OBJECT_CLASS(type)->finalize = finalize; }

// The cast is unchecked: only a model from create() may be passed in.
VqLazyList* lazy(const Glib::RefPtr<Gio::ListModel>& model) { return reinterpret_cast<VqLazyList*>(model->gobj()); }

} // namespace

namespace vellquin::LazyListModel {

Glib::RefPtr<Gio::ListModel> create(Make make) {
    auto* model = static_cast<VqLazyList*>(g_object_new(vq_lazy_list_get_type(), nullptr));
    if (make) model->make = new Make(std::move(make));
    // `false` hands the new object's first reference to the RefPtr instead of adding another.
    return Glib::wrap(G_LIST_MODEL(model), false);
}

void setCount(const Glib::RefPtr<Gio::ListModel>& model, unsigned count) {
    splice(model, 0, lazy(model)->count, count);
}

void growTo(const Glib::RefPtr<Gio::ListModel>& model, unsigned count) {
    const guint had = lazy(model)->count;
    // From 200 to 500 this is splice(model, 200, 0, 300); a smaller count changes nothing.
    if (count > had) splice(model, had, 0, count - had);
}

void splice(const Glib::RefPtr<Gio::ListModel>& model, unsigned at, unsigned removed, unsigned added) {
    VqLazyList* self = lazy(model);
    if (removed == 0 && added == 0) return;
    // The count is set before the signal, as listeners may query the model from their handlers.
    // The caller keeps `at + removed` within the old count.
    self->count = self->count - removed + added;
    g_list_model_items_changed(model->gobj(), at, removed, added);
}

void stopMaking(const Glib::RefPtr<Gio::ListModel>& model) {
    VqLazyList* self = lazy(model);
    delete self->make;
    self->make = nullptr;
}

} // namespace vellquin::LazyListModel
