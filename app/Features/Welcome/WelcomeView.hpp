#pragma once
// The introduction's one view, the content of its panel: a column 340 wide
// of a header (the title of what shows and three step marks), the body of
// the step, side list or finish that shows, and a footer with the buttons
// that move through the introduction. It keeps no state of its own: it
// follows the one Welcome through every showing, and acts only through
// Welcome's operations and the three callbacks the root gives it. The
// confetti burst lies over everything while the finish shows.
//
// Keys: Return presses "Continue" / "Done" wherever the focus is; Escape
// presses "Back", or "Close" on the finish; space presses the focused
// button.
//
// The steps: the icon step; the kinds step, whose rows add a shortcut to
// the showing bar's own library (never a preview's) and open the editor on
// it, apps and files through the `pickItems` port (its answer comes
// through a callback); the two side lists, each made from the catalogue
// once per showing; the keys step, whose first lesson is ticked while the
// held-modifier watch reports a tier (on Wayland, where nothing can tell
// which keys are held, a sentence says the number keys are not available);
// and the finish with its tally and the way into the Manager. Main thread
// only.

#include "Features/Editor/AddShortcutFlow.hpp"
#include "Core/EditorOpening.hpp"
#include "Features/Opening/DeepLinkCatalog.hpp"
#include "Features/Opening/TargetFactory.hpp"
#include "Features/Welcome/ConfettiView.hpp"
#include "Features/Welcome/Welcome.hpp"
#include "Features/Welcome/WelcomeContent.hpp"
#include "Library/ID.hpp"
#include "Library/Shortcut.hpp"
#include "Support/Executor.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/overlay.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class AppSettings;
class LibraryStore;

class WelcomeView : public Gtk::Overlay {
public:
    static constexpr int width = 340;

    // What can show in the body.
    enum class Page { here, kinds, keys, apps, screens, finish };

    WelcomeView(Welcome& welcome, AppSettings& settings, LibraryStore& store, Executor& executor);
    ~WelcomeView() override;
    WelcomeView(const WelcomeView&) = delete;
    WelcomeView& operator=(const WelcomeView&) = delete;

    // What the open panel is asked to choose.
    using Pick = AddShortcutFlow::Choice;

    // Opens the shortcut editor on a shortcut the introduction made.
    std::function<void(ID<Shortcut>, const EditorOpening&)> onEdit;
    // Runs the open panel; `done` gets the chosen items in the panel's
    // order, none when it was cancelled.
    using PickDone = AddShortcutFlow::Done;
    std::function<void(Pick, PickDone done)> pickItems;
    // Whether the held modifiers can be read here (not on Wayland); read
    // each time the keys step shows. Unset: they can.
    std::function<bool()> heldKeysReadable;
    // Ends the showing.
    std::function<void()> onClose;
    // Ends the showing and opens the Manager on the showing bar.
    std::function<void()> onManage;
    // The apps that links can be made into, asked afresh on each use.
    std::function<std::vector<DeepLinkCatalog::App>()> catalogue;
    // The name of the app the desktop opens folders with, asked as the
    // kinds step comes up.
    std::function<std::optional<std::string>()> folderApp;

    // The header's title for the current state.
    std::string title() const;
    // The page that shows.
    Page page() const;
    // The app of a bundle identifier in the catalogue, if it lists one.
    std::optional<DeepLinkCatalog::App> app(const std::string& bundleID) const;
    // The step marks, in step order: true where tinted.
    std::array<bool, 3> marks() const;
    // The finish's sentence for the showing bar.
    std::string tally() const;

    // Adds one shortcut at the end of the showing bar and opens the editor
    // on it with `opening`. While the showing bar is held after a damaged
    // file, this and pick() add nothing and hand over to the Manager
    // (onManage), which says what became of the bar.
    void make(Target target, std::string name, const EditorOpening& opening);
    // Lets the person choose apps, or files and folders, adds one shortcut
    // per chosen item and opens the editor on the last; nothing when none
    // was chosen.
    void pick(Pick choice);
    // The hand-over above; true when it happened.
    bool showsHeldBar();
    // A plain button showing a symbol, a title with a note under it and a
    // chevron; the whole row is its hit area.
    static Gtk::Button* kindRow(const WelcomeContent::Row& row, std::function<void()> action);
    static Gtk::Box* kindLabel(const WelcomeContent::Row& row);
    // One lesson row of the keys step: a mark, then the key caps over the
    // text. `marker` gets the two marks (ticked, not ticked) to switch.
    static Gtk::Box* lesson(bool done, const std::vector<std::string>& caps, const std::string& text,
                            std::pair<Gtk::Widget*, Gtk::Widget*>* marker = nullptr);

    // A row of a list that shows, as drawn.
    struct ShownRow {
        WelcomeContent::Row row;
        bool dividerAbove = false;
        Gtk::Button* button = nullptr;
    };
    // The rows of the kinds step or of a side list as last made.
    const std::vector<ShownRow>& rows(Page page) const;
    // The side list scrolls (in a list 240 high).
    bool scrolls(Page page) const;
    // The lessons of the keys step as last made: true where ticked.
    std::vector<bool> lessonMarks() const;

    // The container of a page's body.
    Gtk::Box& body(Page page);
    // The footer's buttons by identity ("skip", "back", "on", "again",
    // "close"); hidden ones are not in the footer.
    Gtk::Button& button(const std::string& identity);
    ConfettiView& confetti() { return confetti_; }

    // The keys, as the panel hands them over.
    bool pressReturn();
    bool pressEscape();

    Welcome& welcome() { return welcome_; }
    AppSettings& settings() { return settings_; }
    LibraryStore& store() { return store_; }

private:
    // What a step body or side list holds, rebuilt where it changes.
    struct Content {
        std::unique_ptr<Gtk::Box> box;
        std::vector<ShownRow> rows;
        bool scrolls = false;
        std::vector<std::pair<Gtk::Widget*, Gtk::Widget*>> markers;
    };

    void follow();
    // Moves the focus where the step that arrived is read.
    void sayStep(Page shown);
    void drawMarks(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
    void buildHere();
    void buildKinds();
    void buildFinish();
    void showApps();
    void showScreens(const std::string& bundleID);
    void showKeys();
    void tickLessons();
    void chose(WelcomeContent::Kind kind);
    // Puts `content` in the page's body in place of what stood there; the
    // old content lives on until the next idle turn, since a click on one
    // of its rows may be what replaced it.
    void place(Page page, Content content);
    // A list of rows with dividers between them, in the list's frame.
    static Gtk::Widget* list(Content& content, std::vector<std::pair<WelcomeContent::Row, std::function<void()>>> rows,
                             bool scrolls);

    Welcome& welcome_;
    AppSettings& settings_;
    LibraryStore& store_;
    Gtk::Box column_;
    Gtk::Box header_;
    Gtk::Label title_;
    Gtk::DrawingArea marks_;
    // The steps' bodies, the current one shown. Not a stack: GTK 4.8 reads
    // a stack's page as a panel of its name as the keyboard enters it
    // ("What can go in it panel."), and unnamed by its type's name.
    Gtk::Box pages_;
    std::array<Gtk::Box, 6> bodies_;
    Gtk::Box footer_;
    Gtk::Button skip_;
    Gtk::Box spacer_;
    Gtk::Button back_;
    Gtk::Button on_;
    Gtk::Button again_;
    Gtk::Button close_;
    ConfettiView confetti_;
    Gtk::Button manage_;
    Gtk::Label tally_;
    Gtk::Widget* groupNote_ = nullptr;
    // The folder app the kinds step was made naming.
    std::optional<std::string> folderApp_;
    std::array<Content, 6> contents_;
    // Replaced contents, let go on a later turn.
    std::vector<std::unique_ptr<Gtk::Box>> retired_;
    // The app of the screens aside as last looked up.
    std::optional<std::string> screensFor_;
    std::optional<DeepLinkCatalog::App> screensApp_;
    std::optional<Page> shownPage_;
    bool wasFinished_ = false;
    std::vector<sigc::connection> connections_;
    Executor& executor_;
    // What the open panel's answer and the deferred clean-up ask after.
    Lifetime alive_;
};

} // namespace vellquin
