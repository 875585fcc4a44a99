/*
 * Shows a DropInbox as one of three faces, and builds the whole face anew when the inbox, the bars
 * or the active bar change. The controls write choices into the inbox, whose signals lead back to
 * draw(), while Add, Cancel and drops go out through the onAdd, onCancel and onDrop callbacks.
 * Each face also sets heading_ and spoken_, so the words match what is shown by the time redrawn_
 * is emitted.
 */
#include "Features/Opening/DropInboxView.hpp"
#include "Features/Icons/GlyphWidget.hpp"

#include "Support/MenuTitle.hpp"
#include "Support/PlainText.hpp"
#include "Support/Unicode.hpp"
#include "Support/URL.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/DisplayText.hpp"

#include <gdk/gdk.h>
#include <glibmm/markup.h>
#include <gtkmm/droptarget.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>

#include <sstream>

namespace vellquin {

namespace {

// Managed, so the container it is appended to owns it; the same holds for the other helpers here.
Gtk::Label* label(const std::string& text, const char* cssClass = nullptr) {
    auto* made = Gtk::make_managed<Gtk::Label>(text);
    if (cssClass) made->add_css_class(cssClass);
    return made;
}

Gtk::Image* symbol(const char* iconName, int pixels) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(iconName);
    image->set_pixel_size(pixels);
    image->add_css_class("vellquin-drop-symbol");
    AccessibleNames::decorative(*image);
    return image;
}

// A row that takes the free width between what comes before and after it.
Gtk::Widget* spacer(int minimum) {
    auto* box = Gtk::make_managed<Gtk::Box>();
    box->set_hexpand(true);
    // The -1 leaves the height to the content; only the width has a minimum.
    box->set_size_request(minimum, -1);
    return box;
}

void margins(Gtk::Widget& widget, int vertical, int horizontal) {
    widget.set_margin_top(vertical);
    widget.set_margin_bottom(vertical);
    widget.set_margin_start(horizontal);
    widget.set_margin_end(horizontal);
}

} // namespace

DropInboxView::DropInboxView(DropInbox& inbox, LibraryStore& store)
    : Gtk::Box(Gtk::Orientation::VERTICAL), inbox_(inbox), store_(store) {
    set_size_request(width, -1);
    for (auto* signal : {&inbox_.stateChanged(), &inbox_.barIDChanged(), &inbox_.showsInMenuBarChanged(),
                         &store_.barsChanged(), &store_.activeBarIDChanged()}) {
        // The inbox and the store are only referenced and may outlive this view. Each connection
        // is kept so the destructor can cut it before the captured `this` goes away.
        connections_.push_back(signal->connect([this] { draw(); }));
    }

    // create() takes a single type, so it gets an invalid one and set_gtypes names the two real
    // ones.
    auto target = Gtk::DropTarget::create(G_TYPE_INVALID, Gdk::DragAction::COPY);
    target->set_gtypes({GDK_TYPE_FILE_LIST, G_TYPE_STRING});
    target->signal_drop().connect(
        [this](const Glib::ValueBase& value, double, double) {
            std::vector<std::string> urls;
            const GValue* raw = value.gobj();
            if (G_VALUE_HOLDS(raw, GDK_TYPE_FILE_LIST)) {
                // The list still belongs to the dropped value; only the URI strings are copied
                // out, and g_autofree releases each one.
                for (GSList* node = static_cast<GSList*>(g_value_get_boxed(raw)); node; node = node->next) {
                    g_autofree char* uri = g_file_get_uri(G_FILE(node->data));
                    urls.emplace_back(uri);
                }
            } else if (G_VALUE_HOLDS_STRING(raw) && g_value_get_string(raw)) {
                urls = urlsInText(g_value_get_string(raw));
            }
            // False refuses the drop: nothing usable in it, no handler set, or a handler that said
            // no.
            return !urls.empty() && onDrop && onDrop(urls);
        },
        false);
    add_controller(target);
    draw();
}

DropInboxView::~DropInboxView() {
    for (auto& connection : connections_) connection.disconnect();
}

// The returned function holds the renderer by reference, so the renderer must outlive it.
std::function<Gtk::Widget*(const Shortcut&)> DropInboxView::iconsFrom(IconRenderer& icons) {
    return [&icons](const Shortcut& shortcut) -> Gtk::Widget* {
        IconRenderer::Glyph glyph = icons.glyph(shortcut, 15);
        if (const std::string* text = glyph.asText()) {
            auto* letters = Gtk::make_managed<Gtk::Label>();
            // The text goes into markup, where a bare & or < would break the parsing, so it is
            // escaped first.
            letters->set_markup("<span size=\"13pt\">" + Glib::Markup::escape_text(*text) + "</span>");
            return letters;
        }
        // A glyph without text is taken to be an image, hence no test before the dereference.
        return GlyphWidget::image(*glyph.asImage(), 16);
    };
}

std::vector<std::string> DropInboxView::urlsInText(const std::string& text) {
    std::vector<std::string> urls;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // getline cuts at the line feed only; trimming also removes the carriage return that
        // text/uri-list puts before it.
        std::string trimmed = Unicode::trimWhitespaceAndNewlines(line);
        if (trimmed.empty() || trimmed.front() == '#') continue; // text/uri-list comments
        // A scheme is required, so a line holding a plain word is skipped while the other lines
        // still count.
        if (auto url = URL::parse(trimmed); url && url->scheme() && !url->scheme()->empty()) urls.push_back(trimmed);
    }
    return urls;
}

void DropInboxView::draw() {
    if (face_) remove(*face_);
    // The old face lives on until the next draw, because a click on one of its own buttons may
    // have led here: Leave out calls inbox_.remove, which changes the state and redraws. Freeing
    // the face at once would destroy the button while its signal still runs.
    retired_ = std::move(face_);
    // It pointed into the old face; only question() sets it again.
    addButton_ = nullptr;
    Gtk::Widget* made = nullptr;
    switch (inbox_.state().kind()) {
    case DropInbox::State::Kind::inviting: made = invitation(); break;
    case DropInbox::State::Kind::asking: made = question(inbox_.state().items()); break;
    case DropInbox::State::Kind::added: made = confirmation(inbox_.state().count()); break;
    }
    // The faces come from plain new, not make_managed, because face_ owns them and not the box
    // they are appended to.
    face_.reset(made);
    append(*face_);
    // Comes last, so listeners find the new face in place with its heading, spoken text and Add
    // button.
    redrawn_.emit();
}

Gtk::Widget* DropInboxView::invitation() {
    auto* box = new Gtk::Box(Gtk::Orientation::VERTICAL, 8);
    margins(*box, 22, 16);
    box->set_halign(Gtk::Align::FILL);
    box->append(*symbol("go-down-symbolic", 30));
    box->append(*label("Drop to add", "heading"));
    std::optional<Bar> showing = store_.activeBar();
    // With a showing bar named Work the spoken line becomes "Drop to add to Work."; with none it
    // is "Drop to add a shortcut."
    const std::string where = showing ? "to " + PlainText::forDisplay(showing->name) : "a shortcut";
    box->append(*label(where, "dim-label"));
    heading_ = "Drop to add";
    spoken_ = heading_ + " " + where + ".";
    return box;
}

Gtk::Widget* DropInboxView::question(const std::vector<Shortcut>& items) {
    auto* box = new Gtk::Box(Gtk::Orientation::VERTICAL, 12);
    margins(*box, 14, 14);

    heading_ = items.size() == 1 ? "Add this shortcut" : "Add " + std::to_string(items.size()) + " shortcuts";
    auto* title = label(heading_, "heading");
    std::string listed;
    title->set_halign(Gtk::Align::START);
    box->append(*title);

    auto* rows = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 4);
    margins(*rows, 9, 9);
    for (const Shortcut& shortcut : items) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 7);
        if (iconFor) {
            // iconFor may be unset or return null; the row then starts with the name.
            if (Gtk::Widget* icon = iconFor(shortcut)) {
                icon->set_size_request(16, 16);
                row->append(*icon);
            }
        }
        // Two cuts: by length to nameLimit here, then by an ellipsis in the middle when the row is
        // still too narrow.
        auto* name = label(shortenedForMenu(PlainText::forDisplay(shortcut.name), static_cast<std::int64_t>(nameLimit)));
        name->set_ellipsize(Pango::EllipsizeMode::MIDDLE);
        name->set_single_line_mode(true);
        name->set_halign(Gtk::Align::START);
        name->set_hexpand(true);
        name->set_xalign(0);
        row->append(*name);
        row->append(*spacer(4));
        auto* leaveOut = Gtk::make_managed<Gtk::Button>();
        leaveOut->set_icon_name("window-close-symbolic");
        leaveOut->set_has_frame(false);
        // Each says which it leaves out: the rows' buttons are alike.
        const std::string named = DisplayText::clamped(PlainText::forDisplay(shortcut.name));
        AccessibleNames::name(*leaveOut, "Leave out " + named);
        AccessibleNames::tooltip(*leaveOut, "Leave this one out");
        listed += (listed.empty() ? "" : ", ") + named;
        // The id is copied because `shortcut` belongs to the inbox state that remove() replaces.
        leaveOut->signal_clicked().connect([this, id = shortcut.id] { inbox_.remove(id); });
        row->append(*leaveOut);
        rows->append(*row);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->add_css_class("vellquin-drop-list");
    AccessibleNames::scroller(*scroller, "Dropped");
    scroller->set_child(*rows);
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_propagate_natural_height(true);
    // Below this many rows the list takes its natural height; from it on, the height is capped and
    // the rest scrolls.
    if (items.size() >= rowsBeforeScrolling) scroller->set_max_content_height(scrollingHeight);
    box->append(*scroller);

    auto* options = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
    const std::vector<Bar>& bars = store_.bars();
    spoken_ = heading_ + ": " + listed + ".";
    // No chosen bar means the showing one, the same reading as in DropInbox::add.
    const std::optional<ID<Bar>> goesTo = inbox_.barID() ? inbox_.barID() : store_.activeBarID();
    for (const Bar& bar : bars) {
        // Two drafts aimed at Work read "Add 2 shortcuts: Mail, Notes. To Work."
        if (goesTo && bar.id == *goesTo) spoken_ += " To " + PlainText::forDisplay(bar.name) + ".";
    }
    // With a single bar there is nothing to choose, so the picker is left out.
    if (bars.size() >= 2) {
        auto* barRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
        barRow->append(*label("Bar"));
        barRow->append(*spacer(8));
        std::vector<Glib::ustring> names;
        for (const Bar& bar : bars) names.push_back(PlainText::forDisplay(bar.name));
        auto* picker = Gtk::make_managed<Gtk::DropDown>(names);
        const std::optional<ID<Bar>> chosen = inbox_.barID() ? inbox_.barID() : store_.activeBarID();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            if (chosen && bars[i].id == *chosen) picker->set_selected(static_cast<guint>(i));
        }
        // Connected after the selection is set, so filling in the picker does not count as a
        // choice. `bars` is captured as a copy: the index then still fits the names shown, even if
        // the store changes.
        picker->property_selected().signal_changed().connect([this, picker, bars] {
            const guint index = picker->get_selected();
            // With nothing selected GTK reports its largest index, which this test also turns
            // away.
            if (index < bars.size()) inbox_.setBarID(bars[index].id);
        });
        barRow->append(*picker);
        // Relies on the label being the first child appended to the row; the switch below does the
        // same.
        AccessibleNames::labelledBy(*picker, *barRow->get_first_child());
        options->append(*barRow);
    }
    auto* menuRow = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL);
    menuRow->append(*label("Show in panel"));
    menuRow->append(*spacer(8));
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    // Set before the handler is connected, so showing the current value does not write it back.
    toggle->set_active(inbox_.showsInMenuBar());
    toggle->set_valign(Gtk::Align::CENTER);
    toggle->property_active().signal_changed().connect(
        [this, toggle] { inbox_.setShowsInMenuBar(toggle->get_active()); });
    menuRow->append(*toggle);
    AccessibleNames::labelledBy(*toggle, *menuRow->get_first_child());
    options->append(*menuRow);
    box->append(*options);

    auto* buttons = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
    buttons->set_margin_top(2);
    buttons->append(*spacer(0));
    auto* cancel = Gtk::make_managed<Gtk::Button>("Cancel");
    // The view does not touch the inbox here; whoever set onCancel must do it. Add works the same
    // way through onAdd.
    cancel->signal_clicked().connect([this] {
        if (onCancel) onCancel();
    });
    buttons->append(*cancel);
    auto* add = Gtk::make_managed<Gtk::Button>("Add");
    add->add_css_class("suggested-action");
    add->set_receives_default(true);
    add->signal_clicked().connect([this] {
        if (onAdd) onAdd();
    });
    buttons->append(*add);
    // Borrowed from the face, and valid only until the next draw clears it.
    addButton_ = add;
    // Where the keyboard lands as the panel shows: it says the question.
    AccessibleNames::describe(*add, spoken_);
    box->append(*buttons);
    return box;
}

Gtk::Widget* DropInboxView::confirmation(int count) {
    auto* box = new Gtk::Box(Gtk::Orientation::VERTICAL, 8);
    margins(*box, 22, 0);
    box->append(*symbol("object-select-symbolic", 28));
    // One shortcut gives "Added", three give "Added 3 shortcuts".
    heading_ = count == 1 ? "Added" : "Added " + std::to_string(count) + " shortcuts";
    spoken_ = heading_ + ".";
    box->append(*label(heading_, "heading"));
    return box;
}

} // namespace vellquin
