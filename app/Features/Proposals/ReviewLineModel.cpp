/*
 * Implements a GObject list model that stores only a length and hands out a blank object for a
 * valid position. The length changes through setCount() and growTo(), which then tell the list
 * view what changed.
 */
#include "Features/Proposals/ReviewLineModel.hpp"

#include <gio/gio.h>

namespace {

struct VqReviewLines {
    // Must stay the first member: GObject and the casts below treat both structs as starting at
    // one address.
    GObject parent;
    guint count;
};
struct VqReviewLinesClass {
    GObjectClass parent;
};

GType itemType(GListModel*) { return G_TYPE_OBJECT; }

guint itemCount(GListModel* model) { return reinterpret_cast<VqReviewLines*>(model)->count; }

gpointer item(GListModel* model, guint position) {
    // Null past the end is how a GListModel says there is no such item.
    if (position >= itemCount(model)) return nullptr;
    // Made when asked: only the lines in view are asked for.
    return g_object_new(G_TYPE_OBJECT, nullptr);
}

void listModelInit(GListModelInterface* iface) {
    iface->get_item_type = itemType;
    iface->get_n_items = itemCount;
    iface->get_item = item;
}

G_DEFINE_TYPE_WITH_CODE(VqReviewLines, vq_review_lines, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(G_TYPE_LIST_MODEL, listModelInit))

void vq_review_lines_init(VqReviewLines* self) { self->count = 0; }
void vq_review_lines_class_init(VqReviewLinesClass*) {}

} // namespace

namespace vellquin::ReviewLineModel {

Glib::RefPtr<Gio::ListModel> create() {
    auto* model = static_cast<GListModel*>(g_object_new(vq_review_lines_get_type(), nullptr));
    // False hands over the reference g_object_new() returned instead of adding one.
    return Glib::wrap(model, false);
}

void setCount(const Glib::RefPtr<Gio::ListModel>& model, unsigned count) {
    auto* lines = reinterpret_cast<VqReviewLines*>(model->gobj());
    const guint removed = lines->count;
    if (removed == 0 && count == 0) return;
    // Set before the signal, because listeners read the new length while handling it.
    lines->count = count;
    g_list_model_items_changed(model->gobj(), 0, removed, count);
}

void growTo(const Glib::RefPtr<Gio::ListModel>& model, unsigned count) {
    auto* lines = reinterpret_cast<VqReviewLines*>(model->gobj());
    const guint had = lines->count;
    if (count <= had) return;
    lines->count = count;
    // Growing from 8 to 16 reports 8 lines added at position 8 and none removed.
    g_list_model_items_changed(model->gobj(), had, 0, count - had);
}

} // namespace vellquin::ReviewLineModel
