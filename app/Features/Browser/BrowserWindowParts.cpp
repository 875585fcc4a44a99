#include "Features/Browser/BrowserWindowParts.hpp"

#include "Library/SurfaceLimits.hpp"
#include "UI/AccessibleNames.hpp"

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <cmath>

namespace vellquin {

// The content with a drawing area over it that draws nothing and takes
// no input: its resize signal tells the content's size on every change.
class BrowserWindowParts::SizedBox : public Gtk::Overlay {
public:
    std::function<void(int, int)> onAllocate;

    SizedBox() {
        AccessibleNames::layout(*this);
        ruler_.set_can_target(false);
        ruler_.set_can_focus(false);
        AccessibleNames::decorative(ruler_);
        ruler_.signal_resize().connect([this](int width, int height) {
            if (onAllocate) onAllocate(width, height);
        });
        add_overlay(ruler_);
    }

private:
    Gtk::DrawingArea ruler_;
};

BrowserWindowParts::BrowserWindowParts(std::unique_ptr<BrowserPageViewController> view, bool showsSubtitle,
                                       std::optional<Frame>& overhead, Executor& executor)
    : window(std::make_unique<Gtk::Window>()), content(std::move(view)), box_(std::make_unique<SizedBox>()),
      overhead_(overhead), executor_(executor) {
    header_ = Gtk::make_managed<Gtk::HeaderBar>();
    auto* titles = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    titles->set_valign(Gtk::Align::CENTER);
    title_ = Gtk::make_managed<Gtk::Label>();
    subtitle_ = Gtk::make_managed<Gtk::Label>();
    for (Gtk::Label* label : {title_, subtitle_}) {
        label->set_use_markup(false);
        label->set_use_underline(false);
        label->set_single_line_mode(true);
        label->set_ellipsize(Pango::EllipsizeMode::END);
        label->set_width_chars(5);
        titles->append(*label);
    }
    title_->add_css_class("title");
    subtitle_->add_css_class("subtitle");
    // Shown or not for good, so the header keeps one height.
    subtitle_->set_visible(showsSubtitle);
    setSubtitle({});
    header_->set_title_widget(*titles);
    window->set_titlebar(*header_);
    window->set_hide_on_close(true);

    box_->set_size_request(static_cast<int>(SurfaceLimits::windowMinimum.width),
                           static_cast<int>(SurfaceLimits::windowMinimum.height));
    box_->set_child(*content);
    box_->onAllocate = [this](int width, int height) { allocated(width, height); };
    window->set_child(*box_);
}

BrowserWindowParts::~BrowserWindowParts() {
    life_.end();
    box_->onAllocate = nullptr;
    window->unset_child();
    box_->unset_child();
    window->hide();
}

void BrowserWindowParts::setTitle(const std::string& text) {
    title_->set_text(text);
    window->set_title(text);
}

void BrowserWindowParts::setSubtitle(const std::string& text) {
    subtitle_->set_text(text);
    // Empty, a screen reader read it by its type.
    if (text.empty()) {
        AccessibleNames::decorative(*subtitle_);
    } else {
        AccessibleNames::readAgain(*subtitle_);
    }
}

int BrowserWindowParts::headerHeight() const {
    int minimum = 0;
    int natural = 0;
    int ignored = 0;
    header_->measure(Gtk::Orientation::VERTICAL, -1, minimum, natural, ignored, ignored);
    return natural;
}

BrowserWindowParts::Frame BrowserWindowParts::frameSize(ContentSize size) const {
    const Frame around = overhead_.value_or(Frame{0, headerHeight()});
    return {static_cast<int>(std::lround(size.width)) + around.width,
            static_cast<int>(std::lround(size.height)) + around.height};
}

void BrowserWindowParts::setContentSize(ContentSize size) {
    wanted_ = size;
    const Frame frame = frameSize(size);
    window->set_default_size(frame.width, frame.height);
}

void BrowserWindowParts::allocated(int width, int height) {
    if (!laidOut_ && wanted_) {
        // The first layout tells what the window adds around its content
        // (the header bar, the theme's border); a size given with another
        // guess is given again, and this layout is not a resize.
        laidOut_ = true;
        int frameWidth = 0;
        int frameHeight = 0;
        window->get_default_size(frameWidth, frameHeight);
        overhead_ = Frame{frameWidth - width, frameHeight - height};
        const ContentSize wanted = *wanted_;
        if (wanted != ContentSize{static_cast<double>(width), static_cast<double>(height)}) {
            // Not inside this layout, which would drop the new size.
            correction_ = executor_.post(life_, [this, wanted] { setContentSize(wanted); });
            return;
        }
    }
    if (onAllocate) onAllocate(ContentSize{static_cast<double>(width), static_cast<double>(height)});
}

} // namespace vellquin
