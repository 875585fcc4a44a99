#pragma once
// The find row below the chrome's toolbar: a magnifier, the search field
// bound to the page's find text, "Not found" after a search that missed,
// and previous, next and done. Every edit searches forwards at once;
// Return finds the next match and Escape ends finding. Each find request
// of the page puts the focus into the field without selecting its text.
// The text and the missed flag live in the page. Main thread only.

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <sigc++/connection.h>

#include <memory>
#include <vector>

namespace vellquin {

class BrowserPage;

class BrowserFindRow : public Gtk::Box {
public:
    BrowserFindRow();
    ~BrowserFindRow() override;

    // Follows the page; nothing with null.
    void show(const std::shared_ptr<BrowserPage>& page);

    Gtk::Entry& field() { return field_; }
    Gtk::Label& notFound() { return notFound_; }
    Gtk::Button& previousButton() { return previous_; }
    Gtk::Button& nextButton() { return next_; }
    Gtk::Button& doneButton() { return done_; }

private:
    void edited();
    void updateText();
    void updateMissed();
    void focusRequested();
    void drop();

    explicit BrowserFindRow(const Glib::RefPtr<Gtk::Builder>& layout);

    std::weak_ptr<BrowserPage> page_;
    std::vector<sigc::connection> pageConnections_;
    // From the declared layout (data/ui/browser-find-row.ui).
    Gtk::Entry& field_;
    Gtk::Label& notFound_;
    Gtk::Button& previous_;
    Gtk::Button& next_;
    Gtk::Button& done_;
    sigc::connection edits_;
};

} // namespace vellquin
