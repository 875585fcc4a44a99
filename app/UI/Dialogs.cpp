#include "UI/Dialogs.hpp"

#include "Platform/AppInfo.hpp"
#include "Platform/GObjectPtr.hpp"
#include "Platform/X11Placement.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/AppIcon.hpp"
#include "UI/KeyboardFocus.hpp"

#include <gdkmm/display.h>
#include <gdkmm/monitor.h>
#include <gdkmm/surface.h>
#include <glibmm/main.h>
#include <gtkmm/appchooserdialog.h>
#include <gtkmm/appchooserwidget.h>
#include <gtkmm/application.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/filefilter.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>
#include <gtkmm/windowgroup.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <limits>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace vellquin::Dialogs {

// A dialog and whether it has answered. Its handlers hold the handle, so
// the dialog lives until it answers; then the handle lets it go.
struct Held {
    std::shared_ptr<Gtk::Window> window;
    bool answered = false;
    // The widget that had the keyboard in the window asked from, then its
    // parents, each held weakly: the focus goes back there after the
    // answer, or into the nearest part still shown where it was replaced.
    std::vector<std::unique_ptr<GWeakRef, void (*)(GWeakRef*)>> focusPath;
};

namespace {

// The slack a dialog leaves around itself inside the work area, for the
// window manager's frame.
constexpr int frameSlack = 48;

// Lets the window and the reference `kept` go after the signal emission
// that closed it is over: its handlers, which hold it, are still running.
void releaseLater(std::shared_ptr<Gtk::Window> window, GObjectPtr<GObject> kept) {
    // The idle slot is copied, so the reference goes in a shared owner.
    auto held = std::make_shared<GObjectPtr<GObject>>(std::move(kept));
    Glib::signal_idle().connect_once([window = std::move(window), held]() mutable {
        window.reset();
        held->reset();
    });
}

void dropWeakRef(GWeakRef* ref) {
    g_weak_ref_clear(ref);
    delete ref;
}

std::shared_ptr<Held> makeHeld(Gtk::Window* parent) {
    auto held = std::make_shared<Held>();
    if (!parent) return held;
    for (GtkWidget* at = gtk_root_get_focus(GTK_ROOT(parent->gobj())); at && at != GTK_WIDGET(parent->gobj());
         at = gtk_widget_get_parent(at)) {
        auto* ref = new GWeakRef;
        g_weak_ref_init(ref, at);
        held->focusPath.emplace_back(ref, &dropWeakRef);
    }
    return held;
}

// A focused widget taken out while a dialog was up leaves the window's
// focus nowhere or on its first control, and a screen reader then reads
// the window's frame, nothing of the page: the keyboard goes back where it
// was, or to the first part that takes it inside the nearest one still
// shown.
void giveFocusBack(Held& held, Gtk::Window& parent) {
    GtkWidget* window = GTK_WIDGET(parent.gobj());
    for (std::size_t i = 0; i < held.focusPath.size(); ++i) {
        GObjectPtr<GObject> kept(static_cast<GObject*>(g_weak_ref_get(held.focusPath[i].get())));
        GtkWidget* at = kept ? GTK_WIDGET(kept.get()) : nullptr;
        if (!at || GTK_WIDGET(gtk_widget_get_root(at)) != window || !gtk_widget_is_drawable(at)) continue;
        if (i == 0 && gtk_widget_grab_focus(at)) return;
        // A page that took the keyboard itself on redrawing keeps it; GTK
        // moves it out of a part taken away, anywhere in the window.
        if (i > 0 && KeyboardFocus::isWithin(*Glib::wrap(at))) return;
        if (i > 0 && gtk_widget_child_focus(at, GTK_DIR_TAB_FORWARD)) return;
    }
}

// Delivers the answer once: hides the window and lets it go.
void finish(const std::shared_ptr<Held>& held, const std::function<void()>& deliver) {
    if (held->answered) return;
    held->answered = true;
    std::shared_ptr<Gtk::Window> window = std::move(held->window);
    GObjectPtr<GObject> kept;
    if (window) {
        Gtk::Window* parent = window->get_transient_for();
        // Out of GTK's list of windows now, not merely hidden: GTK 4.8 answers
        // a screen reader that asks for a window past the shown ones with the
        // list's last window, and a hidden one has no path on the bus then,
        // which ends the process. The object itself lives until released.
        kept.reset(G_OBJECT(g_object_ref(window->gobj())));
        gtk_window_destroy(window->gobj());
        // The keyboard goes back to the window asked from: without a
        // window manager to hand it on, that window would stay in the
        // backdrop, greyed, until clicked.
        if (parent && parent->get_visible()) {
            // Before it has the keyboard: GTK would put the focus on the
            // window's first control.
            giveFocusBack(*held, *parent);
            parent->present();
        }
    }
    if (window) releaseLater(std::move(window), std::move(kept));
    if (deliver) deliver();
}

bool shows(Gtk::Window* window) {
    return window && window->get_visible();
}

// The first of the app's windows that `pick` takes, wrapped only once
// chosen: gtkmm's list wraps every window, and a wrapper made for a window
// made in C (a spare kept hidden for screen readers) is never freed.
template <typename Pick>
Gtk::Window* firstToplevel(Pick pick) {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* at = windows; at && !found; at = at->next) {
        if (pick(GTK_WINDOW(at->data))) found = GTK_WINDOW(at->data);
    }
    g_list_free(windows);
    return found ? Glib::wrap(found) : nullptr;
}

// Modal only over its parent. GTK 4.8 holds every window of the modal
// one's window group, and all windows share one group unless given their
// own: an alert left a Manager opened over it (a window made anew) taking
// no click, and Tab went round the alert behind it. With no parent it is
// not modal at all.
void attach(Gtk::Window& window, Gtk::Window* parent) {
    if (!parent) return;
    window.set_transient_for(*parent);
    Glib::RefPtr<Gtk::WindowGroup> group = parent->has_group() ? parent->get_group() : Gtk::WindowGroup::create();
    group->add_window(*parent);
    group->add_window(window);
    window.set_modal(true);
}

// Keeps GTK's default size unless it runs past the work area.
void fitDefaultSize(Gtk::Window& window, Gtk::Window* parent) {
    std::optional<Size> area = workArea(parent);
    if (!area) return;
    int width = 0;
    int height = 0;
    window.get_default_size(width, height);
    // Unset, GTK shows the window at its natural size, however wide.
    int minimum = 0;
    int baseline = 0;
    if (width <= 0) window.measure(Gtk::Orientation::HORIZONTAL, -1, minimum, width, baseline, baseline);
    if (height <= 0) window.measure(Gtk::Orientation::VERTICAL, width, minimum, height, baseline, baseline);
    Size room{area->width - frameSlack, area->height - frameSlack};
    Size fitted = clampTo({width, height}, room);
    if (fitted != Size{width, height}) window.set_default_size(fitted.width, fitted.height);
}

Glib::RefPtr<Gtk::FileFilter> gtkFilter(const FileFilter& filter) {
    auto gtk = Gtk::FileFilter::create();
    gtk->set_name(filter.name);
    for (const auto& pattern : filter.patterns) gtk->add_pattern(pattern);
    return gtk;
}

void addFilters(Gtk::FileChooser& chooser, const std::vector<FileFilter>& filters) {
    for (const auto& filter : filters) chooser.add_filter(gtkFilter(filter));
}

void startIn(Gtk::FileChooser& chooser, const std::optional<std::string>& folder) {
    std::error_code error;
    if (folder && std::filesystem::is_directory(*folder, error)) {
        chooser.set_current_folder(Gio::File::create_for_path(*folder));
    }
}

// The window of an alert or a question: the heading and text beside a
// warning sign (none for a neutral question), and a row of buttons at the
// bottom right, padded as GTK's own dialogs.
class QuestionWindow : public Gtk::Window {
public:
    QuestionWindow(const std::string& title, const std::string& heading, const std::string& text,
                   std::optional<Size> area, bool warns) {
        set_title(title.empty() ? AppIcon::appName : title);
        set_resizable(false);
        add_css_class("vellquin-question");

        auto* outer = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 18);
        outer->set_margin(24);
        auto* body = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 18);
        if (warns) {
            auto* sign = Gtk::make_managed<Gtk::Image>();
            sign->set_from_icon_name("dialog-warning");
            sign->set_pixel_size(48);
            sign->set_valign(Gtk::Align::START);
            AccessibleNames::decorative(*sign);
            body->append(*sign);
        }

        auto* words = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 8);
        auto* headingLabel = Gtk::make_managed<Gtk::Label>(heading);
        headingLabel->add_css_class("title-3");
        headingLabel->set_wrap(true);
        headingLabel->set_max_width_chars(wrapChars);
        headingLabel->set_xalign(0);
        headingLabel->set_selectable(false);
        words->append(*headingLabel);
        words_ = headingLabel;
        if (!text.empty()) {
            auto* textLabel = Gtk::make_managed<Gtk::Label>(text);
            moreWords_ = textLabel;
            textLabel->set_wrap(true);
            textLabel->set_max_width_chars(wrapChars);
            textLabel->set_xalign(0);
            textLabel->set_yalign(0);
            // A long text scrolls rather than growing past the screen.
            scroller_ = Gtk::make_managed<Gtk::ScrolledWindow>();
            Gtk::ScrolledWindow* scroller = scroller_;
            scroller->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
            scroller->set_propagate_natural_height(true);
            if (area) {
                maxTextHeight_ = std::max(80, area->height - 240);
                scroller->set_max_content_height(maxTextHeight_);
            }
            scroller->set_child(*textLabel);
            // It takes the keyboard to scroll a long text: named, it is not
            // an unnamed stop.
            AccessibleNames::name(*scroller, "Message");
            words->append(*scroller);
        }
        words->set_hexpand(true);
        body->append(*words);
        outer->append(*body);

        // A screen reader reads a window's own labels only for a dialog, and
        // GTK 4.8 tells a dialog neither shown nor active: the window and
        // its default button are explained by the heading and text.
        AccessibleNames::describedBy(*this, *words_, moreWords_);

        buttons_ = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 8);
        buttons_->set_halign(Gtk::Align::END);
        buttons_->set_homogeneous(true);
        outer->append(*buttons_);
        set_child(*outer);
        fitWords(*words);

        auto keys = Gtk::EventControllerKey::create();
        keys->signal_key_pressed().connect(
            [this](guint key, guint, Gdk::ModifierType) {
                if (key != GDK_KEY_Escape) return false;
                if (onCancel) onCancel();
                return true;
            },
            false);
        add_controller(keys);
        signal_close_request().connect(
            [this] {
                if (onCancel) onCancel();
                return true;
            },
            false);
    }

    Gtk::Button& addButton(const std::string& label) {
        auto* button = Gtk::make_managed<Gtk::Button>(label);
        button->set_use_underline(true);
        // GTK 4.8 reads a button with a mnemonic out by its label twice
        // ("Cancel Cancel"); named outright, it says it once.
        std::string spoken;
        for (std::size_t i = 0; i < label.size(); ++i) {
            if (label[i] == '_' && i + 1 < label.size()) ++i;  // "_D" reads D, "__" reads _
            spoken += label[i];
        }
        AccessibleNames::name(*button, spoken);
        button->set_size_request(88, -1);
        buttons_->append(*button);
        return *button;
    }

    // The button the focus starts on says what the question is.
    void explain(Gtk::Button& button) { AccessibleNames::describedBy(button, *words_, moreWords_); }

    std::function<void()> onCancel;

private:
    static constexpr int wrapChars = 44;

    // A window that cannot be resized is shown at its least size, where a
    // wrapping label is one word wide and a scrolled text a line high: the
    // words are held as wide as their longest line up to wrapChars, and
    // the text as high as it runs there, up to what the screen allows.
    void fitWords(Gtk::Box& words) {
        int width = 0;
        for (Gtk::Label* label : {words_, moreWords_}) {
            if (!label) continue;
            int minimum = 0;
            int natural = 0;
            int baseline = 0;
            label->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, baseline, baseline);
            width = std::max(width, natural);
        }
        words.set_size_request(width, -1);
        if (!moreWords_ || !scroller_) return;
        int minimum = 0;
        int height = 0;
        int baseline = 0;
        moreWords_->measure(Gtk::Orientation::VERTICAL, width, minimum, height, baseline, baseline);
        scroller_->set_min_content_height(std::min(height, maxTextHeight_));
    }

    Gtk::Box* buttons_ = nullptr;
    Gtk::Label* words_ = nullptr;
    Gtk::Label* moreWords_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    int maxTextHeight_ = std::numeric_limits<int>::max();
};

// A question over no window of ours opens in the middle of the work area,
// as the desktop's own alerts do, not where the window manager puts a new
// window (the screen's top left).
void centreWhenShown(Gtk::Window& window) {
    window.signal_map().connect(
        [&window] {
            const std::optional<X11Placement::Rect> area = X11Placement::workArea();
            if (!area) return;
            int width = window.get_width();
            int height = window.get_height();
            if (width <= 1 || height <= 1) {
                int natural = 0;
                int baseline = 0;
                window.measure(Gtk::Orientation::HORIZONTAL, -1, width, natural, baseline, baseline);
                window.measure(Gtk::Orientation::VERTICAL, width, height, natural, baseline, baseline);
            }
            X11Placement::moveTo(window, {area->x + std::max(0, (area->width - width) / 2),
                                          area->y + std::max(0, (area->height - height) / 2)});
        },
        true);
}

Shown runQuestion(Gtk::Window* parent, const Question& question, std::function<void(std::size_t)> answer) {
    parent = parentFor(parent);
    auto held = makeHeld(parent);
    auto made = std::make_unique<QuestionWindow>(question.title, question.heading, question.text, workArea(parent),
                                                   !question.neutral);
    QuestionWindow& window = *made;
    held->window = std::move(made);
    attach(window, parent);
    auto deliver = std::make_shared<std::function<void(std::size_t)>>(std::move(answer));
    auto respond = [held, deliver](std::size_t index) {
        finish(held, [deliver, index] {
            if (*deliver) (*deliver)(index);
        });
    };
    for (std::size_t i = 0; i < question.buttons.size(); ++i) {
        Gtk::Button& button = window.addButton(question.buttons[i]);
        button.signal_clicked().connect([respond, i] { respond(i); });
        if (question.destructiveButton == i) button.add_css_class("destructive-action");
        if (i == question.defaultButton) {
            if (question.destructiveButton != i) button.add_css_class("suggested-action");
            window.set_default_widget(button);
            window.explain(button);
            button.grab_focus();
        }
    }
    const std::size_t cancel = question.buttons.empty() ? 0 : std::min(question.cancelButton, question.buttons.size() - 1);
    window.onCancel = [respond, cancel] { respond(cancel); };
    if (!parent) centreWhenShown(window);
    window.present();
    return Shown(held);
}

} // namespace

bool Shown::isOpen() const {
    auto held = held_.lock();
    return held && !held->answered;
}

void Shown::dismiss() {
    if (auto held = held_.lock()) finish(held, {});
}

Asker::Asker(Gtk::Window* window) {
    if (!window) return;
    window_ = std::make_shared<Gtk::Window*>(window);
    // Told on the window's destruction, whoever ends it; the handler's own
    // copy goes with the window.
    auto* told = new std::weak_ptr<Gtk::Window*>(window_);
    g_signal_connect_data(window->gobj(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                              if (auto kept = static_cast<std::weak_ptr<Gtk::Window*>*>(data)->lock()) *kept = nullptr;
                          }),
                          told, [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<Gtk::Window*>*>(data); },
                          GConnectFlags(0));
}

Gtk::Window* parentFor(Gtk::Window* parent) {
    if (shows(parent)) return parent;
    if (Gtk::Window* front = windowInFront()) return front;
    // A window of ours that shows, one that stands on its own first.
    if (Gtk::Window* alone = firstToplevel([](GtkWindow* window) {
            return gtk_widget_get_visible(GTK_WIDGET(window)) && !gtk_window_get_transient_for(window);
        })) {
        return alone;
    }
    return firstToplevel([](GtkWindow* window) { return gtk_widget_get_visible(GTK_WIDGET(window)) != FALSE; });
}

Gtk::Window* windowInFront() {
    if (Gtk::Window* active = firstToplevel([](GtkWindow* window) {
            return gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window);
        })) {
        return active;
    }
    auto gtk = std::dynamic_pointer_cast<Gtk::Application>(Gio::Application::get_default());
    Gtk::Window* last = gtk ? gtk->get_active_window() : nullptr;
    return last && last->get_visible() ? last : nullptr;
}

Size clampTo(Size wanted, Size area) {
    Size fitted = wanted;
    if (area.width > 0) fitted.width = std::min(fitted.width, area.width);
    if (area.height > 0) fitted.height = std::min(fitted.height, area.height);
    return fitted;
}

std::optional<Size> workArea(Gtk::Window* window) {
    if (auto area = X11Placement::workArea(); area && area->width > 0 && area->height > 0) {
        return Size{area->width, area->height};
    }
    auto display = Gdk::Display::get_default();
    if (!display) return std::nullopt;
    Glib::RefPtr<Gdk::Monitor> monitor;
    if (window) {
        if (auto surface = window->get_surface()) monitor = display->get_monitor_at_surface(surface);
    }
    if (!monitor) {
        GListModel* monitors = gdk_display_get_monitors(display->gobj());
        if (g_list_model_get_n_items(monitors) == 0) return std::nullopt;
        monitor = Glib::wrap(GDK_MONITOR(g_list_model_get_item(monitors, 0)));
    }
    Gdk::Rectangle geometry;
    monitor->get_geometry(geometry);
    return Size{geometry.get_width(), geometry.get_height()};
}

Shown present(Gtk::Window* parent, std::unique_ptr<Gtk::Window> window,
              const std::function<void(std::function<void()> release)>& bind) {
    parent = parentFor(parent);
    auto held = makeHeld(parent);
    Gtk::Window& shown = *window;
    held->window = std::move(window);
    attach(shown, parent);
    fitDefaultSize(shown, parent);
    if (bind) bind([held] { finish(held, {}); });
    shown.present();
    return Shown(held);
}

Shown alert(Gtk::Window* parent, const Alert& alert, std::function<void()> closed) {
    Question question;
    question.heading = alert.heading;
    question.text = alert.text;
    question.title = alert.title;
    question.buttons = {"OK"};
    return runQuestion(parent, question, [closed = std::move(closed)](std::size_t) {
        if (closed) closed();
    });
}

Shown ask(Gtk::Window* parent, const Question& question, std::function<void(std::size_t)> answer) {
    return runQuestion(parent, question, std::move(answer));
}

std::vector<Glib::RefPtr<Gio::File>> filesOf(const Glib::RefPtr<Gio::ListModel>& list) {
    std::vector<Glib::RefPtr<Gio::File>> files;
    if (!list) return files;
    GListModel* model = list->gobj();
    const guint count = g_list_model_get_n_items(model);
    for (guint i = 0; i < count; ++i) {
        GObjectPtr<GObject> item(static_cast<GObject*>(g_list_model_get_item(model, i)));
        if (item && G_IS_FILE(item.get())) files.push_back(Glib::wrap(G_FILE(item.release())));
    }
    return files;
}

namespace {

// GTK's own dialogs are made as GTK's types, not as types derived in C++:
// GTK disposes their templates by the instance's type, which a derived
// type has none of. Closing one only hides it; the handle's reference keeps
// it (and its wrapper) until the handle destroys it. The wrapper is managed,
// so it goes with the window: a window's wrapper otherwise outlives it.
template <typename W, typename C>
std::shared_ptr<W> gtkOwned(C* made) {
    GtkWindow* raw = GTK_WINDOW(g_object_ref(made));
    gtk_window_set_hide_on_close(raw, TRUE);
    return std::shared_ptr<W>(Gtk::manage(Glib::wrap(made)), [raw](W*) {
        gtk_window_destroy(raw);
        g_object_unref(raw);
    });
}

// GTK lays a choice's text out on one line, as wide as the text; a long
// one wraps instead of widening the dialog past the screen.
bool wrapChoice(Gtk::Widget& root, const std::string& text) {
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        auto* label = dynamic_cast<Gtk::Label*>(child);
        if (label && label->get_text().raw() == text) {
            label->set_wrap(true);
            label->set_max_width_chars(48);
            label->set_xalign(0);
            return true;
        }
        if (wrapChoice(*child, text)) return true;
    }
    return false;
}

// GTK's own file chooser over the parent, with its buttons and the message
// above its list, at GTK's default size inside the work area.
std::shared_ptr<Gtk::FileChooserDialog> fileDialog(Gtk::Window* parent, const std::string& title,
                                                   const std::string& message, Gtk::FileChooser::Action action,
                                                   const std::string& acceptLabel) {
    auto dialog = gtkOwned<Gtk::FileChooserDialog>(GTK_FILE_CHOOSER_DIALOG(gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, static_cast<GtkFileChooserAction>(action), nullptr, nullptr)));
    attach(*dialog, parent);
    dialog->add_button("_Cancel", Gtk::ResponseType::CANCEL);
    dialog->add_button(acceptLabel, Gtk::ResponseType::ACCEPT);
    dialog->set_default_response(Gtk::ResponseType::ACCEPT);
    if (!message.empty()) {
        auto* line = Gtk::make_managed<Gtk::Label>(message);
        line->set_wrap(true);
        line->set_xalign(0);
        line->set_margin_start(12);
        line->set_margin_end(12);
        line->set_margin_top(12);
        line->set_margin_bottom(6);
        dialog->get_content_area()->prepend(*line);
    }
    fitDefaultSize(*dialog, parent);
    return dialog;
}

} // namespace

Shown chooseFiles(Gtk::Window* parent, const Choose& request,
                  std::function<void(std::vector<Glib::RefPtr<Gio::File>>)> chosen) {
    parent = parentFor(parent);
    auto action = request.kind == Choose::Kind::folders ? Gtk::FileChooser::Action::SELECT_FOLDER
                                                        : Gtk::FileChooser::Action::OPEN;
    auto held = makeHeld(parent);
    auto dialog = fileDialog(parent, request.title, request.message, action, request.acceptLabel);
    Gtk::FileChooserDialog* chooser = dialog.get();
    held->window = std::move(dialog);
    chooser->set_select_multiple(request.multiple);
    addFilters(*chooser, request.filters);
    startIn(*chooser, request.startFolder);
    if (request.selected) {
        auto item = Gio::File::create_for_path(*request.selected);
        if (item->query_exists()) chooser->set_file(item);
    }
    auto deliver = std::make_shared<decltype(chosen)>(std::move(chosen));
    chooser->signal_response().connect([held, deliver, chooser](int response) {
        std::vector<Glib::RefPtr<Gio::File>> files;
        if (!held->answered && response == Gtk::ResponseType::ACCEPT) files = filesOf(chooser->get_files());
        finish(held, [deliver, files = std::move(files)] {
            if (*deliver) (*deliver)(files);
        });
    });
    chooser->present();
    return Shown(held);
}

Shown saveFile(Gtk::Window* parent, const Save& request, std::function<void(std::optional<Saved>)> saved) {
    constexpr const char* optionID = "option";
    parent = parentFor(parent);
    auto held = makeHeld(parent);
    auto dialog = fileDialog(parent, request.title, request.message, Gtk::FileChooser::Action::SAVE,
                             request.acceptLabel);
    Gtk::FileChooserDialog* chooser = dialog.get();
    held->window = std::move(dialog);
    chooser->set_create_folders(true);
    addFilters(*chooser, request.filters);
    startIn(*chooser, request.startFolder);
    if (!request.suggestedName.empty()) chooser->set_current_name(request.suggestedName);
    if (request.option) {
        chooser->add_choice(optionID, *request.option);
        chooser->set_choice(optionID, "false");
        wrapChoice(*chooser, *request.option);
    }
    auto deliver = std::make_shared<decltype(saved)>(std::move(saved));
    const bool hasOption = request.option.has_value();
    chooser->signal_response().connect([held, deliver, chooser, hasOption](int response) {
        std::optional<Saved> answer;
        if (!held->answered && response == Gtk::ResponseType::ACCEPT) {
            if (auto file = chooser->get_file()) {
                answer = Saved{file, hasOption && chooser->get_choice(optionID) == "true"};
            }
        }
        finish(held, [deliver, answer = std::move(answer)] {
            if (*deliver) (*deliver)(answer);
        });
    });
    chooser->present();
    return Shown(held);
}

std::string schemeType(const std::string& scheme) {
    return "x-scheme-handler/" + scheme;
}

Shown chooseApp(Gtk::Window* parent, const AppChoice& request, std::function<void(Glib::RefPtr<Gio::AppInfo>)> chosen) {
    // GTK's chooser reads GIO's index on this thread, which would wait for
    // ever on a desktop entry that is a named pipe.
    if (!AppInfo::indexIsReadable()) {
        return alert(parent,
                     {"The installed apps can\u2019t be listed",
                      "The desktop\u2019s list of apps isn\u2019t read while " +
                          AppInfo::indexRefusal().value_or("its entries are being looked over") + ".",
                      {}},
                     [chosen = std::move(chosen)] {
                         if (chosen) chosen({});
                     });
    }
    parent = parentFor(parent);
    auto held = makeHeld(parent);
    auto made = gtkOwned<Gtk::AppChooserDialog>(GTK_APP_CHOOSER_DIALOG(
        gtk_app_chooser_dialog_new_for_content_type(nullptr, GTK_DIALOG_MODAL, request.contentType.c_str())));
    Gtk::AppChooserDialog& dialog = *made;
    held->window = std::move(made);
    attach(dialog, parent);
    dialog.set_title(request.title.empty() ? AppIcon::appName : request.title);
    if (!request.heading.empty()) dialog.set_heading(request.heading);
    // Every app, not only those that say they handle the type: "Other…"
    // is asked when the suggested ones are not wanted.
    if (auto* widget = dynamic_cast<Gtk::AppChooserWidget*>(dialog.get_widget())) {
        widget->set_show_all(true);
        widget->set_show_default(true);
    }
    fitDefaultSize(dialog, parent);
    auto deliver = std::make_shared<decltype(chosen)>(std::move(chosen));
    Gtk::AppChooserDialog* chooser = &dialog;
    dialog.signal_response().connect([held, deliver, chooser](int response) {
        Glib::RefPtr<Gio::AppInfo> app;
        if (!held->answered && response == Gtk::ResponseType::OK) app = chooser->get_app_info();
        finish(held, [deliver, app] {
            if (*deliver) (*deliver)(app);
        });
    });
    dialog.present();
    return Shown(held);
}

std::optional<std::string> desktopFile(const Glib::RefPtr<Gio::AppInfo>& app) {
    if (!app || !G_IS_DESKTOP_APP_INFO(app->gobj())) return std::nullopt;
    const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(app->gobj()));
    if (!file) return std::nullopt;
    return std::string(file);
}

} // namespace vellquin::Dialogs
