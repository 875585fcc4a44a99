// The labelled row of the app's forms and the footnote under a section, on
// a real display: texts shown verbatim, a description that wraps rather
// than being cut, and any control on the trailing side.
#include "UI/Footnote.hpp"
#include "UI/SettingRow.hpp"
#include "Library/NewWindowLinks.hpp"

#include "app/Platform/PlatformTestSupport.hpp"
#include "app/UI/AccessibleTree.hpp"
#include "app/UI/KeyInput.hpp"

#include <gtkmm/box.h>
#include <gtkmm/builder.h>
#include <gtkmm/button.h>
#include <gtkmm/dropdown.h>
#include <gtkmm/entry.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/stringlist.h>
#include <gtkmm/switch.h>
#include <gtkmm/togglebutton.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// GoogleTest runs SetUp before each TEST_F body and skips the body when it fails fatally, so no
// test below builds a widget before GTK has a display.
class SettingRowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run"; }
};

// Asks the widget for its height when given this width, with no window needed. GTK reports a
// minimum and a natural height plus two baselines; the natural one is returned, the height at
// which nothing has to be squeezed.
int heightAt(Gtk::Widget& widget, int width) {
    int minimum = 0, natural = 0, minimumBaseline = 0, naturalBaseline = 0;
    widget.measure(Gtk::Orientation::VERTICAL, width, minimum, natural, minimumBaseline, naturalBaseline);
    return natural;
}

// get_label gives back the string as it was set, get_text what is left after markup and mnemonics
// are parsed. With markup on, "<b>playing</b>" would still be the label but the text would be
// "playing", so both must equal the input, and both parsers must be off.
void expectPlain(Gtk::Label& label, const Glib::ustring& text) {
    EXPECT_EQ(label.get_text(), text);
    EXPECT_EQ(label.get_label(), text);
    EXPECT_FALSE(label.get_use_markup());
    EXPECT_FALSE(label.get_use_underline());
}

} // namespace

TEST_F(SettingRowTest, TitleAndDescriptionAreShownVerbatim) {
    // Holds what either parser would change: tags, a bare ampersand, which is not even valid
    // markup, and underscores that would turn into a mnemonic.
    const Glib::ustring title = "Keep <b>playing</b> & _go_";
    // The "&amp;" must stay five characters; parsed as markup it would shrink to one. The
    // underscores in the last word must survive too.
    const Glib::ustring description = "Sound goes on when the panel closes: &amp; <i>not</i> a key_to_translate.";
    SettingRow row(title, description, *Gtk::make_managed<Gtk::Switch>());
    expectPlain(row.titleLabel(), title);
    expectPlain(row.descriptionLabel(), description);

    Footnote footnote("Links open in <u>your</u> browser & nowhere else.");
    expectPlain(footnote, "Links open in <u>your</u> browser & nowhere else.");
    EXPECT_TRUE(footnote.has_css_class("dim-label"));
    EXPECT_TRUE(footnote.get_wrap());
}

TEST_F(SettingRowTest, ALongDescriptionWrapsOntoMoreLinesAndIsNeverCut) {
    const Glib::ustring shortText = "One line.";
    Glib::ustring longText;
    // Twelve times 53 characters makes 636, far more than fits on one line at the widths measured
    // below.
    for (int i = 0; i < 12; ++i) longText += "A sentence about what this setting does to the page. ";
    SettingRow shortRow("Zoom", shortText, *Gtk::make_managed<Gtk::Switch>());
    SettingRow longRow("Zoom", longText, *Gtk::make_managed<Gtk::Switch>());

    Gtk::Label& description = longRow.descriptionLabel();
    EXPECT_TRUE(description.get_wrap());
    EXPECT_EQ(description.get_ellipsize(), Pango::EllipsizeMode::NONE);
    // -1 is GTK's value for no limit on the number of lines. Together with wrapping and no
    // ellipsis, the label has no setting left that would cut its text.
    EXPECT_EQ(description.get_lines(), -1);
    EXPECT_TRUE(description.has_css_class("dim-label"));
    EXPECT_EQ(longRow.titleLabel().get_ellipsize(), Pango::EllipsizeMode::NONE);

    // Both heights are of whole rows at the same width, title included, so the factor of three can
    // only come from the long description taking many more lines than the short one.
    EXPECT_GT(heightAt(longRow, 360), heightAt(shortRow, 360) * 3);
    // Narrower, it wraps onto more lines still.
    EXPECT_GT(heightAt(longRow, 240), heightAt(longRow, 360));
}

TEST_F(SettingRowTest, AnyControlSitsOnTheTrailingSide) {
    auto* toggle = Gtk::make_managed<Gtk::Switch>();
    auto* picker = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Default (In a panel)", "In a window"}));
    auto* field = Gtk::make_managed<Gtk::Entry>();
    auto* group = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    group->append(*Gtk::make_managed<Gtk::Entry>());
    group->append(*Gtk::make_managed<Gtk::Button>("Reset"));

    // The list's type is spelled out because the four pointers have different types and would not
    // deduce to one. The box with an entry and a button counts as a single control. Each row lives
    // for one turn of the loop, so its control is looked at only inside it.
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{toggle, picker, field, group}) {
        SettingRow row("Title", "What it does.", *control);
        EXPECT_EQ(&row.control(), control);
        EXPECT_EQ(control->get_parent(), &row);
        // The label side first, the control last and at the end.
        EXPECT_EQ(row.get_last_child(), control);
        // The control keeps to the end of its space, while the expanding label side, checked
        // below, takes all the spare width and pushes it there.
        EXPECT_EQ(control->get_halign(), Gtk::Align::END);
        EXPECT_EQ(row.titleLabel().get_text(), "Title");
        EXPECT_EQ(row.descriptionLabel().get_text(), "What it does.");
        EXPECT_TRUE(row.get_first_child()->get_hexpand());
    }
}

namespace {

// The label a screen reader reads, or what is wrong with it.
std::string spokenLabel(Gtk::Widget& widget, const std::string& expected) {
    // Looked at first, so that a widget with no label of its own gives "(none)", which differs
    // from one whose label is merely another text.
    if (!gtk_test_accessible_has_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL)) return "(none)";
    // GTK's check returns null when the label matches and otherwise a new string with the value it
    // found. Handing that string back makes a failed comparison print what the widget really says.
    char* wrong = gtk_test_accessible_check_property(GTK_ACCESSIBLE(widget.gobj()), GTK_ACCESSIBLE_PROPERTY_LABEL,
                                                     expected.c_str());
    std::string said = wrong ? wrong : expected;
    // Freed only after the copy into said; g_free takes null, so the matching case needs no
    // branch.
    g_free(wrong);
    return said;
}

} // namespace

TEST_F(SettingRowTest, TheRowNamesItsControlAfterItsTitleAndAPickerWithItsChoice) {
    // A field or a switch is labelled by the title.
    for (Gtk::Widget* control : std::initializer_list<Gtk::Widget*>{Gtk::make_managed<Gtk::Switch>(),
                                                                    Gtk::make_managed<Gtk::Entry>()}) {
        // The empty description leaves the title as the only text that could name the control.
        SettingRow row("Always on top", "", *control);
        EXPECT_TRUE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(control->gobj()),
                                                     GTK_ACCESSIBLE_RELATION_LABELLED_BY));
        // The name comes through the relation alone. If the row also set a label on the control,
        // this call would return that label, not "(none)".
        EXPECT_EQ(spokenLabel(*control, ""), "(none)");
    }

    // A drop-down says its title and its choice, and follows the choice.
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Default", "Private"}));
    SettingRow sessions("Session", "", *dropDown);
    EXPECT_EQ(spokenLabel(*dropDown, "Session: Default"), "Session: Default");
    // No main loop turn comes between this and the next check, so the row has to rename the
    // drop-down while the selection change is being notified.
    dropDown->set_selected(1);
    EXPECT_EQ(spokenLabel(*dropDown, "Session: Private"), "Session: Private");

    // So does a menu button, and the button inside it that takes the focus.
    auto* menu = Gtk::make_managed<Gtk::MenuButton>();
    // Set before the row exists, so the first check covers the name built at construction; the
    // label set after it covers following a change.
    menu->set_label("In a panel");
    SettingRow opens("Opens in", "", *menu);
    EXPECT_EQ(spokenLabel(*menu, "Opens in: In a panel"), "Opens in: In a panel");
    menu->set_label("In a window");
    EXPECT_EQ(spokenLabel(*menu, "Opens in: In a window"), "Opens in: In a window");
    // The menu button's first child is the button that takes the focus. It must carry the same
    // full name, since that is where a screen reader lands.
    Gtk::Widget* inner = menu->get_first_child();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(spokenLabel(*inner, "Opens in: In a window"), "Opens in: In a window");

    // A button that says what it does keeps its own name.
    Gtk::Button choose("Choose…");
    // The button's own words win over the row's title: it reads "Choose…", not "Download folder".
    // It is declared before the row, so it outlives it.
    SettingRow folder("Download folder", "", choose);
    EXPECT_EQ(spokenLabel(choose, "Choose…"), "Choose…");
}

TEST_F(SettingRowTest, APickersShownChoiceIsReadAsItsNameNeverAsAPartOfItsOwn) {
    Gtk::Window window;
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Default", "Private"}));
    SettingRow sessions("Session", "", *dropDown);
    window.set_child(sessions);
    window.present();
    // The names are read from a window that has been drawn, with the drop-down's inner widgets in
    // place.
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
    EXPECT_EQ(typeNamedParts(window), std::vector<std::string>{});
    window.destroy();
}

TEST_F(SettingRowTest, APickerIsHeardAsOneControlThatSaysItsTitleAndChoice) {
    // A drop-down's and a menu button's focus goes to a button inside them:
    // that button is the picker a screen reader reads, the one around it
    // layout, so the picker is not heard twice.
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Default", "Private"}));
    auto* menu = Gtk::make_managed<Gtk::MenuButton>();
    menu->set_label("In a panel");
    // Each picker is paired with the name its inner button must have: the row's title, a colon and
    // the choice shown.
    const std::pair<Gtk::Widget*, const char*> pickers[] = {{dropDown, "Session: Default"},
                                                            {menu, "Opens in: In a panel"}};
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    SettingRow sessions("Session", "", *dropDown);
    SettingRow opens("Opens in", "", *menu);
    box.append(sessions);
    box.append(opens);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
    for (const auto& [picker, name] : pickers) {
        SCOPED_TRACE(name);
        GtkWidget* focused = nullptr;
        // Looks at direct children only and stops at the first that can take the focus, so the
        // list a drop-down also holds is not searched.
        for (GtkWidget* child = gtk_widget_get_first_child(picker->gobj()); child && !focused;
             child = gtk_widget_get_next_sibling(child)) {
            if (gtk_widget_get_focusable(child)) focused = child;
        }
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focused)), GTK_ACCESSIBLE_ROLE_COMBO_BOX);
        EXPECT_TRUE(labelIs(focused, name));
        // Searched for from the window by role and name, the inner button itself must come back,
        // not the picker around it.
        EXPECT_EQ(findByRole(GTK_WIDGET(window.gobj()), GTK_ACCESSIBLE_ROLE_COMBO_BOX, name), focused);
    }
    EXPECT_EQ(heardTwice(window), std::vector<std::string>{});
    // GTK's arrow is hidden, the picker's name says it all.
    EXPECT_EQ(typeNamedParts(window), std::vector<std::string>{});
    window.destroy();
}

TEST_F(SettingRowTest, APickerWorksFromTheKeyboardAndGivesTheKeyboardBack) {
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Default", "Private", "Work"}));
    Gtk::Window window;
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button before("Before");
    SettingRow sessions("Session", "", *dropDown);
    box.append(before);
    box.append(sessions);
    window.set_child(box);
    window.present();
    ASSERT_TRUE(nextFrame(GTK_WIDGET(window.gobj())));
    before.grab_focus();
    // True when the window's focus is on a combo box with this name. The null check comes first
    // because a window may have no focus, and the role and name checks need a widget.
    auto focusedPicker = [&](const char* name) {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.gobj()));
        return focus && gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(focus)) == GTK_ACCESSIBLE_ROLE_COMBO_BOX &&
               labelIs(focus, name);
    };
    auto open = [&] {
        GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(window.gobj()));
        return focus && !gtk_widget_is_ancestor(focus, gtk_widget_get_first_child(GTK_WIDGET(dropDown->gobj())));
    };
    // The focus starts on the button before the row, so a single Tab has to reach the picker, with
    // no extra stop on the way.
    ASSERT_TRUE(pressKeys(window, "Tab"));
    EXPECT_TRUE(focusedPicker("Session: Default"));
    // Space opens the list, the arrows move, Return chooses.
    ASSERT_TRUE(pressKeys(window, "space"));
    ASSERT_TRUE(iterateUntil([&] { return open(); }));
    // From "Default" at 0, two steps down reach "Work" at 2, and Return takes it.
    ASSERT_TRUE(pressKeys(window, "Down Down Return"));
    // Waits for the focus to come back under the new name, which needs turns of the main loop,
    // before the selected index is read.
    EXPECT_TRUE(iterateUntil([&] { return focusedPicker("Session: Work"); }));
    EXPECT_EQ(dropDown->get_selected(), 2u);
    // Escape closes it unchanged, the keyboard back on the picker.
    ASSERT_TRUE(pressKeys(window, "Return"));
    ASSERT_TRUE(iterateUntil([&] { return open(); }));
    // Up moves the highlight from "Work" to "Private", but Escape drops that move: the index stays
    // 2 and so does the name.
    ASSERT_TRUE(pressKeys(window, "Up Escape"));
    EXPECT_TRUE(iterateUntil([&] { return focusedPicker("Session: Work"); }));
    EXPECT_EQ(dropDown->get_selected(), 2u);
    window.destroy();
}

namespace {

// A row as a layout declares it: the label column, then the control.
constexpr const char* declaredRow = R"(<interface>
  <object class="GtkBox" id="row">
    <child>
      <object class="GtkBox">
        <child><object class="GtkLabel"><property name="label">Block ads</property></object></child>
        <child><object class="GtkLabel"><property name="label">In pages opened here.</property></object></child>
      </object>
    </child>
    <child><object class="GtkSwitch" id="switch"/></child>
  </object>
  <object class="GtkBox" id="picker_row">
    <child>
      <object class="GtkBox">
        <child><object class="GtkLabel"><property name="label">Links</property></object></child>
        <child><object class="GtkLabel"/></child>
      </object>
    </child>
    <child>
      <object class="GtkBox">
        <child><object class="GtkButton"/></child>
        <child><object class="GtkDropDown" id="picker"/></child>
      </object>
    </child>
  </object>
</interface>)";

} // namespace

TEST_F(SettingRowTest, ADeclaredRowFindsItsPartsAndNamesItsControl) {
    auto layout = Gtk::Builder::create_from_string(declaredRow);
    // Wraps the box already built from the layout in a SettingRow instead of making a new one. The
    // labels in the layout have no id, so the row must find them by their place. The builder keeps
    // its objects alive, so these raw pointers hold as long as layout does.
    SettingRow* row = Gtk::Builder::get_widget_derived<SettingRow>(layout, "row");
    ASSERT_NE(row, nullptr);
    Gtk::Widget* toggle = layout->get_widget<Gtk::Switch>("switch");
    EXPECT_EQ(&row->control(), toggle);
    EXPECT_EQ(row->titleLabel().get_text(), "Block ads");
    EXPECT_EQ(row->descriptionLabel().get_text(), "In pages opened here.");
    EXPECT_TRUE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(toggle->gobj()), GTK_ACCESSIBLE_RELATION_LABELLED_BY));
    EXPECT_TRUE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(toggle->gobj()), GTK_ACCESSIBLE_RELATION_DESCRIBED_BY));
}

TEST_F(SettingRowTest, ADescriptionWrittenLaterDescribesTheControlToo) {
    // Filled in from the settings it explains once the page reads them.
    auto* dropDown = Gtk::make_managed<Gtk::DropDown>(Gtk::StringList::create({"Off", "Ctrl"}));
    SettingRow row("Number keys", "", *dropDown);
    // An empty description must not be offered as one: the relation is absent until there is text.
    EXPECT_FALSE(gtk_test_accessible_has_relation(GTK_ACCESSIBLE(dropDown->gobj()),
                                                  GTK_ACCESSIBLE_RELATION_DESCRIBED_BY));
    // Written straight to the label, not through the row, so the row has to notice the label's
    // text changing by itself.
    row.descriptionLabel().set_text("Off, so nothing answers to a number.");
    // The related widgets are passed as a list ended by null. The result is null when the relation
    // points at exactly the description label.
    char* wrong = gtk_test_accessible_check_relation(GTK_ACCESSIBLE(dropDown->gobj()),
                                                     GTK_ACCESSIBLE_RELATION_DESCRIBED_BY,
                                                     row.descriptionLabel().gobj(), nullptr);
    EXPECT_EQ(wrong, nullptr) << wrong;
    g_free(wrong);
}

TEST_F(SettingRowTest, ABoundRowShowsItsValueWritesAPersonsChangeAndFlipsBackWhatTheStoreRefused) {
    auto layout = Gtk::Builder::create_from_string(declaredRow);
    SettingRow& row = *Gtk::Builder::get_widget_derived<SettingRow>(layout, "row");
    auto& toggle = *layout->get_widget<Gtk::Switch>("switch");
    // Starts true while a new switch is off, so an active switch after bind proves that the value
    // was read.
    bool stored = true;
    bool refuses = false;
    std::vector<bool> written;
    sigc::signal<void()> changed;
    // How the row hears of changes: it hands over a callback, which is connected to the signal,
    // and gets the connection back.
    auto follow = [&](std::function<void()> told) { return changed.connect(std::move(told)); };
    row.bind(Bindable<bool>{[&] { return stored; },
                            [&](bool on) {
                                // Recorded before the refusal is considered, so refused writes
                                // count, and so would any write the row made by mistake while only
                                // showing a value.
                                written.push_back(on);
                                if (!refuses) stored = on;
                            },
                            follow});
    EXPECT_TRUE(toggle.get_active()) << "the value at the start";
    EXPECT_TRUE(written.empty()) << "showing it is not a write";

    toggle.set_active(false);
    EXPECT_EQ(written, std::vector<bool>{false});
    EXPECT_FALSE(stored);

    // The store changes first and then tells, since the row reads the value again when told. The
    // count staying at 1 shows that moving the switch to match is not written back.
    stored = true;
    changed.emit();
    EXPECT_TRUE(toggle.get_active()) << "a change made elsewhere";
    EXPECT_EQ(written.size(), 1u);

    // The store keeps true and no signal is sent, so the row must read the value again after its
    // own write. The list gains one false and no entry for the flip back.
    refuses = true;
    toggle.set_active(false);
    EXPECT_EQ(written, (std::vector<bool>{false, false}));
    EXPECT_TRUE(toggle.get_active()) << "the store kept its value";

    // A choice row writes the case chosen in the drop-down in its box, by
    // its place in the enumeration's order.
    SettingRow& choice = *Gtk::Builder::get_widget_derived<SettingRow>(layout, "picker_row");
    auto& picker = *layout->get_widget<Gtk::DropDown>("picker");
    // The layout gives this drop-down no items, and an index can't be selected in an empty list,
    // so the names are set before bind shows place 1.
    picker.set_model(Gtk::StringList::create({"In Vellquin", "In your browser", "In a new window"}));
    constexpr auto cases = allCases<NewWindowLinks>();
    NewWindowLinks links = cases[1];
    choice.bind(Bindable<NewWindowLinks>{[&] { return links; }, [&](NewWindowLinks chosen) { links = chosen; }, follow});
    EXPECT_EQ(picker.get_selected(), 1u);
    picker.set_selected(2);
    EXPECT_EQ(links, cases[2]);
    // As with the switch, the value is changed and then announced: cases[0] must show as index 0.
    // Both rows listen to this same signal.
    links = cases[0];
    changed.emit();
    EXPECT_EQ(picker.get_selected(), 0u);
}

// A segmented control: one toggle button per case, in order; choosing one
// writes its case, and a refused choice goes back to the stored one.
TEST_F(SettingRowTest, ABoundRowOfToggleButtonsChoosesByPlace) {
    auto& box = *Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 0);
    std::array<Gtk::ToggleButton*, 3> buttons{};
    // The buttons all say "case", so only their order can tell the row which case each stands for.
    // Grouping them with the first leaves at most one active; the first has nothing to join.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = Gtk::make_managed<Gtk::ToggleButton>("case");
        if (i > 0) buttons[i]->set_group(*buttons[0]);
        box.append(*buttons[i]);
    }
    SettingRow row("Links", "", box);
    constexpr auto cases = allCases<NewWindowLinks>();
    NewWindowLinks stored = cases[2];
    bool refuses = false;
    int writes = 0;
    // The last part, the one for following changes, is left empty: the row must bind without it,
    // and any correction shown later comes from reading the store after a write.
    row.bind(Bindable<NewWindowLinks>{[&] { return stored; },
                                      [&](NewWindowLinks chosen) {
                                          ++writes;
                                          if (!refuses) stored = chosen;
                                      },
                                      {}});
    EXPECT_TRUE(buttons[2]->get_active());
    EXPECT_EQ(writes, 0);
    // Two buttons change here, since the group lets go of the third as the first goes down. Only
    // the one pressed may write, so the count is 1, not 2.
    buttons[0]->set_active(true);
    EXPECT_EQ(stored, cases[0]);
    EXPECT_EQ(writes, 1) << "the button let go is no write";
    refuses = true;
    // The refused write is counted, then the row presses the first button again for the stored
    // cases[0]. Were that counted as a choice, writes would be 3.
    buttons[1]->set_active(true);
    EXPECT_EQ(writes, 2);
    EXPECT_TRUE(buttons[0]->get_active()) << "the stored case shows again";
    EXPECT_FALSE(buttons[1]->get_active());
}
