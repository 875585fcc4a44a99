#include "Features/Welcome/WelcomeWindowController.hpp"

#include "Features/Welcome/WelcomePlacement.hpp"

#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollermotion.h>

#include <algorithm>

namespace vellquin {

WelcomeWindowController::WelcomeWindowController(Executor& executor) : executor_(executor) {}

WelcomeWindowController::~WelcomeWindowController() { resized_.disconnect(); }

bool WelcomeWindowController::isShown() const { return panel_ && panel_->get_visible(); }

void WelcomeWindowController::build(const Content& content) {
    panel_ = std::make_unique<Gtk::Window>();
    panel_->set_title("Vellquin");
    panel_->set_decorated(false);
    // Not resizable: the window takes its content's natural size, also as
    // the content changes.
    panel_->set_resizable(false);
    panel_->set_hide_on_close(true);
    panel_->add_css_class("welcome-panel");
    if (Gtk::Widget* widget = content ? content() : nullptr) {
        widget->add_css_class("welcome-frame");
        panel_->set_child(*widget);
    }
    auto keys = Gtk::EventControllerKey::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_key_pressed().connect(
        [this](guint keyval, guint, Gdk::ModifierType) { return onKey && onKey(keyval); }, false);
    panel_->add_controller(keys);
    auto motion = Gtk::EventControllerMotion::create();
    motion->signal_leave().connect([this] {
        if (onPointerLeft) onPointerLeft();
    });
    panel_->add_controller(motion);
}

void WelcomeWindowController::show(std::optional<X11Placement::Point> icon, const Content& content) {
    icon_ = icon;
    if (!panel_) build(content);
    panel_->present();
    // Each change of size while shown places it again (a surface made
    // afresh is watched afresh).
    Glib::RefPtr<Gdk::Surface> surface = panel_->get_surface();
    if (surface && surface != watched_) {
        resized_.disconnect();
        watched_ = surface;
        resized_ = surface->signal_layout().connect([this](int width, int height) {
            if (!isShown()) return;
            place();
            // The layout after a change of content can settle on a height
            // between the old content's and the new one's (wrapped texts);
            // one more pass reaches the content's own. Once until it
            // settles, so a surface that cannot take it is not asked again
            // and again.
            int minimum = 0;
            int natural = 0;
            int ignored = 0;
            panel_->measure(Gtk::Orientation::VERTICAL, width, minimum, natural, ignored, ignored);
            if (natural == height) {
                reaskedAt_ = -1;
            } else if (height != reaskedAt_) {
                reaskedAt_ = height;
                panel_->queue_resize();
            }
        });
    }
    place();
    // Once more after this turn, when the window manager has mapped it.
    executor_.post(life_, [this] {
        if (isShown()) place();
    });
}

void WelcomeWindowController::close() {
    if (panel_) panel_->set_visible(false);
}

void WelcomeWindowController::place() {
    if (!panel_ || !X11Placement::isAvailable()) return;
    Glib::RefPtr<Gdk::Surface> surface = panel_->get_surface();
    std::optional<X11Placement::Rect> area = X11Placement::workArea();
    if (!surface || !area || surface->get_width() <= 0) return;
    // No host has told where the icon is yet: by the tray's own window,
    // else by the panel's tray end.
    std::optional<X11Placement::Point> point = icon_;
    if (!point) {
        if (std::optional<X11Placement::Rect> tray = X11Panels::trayArea()) {
            point = WelcomePlacement::byTray(*tray, *area);
        } else {
            point = WelcomePlacement::trayPoint(X11Panels::current());
        }
    }
    // Placed for the size the panel is taking, not the surface's yet: a
    // new surface is 1 by 1 until GTK's resize lands, and placed for that it
    // stood at the screen's edge, mostly off it, until its layout moved it.
    int minimum = 0;
    int ignored = 0;
    int width = 0;
    int height = 0;
    panel_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, width, ignored, ignored);
    width = std::max(width, surface->get_width());
    panel_->measure(Gtk::Orientation::VERTICAL, width, minimum, height, ignored, ignored);
    height = std::max(height, surface->get_height());
    X11Placement::Point origin = WelcomePlacement::origin(point, width, height, *area);
    if (std::optional<Cleared> cleared = keepClearOf ? keepClearOf() : std::nullopt) {
        std::optional<X11Placement::Point> spot = WelcomePlacement::clearSpot(origin, width, height, cleared->frame, *area);
        if (!spot && cleared->placedByPerson) {
            // Where the person put it, it stays: the panel covers as
            // little of it as it can.
            spot = WelcomePlacement::leastCovering(origin, width, height, cleared->frame, *area);
        }
        if (!spot) {
            // No room anywhere clear of the window the app placed: it
            // makes room beside the panel, where it stands under the icon.
            const std::optional<X11Placement::Rect> room = WelcomePlacement::windowBeside(
                origin, width, height, cleared->frame, cleared->minimumWidth, *area);
            if (room && moveCleared && moveCleared(*room)) spot = origin;
        }
        origin = spot ? *spot : WelcomePlacement::clearOf(origin, width, height, cleared->frame, *area);
    }
    if (X11Placement::moveAbove(*panel_, origin)) placedAt_ = origin;
}

} // namespace vellquin
