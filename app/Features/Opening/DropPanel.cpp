#include "Features/Opening/DropPanel.hpp"

#include "UI/KeyboardFocus.hpp"

#include "Platform/Log.hpp"

namespace vellquin {

DropPanel::DropPanel(DropInbox& inbox, LibraryStore& store, Executor& executor)
    : inbox_(inbox), store_(store), executor_(executor),
      view_(Gtk::make_managed<DropInboxView>(inbox, store)), window_(executor, [this] { return makeWindow(); }) {
    window_->set_child(*view_);

    view_->onAdd = [this, life = life_.token()] {
        if (life) add();
    };
    view_->onCancel = [this, life = life_.token()] {
        if (life) cancel();
    };
    view_->onDrop = [this, life = life_.token()](const std::vector<std::string>& urls) {
        return life && onDrop && onDrop(urls);
    };
    view_->redrawn().connect([this, life = life_.token()] {
        if (!life) return;
        takeDefault();
        // A face drawn again under the keyboard (a row left out, another
        // drop) is said where the keyboard lands.
        if (isShown()) land();
    });
    takeDefault();
}

std::unique_ptr<Gtk::Window> DropPanel::makeWindow() {
    auto made = std::make_unique<Gtk::Window>();
    Gtk::Window& window = *made;
    window.set_decorated(false);
    window.set_resizable(false);
    window.set_hide_on_close(true);
    // Transient: a click elsewhere (the panel losing the focus) closes it.
    window.property_is_active().signal_changed().connect([this, life = life_.token(), &window] {
        if (!life || !window_.isCurrent(window)) return;
        if (window.is_active()) {
            // Once the window manager has given it the keyboard.
            if (!wasActive_) land();
            wasActive_ = true;
        } else if (wasActive_) {
            close();
        }
    });
    window.signal_close_request().connect(
        [this, life = life_.token(), &window] {
            if (life && window_.isCurrent(window)) close();
            return true;
        },
        false);
    return made;
}

// Return presses Add while the panel asks. The window is titled by the
// face's heading, which a screen reader says as it shows.
void DropPanel::takeDefault() {
    const std::string& heading = view_->heading();
    window_->set_title(heading.empty() ? "Vellquin" : heading);
    if (Gtk::Button* add = view_->addButton()) {
        window_->set_default_widget(*add);
    } else {
        window_->unset_default_widget();
    }
}

DropPanel::~DropPanel() {
    life_.end();
    closing_.cancel();
    // GTK 4.8 keeps a window's default widget when the widget leaves it.
    window_->unset_default_widget();
    window_->unset_child();
}

bool DropPanel::isShown() const { return window_->get_visible(); }

void DropPanel::show() {
    if (isShown()) return;
    // A window made for this showing (UI/RenewedWindow), Add its default.
    window_.showing();
    takeDefault();
    window_->present();
    place();
}

// The keyboard to Add, which says the question and what it holds: GTK
// gave it to the first row's button, and nothing of the rest was heard.
void DropPanel::land() {
    if (Gtk::Button* add = view_->addButton()) KeyboardFocus::land(*add);
}

std::optional<X11Placement::Point> DropPanel::target() {
    if (std::optional<X11Placement::Point> at = anchor ? anchor() : std::nullopt) return at;
    // Centred: a point in the upper half puts the window just below it.
    std::optional<X11Placement::Rect> area = X11Placement::workArea();
    if (!area) return std::nullopt;
    return X11Placement::Point{area->x + area->width / 2, area->y + (area->height - window_->get_height()) / 2};
}

void DropPanel::place() {
    if (!X11Placement::isAvailable()) return;
    std::optional<X11Placement::Point> at = target();
    if (at && X11Placement::place(*window_, *at)) return;
    // Not laid out yet: once its size is known.
    if (auto surface = window_->get_surface()) {
        auto connection = std::make_shared<sigc::connection>();
        *connection = surface->signal_layout().connect([this, connection](int, int) {
            connection->disconnect();
            if (std::optional<X11Placement::Point> point = target()) X11Placement::place(*window_, *point);
        });
    }
}

void DropPanel::putAway() {
    if (inbox_.isAsking()) return;
    close();
}

void DropPanel::close() {
    if (!isShown()) return;
    wasActive_ = false;
    window_->hide();
}

void DropPanel::add() {
    const int count = inbox_.add(store_);
    if (count == 0 && inbox_.isAsking()) {
        Log::app().notice("not adding a drop to a bar whose file could not be read");
        return;
    }
    Log::app().notice("added " + std::to_string(count) + " from a drop");
    // A question that arrived meanwhile keeps the panel open: closing would
    // hide it from the person who is about to answer it.
    closing_ = executor_.postAfter(life_, seconds(closeDelayAfterAdd), [this] {
        if (!inbox_.isAsking()) close();
    });
}

void DropPanel::cancel() {
    inbox_.cancel();
    close();
}

} // namespace vellquin
