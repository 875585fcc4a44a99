#pragma once
// The shortcut editor's form over one ShortcutDraft. Every control is a
// two-way binding to the draft: a control writes the draft, and any change
// of the draft (from whichever row) redraws the whole form from it through
// refresh(), which only touches what differs, so typing keeps its cursor.
// The form keeps no copy of the shortcut and saves nothing: the host decides
// with the draft's canFinish() and finished().
//
// Sections, in order, each left out when it does not apply: main (address
// rows for a link, name, icon), menu bar, the kind's section, the browsing
// rows, remove. Parts made elsewhere are placed through `Parts`: the link
// section (by default its footnote alone), the open-with picker, the
// browsing rows and the icon picker (by default IconPickerView).
//
// Jobs: the page-title job (PageTitleJob) for addresses the person typed or
// pasted here, and the copied text (CopiedText) for the paste row. Main
// thread only.

#include "Features/Editor/ColourSwatches.hpp"
#include "Features/Editor/CopiedText.hpp"
#include "Features/Editor/PageTitleJob.hpp"
#include "Features/Editor/ShortcutDraft.hpp"
#include "Features/Editor/ShortcutEditorRows.hpp"
#include "Features/Icons/IconRenderer.hpp"
#include "Features/Opening/AppLinkResolver.hpp"
#include "Library/BrowsingDefaults.hpp"
#include "Library/Session.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/popover.h>
#include <gtkmm/scale.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class Footnote;

class ShortcutEditorView : public Gtk::Box {
public:
    // What the host gives the form.
    struct Inputs {
        std::vector<Session> sessions;
        // Present: the form ends with a remove button calling it.
        std::function<void()> onRemove;
        bool showsPlacement = true;
        // Makes a new browsing account and hands it to the completion,
        // which lists it by name at once.
        std::function<void(std::function<void(const Session&)>)> onNewSession;
    };
    // The shared objects the form uses.
    struct Environment {
        IconRenderer& icons;
        AppLinkResolver& resolver;
        Executor& executor;
        std::function<BrowsingDefaults()> browsing;
        PageTitleJob::Fetch fetchTitle;
        // Absent: the display's clipboard.
        Glib::RefPtr<Gdk::Clipboard> clipboard;
    };
    // Parts of the form that other rooms make; a part left unset takes the
    // form's own stand-in (or nothing).
    struct Parts {
        std::function<Gtk::Widget*(ShortcutEditorView&)> linkSection;
        std::function<Gtk::Widget*(ShortcutEditorView&)> openWithPicker;
        std::function<Gtk::Widget*(ShortcutEditorView&)> browsingRows;
        std::function<Gtk::Widget*(ShortcutEditorView&)> iconPicker;
    };

    ShortcutEditorView(ShortcutDraft& draft, Environment environment, Inputs inputs, Parts parts = {});
    ~ShortcutEditorView() override;

    ShortcutDraft& draft() { return draft_; }
    const Inputs& inputs() const { return inputs_; }
    // An account made while the form is open joins its choices.
    void addSession(const Session& session);
    BrowsingDefaults browsing() const;
    OpenMode resolvedMode() const;

    // Draws every row again from the draft.
    void refresh();

    // For tests and the parts: the form's controls.
    Gtk::Entry& addressField() { return address_; }
    Gtk::Entry* blankField(const std::string& name);
    Gtk::Entry& nameField() { return name_; }
    Gtk::Button& clearButton() { return clear_; }
    Gtk::Button& iconButton() { return iconButton_; }
    Gtk::Popover& iconPopover() { return iconPopover_; }
    Gtk::Button* pasteButton() { return pasteRow_.get_visible() ? &pasteButton_ : nullptr; }
    Gtk::ToggleButton& lineSegment() { return line_; }
    Gtk::ToggleButton& headingSegment() { return heading_; }
    Gtk::Entry& headingField() { return headingField_; }
    Gtk::Scale& opacitySlider() { return opacity_; }
    ColourSwatches* colours() { return colours_; }
    // The texts the form shows now, in reading order, visible widgets only.
    std::vector<std::string> shownTexts() const;
    const std::vector<ShortcutEditorRows::Section>& sections() const { return shownSections_; }
    bool headingChosen() const { return headingChosen_; }
    bool pickingIcon() const { return iconPopover_.get_visible(); }
    // The page-title job's key: the address a title is asked for.
    const std::optional<URL>& titleKey() const { return titleJob_.key(); }

private:
    Gtk::Box& section(ShortcutEditorRows::Section which);
    Gtk::Box& labelledRow(Gtk::Box& into, const std::string& label, Gtk::Widget& value);
    void buildMain();
    void buildAddressRows(Gtk::Box& into);
    void buildMenuBar();
    void buildKind();
    void buildDivider();
    void buildRemove();
    void rebuildBlanks();
    void rebuildCopySteps(const std::vector<std::string>& steps);
    void refreshIcon();
    void refreshAddress();
    void refreshDivider();
    void followTitle();
    // Marks an address change as the person's and writes it.
    void edited(const std::function<void()>& write);
    std::optional<URL> copiedURL() const;

    ShortcutDraft& draft_;
    Environment environment_;
    Inputs inputs_;
    Parts parts_;
    PageTitleJob titleJob_;
    std::unique_ptr<CopiedText> copied_;
    bool updating_ = false;
    bool headingChosen_ = false;
    bool personEdited_ = false;
    std::vector<ShortcutEditorRows::Section> shownSections_;
    std::vector<std::pair<ShortcutEditorRows::Section, Gtk::Box*>> sectionBoxes_;

    // Main section.
    Gtk::Box addressRows_{Gtk::Orientation::VERTICAL, 6};
    Gtk::Label addressLabel_;
    Gtk::Entry address_;
    Gtk::Box blanks_{Gtk::Orientation::VERTICAL, 6};
    std::optional<DeepLinkTemplate> blanksFor_;
    bool blanksBuilt_ = false;
    std::vector<std::pair<std::string, Gtk::Entry*>> blankFields_;
    Gtk::Box* savedAsRow_ = nullptr;
    Gtk::Label savedAs_;
    Gtk::Box notKeptRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label notKept_;
    Gtk::Box pasteRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label pasteLabel_;
    Gtk::Button pasteButton_;
    Gtk::Box pendingRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label pendingLabel_;
    Gtk::Button pendingButton_;
    Gtk::Box appLinkRow_{Gtk::Orientation::HORIZONTAL, 6};
    Gtk::Label appLinkLabel_;
    Gtk::Switch appLink_;
    Gtk::Box howToCopy_{Gtk::Orientation::VERTICAL, 5};
    std::optional<std::vector<std::string>> stepsShown_;
    Gtk::Entry name_;
    Gtk::Button clear_;
    Gtk::Button iconButton_;
    Gtk::Box iconPreview_{Gtk::Orientation::HORIZONTAL, 0};
    std::optional<Shortcut> previewFor_;
    Gtk::Popover iconPopover_;

    // Menu bar.
    Gtk::Switch inMenuBar_;

    // Kind section.
    Footnote* linkFootnote_ = nullptr;
    Gtk::ToggleButton line_;
    Gtk::ToggleButton heading_;
    Gtk::Box* headingRow_ = nullptr;
    Gtk::Entry headingField_;
    Footnote* styleFootnote_ = nullptr;
    ColourSwatches* colours_ = nullptr;
    Gtk::Scale opacity_;
    Gtk::Label opacityText_;
    Footnote* colourFootnote_ = nullptr;
    Gtk::Widget* browsingRows_ = nullptr;

    // What late answers (panels, the resolver) look at before they act.
    Lifetime alive_;
    sigc::connection draftChanged_;
    sigc::connection copiedChanged_;
};

} // namespace vellquin
