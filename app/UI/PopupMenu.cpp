#include "UI/PopupMenu.hpp"

#include "Platform/GObjectPtr.hpp"
#include "Platform/MenuModel.hpp"
#include "Platform/X11ModifierState.hpp"
#include "Platform/X11Placement.hpp"
#include "Support/PlainText.hpp"
#include "UI/AccessibleNames.hpp"

#include <gdkmm/texture.h>
#include <glibmm/bytes.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>
#include <gtkmm/stack.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <string>

namespace vellquin {

namespace {

constexpr int imageSize = 16;

// Rows made in one turn of the main loop: a screenful and more at once,
// more on later turns only while the rows made reach less than this many
// screens past the view, so even a bar of thousands opens within a frame's
// work, and a long menu holds the rows a person scrolled to, not thousands
// (made to the end in the background, 20,000 rows held the loop for
// seconds a turn and 800 MB).
constexpr std::size_t rowsPerTurn = 40;
constexpr double screensAhead = 3;

// One menu of the tree: the top one, or a submenu with the way back. Made
// when it is first turned to; its rows as given, then its widgets a turn's
// worth at a time.
struct Page {
    std::string name;
    // The rows made so far.
    std::vector<const MenuRow*> rows;
    int parent = -1;
    const std::vector<MenuRow>* source = nullptr;
    std::string title;
    bool made = false;
    Gtk::Box* box = nullptr;
    bool checks = false;
    bool pictures = false;
    // What is still to be made, in order: a separator line (no item), a
    // divider's line or a row.
    std::vector<const MenuRow*> pieces;
    std::size_t next = 0;
    // Its scroller's vertical adjustment, and whether more rows are asked for.
    Glib::RefPtr<Gtk::Adjustment> scrolled;
    bool asked = false;
};

// Alt's bit in the X modifier mask (Mod1, where desktops put it).
constexpr unsigned altMask = 1U << 3;

bool isAltKey(guint keyval) { return keyval == GDK_KEY_Alt_L || keyval == GDK_KEY_Alt_R; }

bool choosable(const MenuRow& item) { return item.acts(); }

// What a screen reader reads for the widget (unnamed, GTK gives it its
// type's name).
void readAs(Gtk::Widget& widget, const std::string& name) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL, name.c_str(), -1);
}

// Left out of what a screen reader reads: lines, marks and pictures the
// rows' names and states already say (unnamed, each was read by its type).
template <class Part> Part* unread(Part* part) {
    if (part) gtk_accessible_update_state(GTK_ACCESSIBLE(part->gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, TRUE, -1);
    return part;
}

// Read to a screen reader as a row that opens a menu.
void leadsToMenu(Gtk::Button& row, bool leads) {
    gtk_accessible_update_property(GTK_ACCESSIBLE(row.gobj()), GTK_ACCESSIBLE_PROPERTY_HAS_POPUP, leads ? TRUE : FALSE, -1);
}

// The key as key equivalents write it: "1", "Ctrl+,", "Ctrl+Q"; empty for
// keys no equivalent uses.
std::string keyText(guint keyval, GdkModifierType state) {
    const auto modifiers = static_cast<GdkModifierType>(
        state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK | GDK_META_MASK | GDK_HYPER_MASK));
    const gunichar character = gdk_keyval_to_unicode(gdk_keyval_to_lower(keyval));
    if (character < 0x21 || character > 0x7E) return {};
    std::string text(1, static_cast<char>(g_ascii_toupper(static_cast<gchar>(character))));
    if (modifiers == GDK_CONTROL_MASK) return "Ctrl+" + text;
    if (modifiers == 0) return text;
    return {};
}

// The tallest a page grows before it scrolls: most of the work area, or of
// the first screen where no window manager tells one (unbounded, a long
// page was as tall as its rows, and every row was in view).
int tallestPage() {
    if (auto area = X11Placement::workArea()) return std::max(200, area->height * 3 / 4);
    int height = 800;
    if (GdkDisplay* display = gdk_display_get_default()) {
        GListModel* monitors = gdk_display_get_monitors(display);
        if (g_list_model_get_n_items(monitors) > 0) {
            GObjectPtr<GdkMonitor> monitor(static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0)));
            GdkRectangle geometry{};
            gdk_monitor_get_geometry(monitor.get(), &geometry);
            if (geometry.height > 0) height = geometry.height;
        }
    }
    return std::max(200, height * 3 / 4);
}

Gtk::Widget* slot(Gtk::Widget* content) {
    if (content) {
        content->set_size_request(imageSize, imageSize);
        return content;
    }
    auto* empty = Gtk::make_managed<Gtk::Box>();
    empty->set_size_request(imageSize, imageSize);
    return unread(empty);
}

Gtk::Image* symbol(const char* name) {
    auto* image = Gtk::make_managed<Gtk::Image>();
    image->set_from_icon_name(name);
    image->set_pixel_size(imageSize);
    return image;
}

// The mark of a row that opens a submenu, read as such (GTK 4.8 does not
// read a row's has-popup).
Gtk::Image* submenuArrow() {
    Gtk::Image* arrow = symbol("pan-end-symbolic");
    readAs(*arrow, "Submenu");
    return arrow;
}

Gtk::Image* picture(const std::vector<std::uint8_t>& png) {
    try {
        auto bytes = Glib::Bytes::create(png.data(), png.size());
        auto* image = Gtk::make_managed<Gtk::Image>(Gdk::Texture::create_from_bytes(bytes));
        image->set_pixel_size(imageSize);
        return image;
    } catch (const Glib::Error&) {
        return nullptr;
    }
}

} // namespace

// A row that opens a shortcut with a context menu: while Alt is held it
// leads to a page of the context rows instead, without its key and tool tip.
struct ContextRow {
    const MenuRow* item = nullptr;
    Gtk::Button* button = nullptr;
    Gtk::Widget* key = nullptr;
    Gtk::Widget* arrow = nullptr;
    int page = 0;
    // Made the first time it is opened; -1 until then.
    int contextPage = -1;
    bool held = false;
};

struct PopupMenu::Showing {
    explicit Showing(Executor& runner) : executor(runner) {}

    Executor& executor;
    Gtk::Window window;
    Gtk::Box anchor;
    Gtk::Popover popover;
    // The popover's child, owned by it.
    Gtk::Stack* stack = Gtk::make_managed<Gtk::Stack>();
    std::vector<MenuRow> items;
    std::vector<Page> pages;
    int current = 0;
    // The context rows' pages point into these, which stay put.
    std::list<std::vector<MenuRow>> contextItems;
    std::vector<ContextRow> contextRows;
    bool altHeld = false;
    // Ended as the menu closes: no more rows are made for it.
    Lifetime life;

    // Numbers a page of these rows; it is made when first turned to.
    int addPage(const std::vector<MenuRow>& rows, int parent, const std::string& title);
    void makePage(int page);
    // Makes up to `count` more of the page's rows.
    void makeRows(int page, std::size_t count);
    // Asks for more rows on a later turn while those made reach less than
    // `screensAhead` screens past the view.
    void wantRows(int page);
    Gtk::Widget* row(const MenuRow& item, int page, bool checks, bool pictures);
    Gtk::Widget* dividerLine(const MenuRow& item);
    void turnTo(int page);
    void choose(const MenuRow& item);
    const MenuRow* find(int page, const std::string& key) const;
    void setAltHeld(bool held);
    void showContext(ContextRow& row, bool shown);
    void openContext(ContextRow& row);
    bool isWithin(int page, int ancestor) const;
    bool isHeld(const MenuRow* item) const;
};

int PopupMenu::Showing::addPage(const std::vector<MenuRow>& rows, int parent, const std::string& title) {
    const int index = static_cast<int>(pages.size());
    Page& added = pages.emplace_back();
    added.name = "page" + std::to_string(index);
    added.parent = parent;
    added.source = &rows;
    added.title = title;
    return index;
}

void PopupMenu::Showing::makePage(int index) {
    Page& page = pages[static_cast<std::size_t>(index)];
    page.made = true;
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    box->set_margin(4);
    page.box = box;
    if (page.parent >= 0) {
        const int parent = page.parent;
        auto* back = Gtk::make_managed<Gtk::Button>();
        auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
        line->append(*unread(symbol("pan-start-symbolic")));
        auto* heading = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(page.title));
        heading->set_hexpand(true);
        heading->add_css_class("heading");
        line->append(*heading);
        back->set_child(*line);
        back->add_css_class("flat");
        readAs(*back, "Back from " + PlainText::forDisplay(page.title));
        back->signal_clicked().connect([this, parent] { turnTo(parent); });
        box->append(*back);
        box->append(*unread(Gtk::make_managed<Gtk::Separator>()));
    }

    const std::vector<MenuRow>& rows = *page.source;
    for (const MenuRow& item : rows) {
        if (item.kind == MenuRow::Kind::separator) continue;
        page.checks = page.checks || item.isOn.has_value();
        page.pictures = page.pictures || !item.image.empty();
    }
    // Separators by the rule of every menu: only between rows, one at a time.
    std::vector<const MenuRow*> shown;
    std::vector<bool> separators;
    for (const MenuRow& item : rows) {
        shown.push_back(&item);
        // A divider's own line is a row of the menu, drawn in its colour.
        separators.push_back(item.kind == MenuRow::Kind::separator && !item.drawsDivider());
    }
    bool first = true;
    for (const std::vector<std::size_t>& run : runsBetweenSeparators(separators)) {
        if (!first) page.pieces.push_back(nullptr);
        first = false;
        for (std::size_t position : run) page.pieces.push_back(shown[position]);
    }

    // A long menu scrolls within the screen; a short one is as tall as its rows.
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
    scroller->set_propagate_natural_width(true);
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(tallestPage());
    scroller->set_child(*box);
    AccessibleNames::scroller(*scroller, page.parent < 0 ? std::string("Menu") : PlainText::forDisplay(page.title));
    // Laid out or scrolled (by the wheel, the bar or a focus moving down),
    // the page makes the rows coming into reach.
    page.scrolled = scroller->get_vadjustment();
    auto reach = [this, index, alive = life.token()] {
        if (alive) wantRows(index);
    };
    page.scrolled->signal_changed().connect(reach);
    page.scrolled->signal_value_changed().connect(reach);
    stack->add(*scroller, page.name);
    // Unnamed, GTK 4.8 reads a page by its type name ("GtkStackPage") as
    // the menu opens: the first is the menu, a submenu's its own.
    if (GtkStackPage* named = gtk_stack_get_page(stack->gobj(), GTK_WIDGET(scroller->gobj()))) {
        const std::string text = page.parent < 0 ? std::string("Menu") : PlainText::forDisplay(page.title);
        gtk_accessible_update_property(GTK_ACCESSIBLE(named), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
    }
    makeRows(index, rowsPerTurn);
}

void PopupMenu::Showing::makeRows(int index, std::size_t count) {
    // By index: a row leading to a submenu numbers a page, which may move them.
    auto page = [this, index]() -> Page& { return pages[static_cast<std::size_t>(index)]; };
    const std::size_t end = std::min(page().pieces.size(), page().next + count);
    // Each turn's rows in a box of their own: laying the page out again
    // then measures the new rows, not every row made before.
    auto* chunk = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    page().box->append(*chunk);
    while (page().next < end) {
        const MenuRow* item = page().pieces[page().next++];
        Gtk::Box& box = *chunk;
        if (!item) {
            box.append(*unread(Gtk::make_managed<Gtk::Separator>()));
        } else if (item->kind == MenuRow::Kind::separator) {
            box.append(*dividerLine(*item));
        } else {
            const std::size_t contexts = contextRows.size();
            box.append(*row(*item, index, page().checks, page().pictures));
            page().rows.push_back(item);
            // Made while Alt is held, a row with a context menu leads to it at once.
            if (altHeld && contextRows.size() > contexts) showContext(contextRows.back(), true);
        }
    }
    // More only once these are laid out: the page's adjustment tells then
    // (asked before, it still measured the rows made before, and asked
    // again and again).
}

void PopupMenu::Showing::wantRows(int index) {
    Page& page = pages[static_cast<std::size_t>(index)];
    if (page.asked || page.next >= page.pieces.size() || !page.scrolled) return;
    const double viewed = page.scrolled->get_page_size();
    // Not laid out yet: its layout tells again.
    if (viewed <= 0) return;
    if (page.scrolled->get_upper() > page.scrolled->get_value() + viewed * (1 + screensAhead)) return;
    page.asked = true;
    executor.post(life, [this, index] {
        pages[static_cast<std::size_t>(index)].asked = false;
        makeRows(index, rowsPerTurn);
    });
}

namespace {

// The colour a divider's line or heading is drawn in: its own, else the
// widget's text colour, at the divider's opacity.
Gdk::RGBA dividerInk(const MenuRow& item, Gtk::Widget& widget) {
    Gdk::RGBA ink = widget.get_style_context()->get_color();
    if (item.dividerColour) {
        ink.set_red((*item.dividerColour)[0]);
        ink.set_green((*item.dividerColour)[1]);
        ink.set_blue((*item.dividerColour)[2]);
        ink.set_alpha(1);
    }
    ink.set_alpha(ink.get_alpha() * std::clamp(item.dividerOpacity, 0.0, 1.0));
    return ink;
}

constexpr int dividerLineHeight = 11;
constexpr int dividerInset = 14;

} // namespace

Gtk::Widget* PopupMenu::Showing::dividerLine(const MenuRow& item) {
    auto* line = Gtk::make_managed<Gtk::DrawingArea>();
    line->set_content_height(dividerLineHeight);
    line->set_hexpand(true);
    line->set_draw_func([line, &item](const Cairo::RefPtr<Cairo::Context>& context, int width, int height) {
        const Gdk::RGBA ink = dividerInk(item, *line);
        context->set_source_rgba(ink.get_red(), ink.get_green(), ink.get_blue(), ink.get_alpha());
        context->rectangle(dividerInset, std::round(height / 2.0), std::max(0, width - 2 * dividerInset), 1);
        context->fill();
    });
    return unread(line);
}

Gtk::Widget* PopupMenu::Showing::row(const MenuRow& item, int page, bool checks, bool pictures) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    // A row with a mark is read as a check item, which says its state; the
    // role is set before a screen reader has asked (GTK 4.8 refuses a later
    // change).
    if (item.isOn) g_object_set(button->gobj(), "accessible-role", GTK_ACCESSIBLE_ROLE_MENU_ITEM_CHECKBOX, nullptr);
    button->add_css_class("flat");
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    if (checks) line->append(*unread(slot(item.isOn.value_or(false) ? symbol("object-select-symbolic") : nullptr)));
    if (pictures) line->append(*unread(slot(item.image.empty() ? nullptr : picture(item.image.bytes()))));
    // Plain text: no access-key underscores, no bidirectional controls.
    auto* label = Gtk::make_managed<Gtk::Label>(PlainText::forDisplay(item.title));
    label->set_xalign(0);
    label->set_hexpand(true);
    if (item.drawsDivider()) {
        // A divider's heading in its own colour and opacity.
        label->signal_realize().connect([label, &item] {
            const Gdk::RGBA ink = dividerInk(item, *label);
            auto attributes = Pango::AttrList();
            auto colour = Pango::Attribute::create_attr_foreground(
                static_cast<guint16>(ink.get_red() * 65535), static_cast<guint16>(ink.get_green() * 65535),
                static_cast<guint16>(ink.get_blue() * 65535));
            attributes.insert(colour);
            auto alpha = Pango::Attribute::create_attr_foreground_alpha(static_cast<guint16>(ink.get_alpha() * 65535));
            attributes.insert(alpha);
            label->set_attributes(attributes);
        });
    }
    line->append(*label);
    Gtk::Widget* keyLabel = nullptr;
    if (!item.keyEquivalent.empty()) {
        auto* key = Gtk::make_managed<Gtk::Label>(item.keyEquivalent);
        key->add_css_class("dim-label");
        key->set_margin_start(18);
        line->append(*key);
        keyLabel = key;
    }
    if (!item.children.empty()) {
        line->append(*submenuArrow());
        leadsToMenu(*button, true);
    }
    button->set_child(*line);
    readAs(*button, PlainText::forDisplay(item.title));
    // The row says what its mark shows.
    if (item.isOn) {
        gtk_accessible_update_state(GTK_ACCESSIBLE(button->gobj()), GTK_ACCESSIBLE_STATE_CHECKED,
                                    *item.isOn ? GTK_ACCESSIBLE_TRISTATE_TRUE : GTK_ACCESSIBLE_TRISTATE_FALSE, -1);
    }
    // Made now, not by the tray's builds, which never show it; set as every
    // tooltip is, without asking the X server where the pointer is for each
    // row of a long menu.
    if (item.toolTip) {
        if (const std::string tip = item.toolTip(); !tip.empty()) AccessibleNames::tooltip(*button, tip);
    }

    if (!item.children.empty()) {
        const int submenu = addPage(item.children, page, item.title);
        button->signal_clicked().connect([this, submenu] { turnTo(submenu); });
        button->set_sensitive(item.isEnabled);
    } else if (item.context && choosable(item)) {
        Gtk::Image* arrow = submenuArrow();
        arrow->set_visible(false);
        line->append(*arrow);
        const std::size_t index = contextRows.size();
        contextRows.push_back(ContextRow{&item, button, keyLabel, arrow, page});
        button->signal_clicked().connect([this, index] {
            ContextRow& row = contextRows[index];
            if (row.held) {
                openContext(row);
            } else {
                choose(*row.item);
            }
        });
    } else {
        button->signal_clicked().connect([this, &item] { choose(item); });
        button->set_sensitive(choosable(item));
    }
    return button;
}

void PopupMenu::Showing::turnTo(int page) {
    if (!pages[static_cast<std::size_t>(page)].made) makePage(page);
    current = page;
    stack->set_visible_child(pages[static_cast<std::size_t>(page)].name);
    // A context menu kept past Alt's release goes once the person leaves it.
    if (!altHeld) setAltHeld(false);
}

bool PopupMenu::Showing::isWithin(int page, int ancestor) const {
    for (int at = page; at >= 0; at = pages[static_cast<std::size_t>(at)].parent) {
        if (at == ancestor) return true;
    }
    return false;
}

bool PopupMenu::Showing::isHeld(const MenuRow* item) const {
    return std::any_of(contextRows.begin(), contextRows.end(),
                       [item](const ContextRow& row) { return row.item == item && row.held; });
}

void PopupMenu::Showing::openContext(ContextRow& row) {
    // Made as it first opens: a menu of many shortcuts costs nothing more
    // until one is opened.
    int page = row.contextPage;
    if (page < 0) {
        const std::vector<MenuRow>& rows = contextItems.emplace_back(flatSections(filledRows(row.item->context())));
        page = row.contextPage = addPage(rows, row.page, row.item->title);
    }
    // Makes its rows, which may add to contextRows: `row` is not used after.
    turnTo(page);
}

void PopupMenu::Showing::setAltHeld(bool held) {
    altHeld = held;
    for (ContextRow& row : contextRows) {
        if (held && !row.held) {
            showContext(row, true);
        } else if (!held && row.held && (row.contextPage < 0 || !isWithin(current, row.contextPage))) {
            // A context menu on screen stays until the person leaves it.
            showContext(row, false);
        }
    }
}

void PopupMenu::Showing::showContext(ContextRow& row, bool shown) {
    row.held = shown;
    row.arrow->set_visible(shown);
    if (row.key) row.key->set_visible(!shown);
    leadsToMenu(*row.button, shown);
    if (shown) {
        AccessibleNames::tooltip(*row.button, "");
    } else if (row.item->toolTip) {
        if (const std::string tip = row.item->toolTip(); !tip.empty()) AccessibleNames::tooltip(*row.button, tip);
    }
}

void PopupMenu::Showing::choose(const MenuRow& item) {
    auto click = item.acts() ? item.action : nullptr;
    popover.popdown();
    // After the menu has gone, so a click may show a window or another menu.
    if (click) executor.post(click);
}

const MenuRow* PopupMenu::Showing::find(int page, const std::string& key) const {
    for (const MenuRow* item : pages[static_cast<std::size_t>(page)].rows) {
        if (item->keyEquivalent == key && choosable(*item) && !isHeld(item)) return item;
    }
    return nullptr;
}

PopupMenu::PopupMenu(Executor& executor) : executor_(executor) {}

PopupMenu::~PopupMenu() { close(); }

bool PopupMenu::isShowing() const { return showing_ != nullptr; }

Gtk::Popover* PopupMenu::popover() const { return showing_ ? &showing_->popover : nullptr; }

void PopupMenu::close() {
    if (!showing_) return;
    // Destroyed on a later turn: close() may run inside the popover's own signal.
    std::shared_ptr<Showing> old(showing_.release(), [](Showing* gone) {
        gone->popover.unparent();
        delete gone;
    });
    old->life.end();
    old->popover.popdown();
    old->window.hide();
    executor_.post([old]() mutable { old.reset(); });
}

bool PopupMenu::pressKey(guint keyval, GdkModifierType state) {
    if (!showing_) return false;
    const std::string key = keyText(keyval, state);
    if (key.empty()) return false;
    Showing& showing = *showing_;
    const MenuRow* item = showing.find(showing.current, key);
    if (!item && showing.current != 0) item = showing.find(0, key);
    if (!item) return false;
    showing.choose(*item);
    return true;
}

void PopupMenu::holdAlt(bool held) {
    if (showing_) showing_->setAltHeld(held);
}

void PopupMenu::show(std::vector<MenuRow> items) {
    close();
    showing_ = std::make_unique<Showing>(executor_);
    Showing& showing = *showing_;
    showing.items = flatSections(std::move(items));
    // The rows point into `items`, which stays as it is while the menu shows.
    showing.addPage(showing.items, -1, "");
    showing.stack->set_hhomogeneous(false);
    showing.stack->set_vhomogeneous(false);
    showing.stack->set_transition_type(Gtk::StackTransitionType::SLIDE_LEFT_RIGHT);
    showing.stack->set_interpolate_size(true);
    showing.turnTo(0);

    showing.window.set_decorated(false);
    showing.window.set_resizable(false);
    showing.window.set_default_size(1, 1);
    showing.window.set_title("Vellquin");
    showing.anchor.set_size_request(1, 1);
    showing.window.set_child(showing.anchor);
    showing.popover.set_child(*showing.stack);
    showing.popover.set_has_arrow(false);
    showing.popover.add_css_class("menu");
    readAs(showing.popover, "Menu");
    showing.popover.set_parent(showing.anchor);
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this, &showing](guint keyval, guint, Gdk::ModifierType state) {
            if (isAltKey(keyval)) {
                holdAlt(true);
                return false;
            }
            // Alt held with GTK's keys for a button (and Right, as into a
            // submenu) on a row turned: into its context menu.
            if (showing.altHeld && (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter ||
                                    keyval == GDK_KEY_ISO_Enter || keyval == GDK_KEY_space || keyval == GDK_KEY_Right)) {
                for (ContextRow& row : showing.contextRows) {
                    if (!row.held || !row.button->has_focus()) continue;
                    showing.openContext(row);
                    if (Gtk::Widget* page = showing.stack->get_visible_child()) page->child_focus(Gtk::DirectionType::TAB_FORWARD);
                    return true;
                }
            }
            return pressKey(keyval, static_cast<GdkModifierType>(state));
        },
        false);
    keys->signal_key_released().connect([this](guint keyval, guint, Gdk::ModifierType) {
        if (isAltKey(keyval)) holdAlt(false);
    });
    showing.popover.add_controller(keys);
    showing.popover.signal_closed().connect([this, &showing] {
        if (showing_.get() == &showing) close();
    });
    showing.window.present();
    if (auto point = X11Placement::pointer()) X11Placement::place(showing.window, *point);
    // Alt already down as the menu opens counts as held.
    if (auto held = X11ModifierState::held(); held && (*held & altMask)) holdAlt(true);
    showing.popover.popup();
}

} // namespace vellquin
