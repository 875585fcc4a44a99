// A bar's contents in the Manager window: drags that reorder the bar's
// file, drops of files and addresses, the delete question, what the rows
// show and do, the placeholder, and the rows' context menu.
#include "Features/Editor/ShortcutEditorRows.hpp"
#include "ManagerModuleFixture.hpp"

#include "Features/Icons/GlyphView.hpp"
#include "Features/Manager/DisclosureDot.hpp"
#include "Features/Manager/MiniSwitch.hpp"
#include "UI/SessionBadge.hpp"
#include "app/Features/Editor/DraftFixtures.hpp"
#include "app/UI/DialogTesting.hpp"
#include "app/UI/LogWatch.hpp"

#include <gtkmm/droptarget.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

bool emitDrop(Gtk::Widget& widget, GValue& value, double y) {
    GtkDropTarget* target = dropTargetOf(widget.gobj());
    if (!target) return false;
    gboolean taken = FALSE;
    g_signal_emit_by_name(target, "drop", &value, 1.0, y, &taken);
    return taken;
}

// Every shown widget of a kind under a root, in order.
template <class T>
void collect(Gtk::Widget& root, std::vector<T*>& out) {
    if (!root.get_visible()) return;
    if (auto* found = dynamic_cast<T*>(&root)) out.push_back(found);
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) collect(*child, out);
}

// A menu as lines of labels (submenus indented, "-" between sections),
// each with its action's name after a bar.
void describeMenu(const Glib::RefPtr<Gio::MenuModel>& menu, const std::string& indent, std::vector<std::string>& out) {
    bool any = false;
    for (int i = 0; i < menu->get_n_items(); ++i) {
        if (auto section = menu->get_item_link(i, Gio::MenuModel::Link::SECTION)) {
            if (any) out.push_back(indent + "-");
            describeMenu(section, indent, out);
            any = true;
            continue;
        }
        any = true;
        const auto text = [&](Gio::MenuModel::Attribute attribute) -> std::string {
            Glib::VariantBase value = menu->get_item_attribute(i, attribute, Glib::VARIANT_TYPE_STRING);
            return value ? Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get() : "";
        };
        std::string line = indent + text(Gio::MenuModel::Attribute::LABEL);
        if (std::string action = text(Gio::MenuModel::Attribute::ACTION); !action.empty()) line += " |" + action;
        out.push_back(line);
        if (auto submenu = menu->get_item_link(i, Gio::MenuModel::Link::SUBMENU)) describeMenu(submenu, indent + "  ", out);
    }
}

std::vector<std::string> labelsOnly(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) out.push_back(line.substr(0, line.find(" |")));
    return out;
}

class BarContentsTest : public ManagerModuleTest {
public:
    BarContentsView& contents() {
        BarContentsView* view = module->barContents();
        EXPECT_NE(view, nullptr);
        return *view;
    }
    Gtk::Widget& rowOf(ID<Shortcut> id) {
        iterateUntil([&] {
            Gtk::Widget* row = contents().rowFor(id);
            return row && row->get_height() > 0;
        });
        Gtk::Widget* row = contents().rowFor(id);
        EXPECT_NE(row, nullptr);
        return *row;
    }
    bool dropText(Gtk::Widget& widget, const std::string& text, double y) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_STRING);
        g_value_set_string(&value, text.c_str());
        const bool taken = emitDrop(widget, value, y);
        g_value_unset(&value);
        return taken;
    }
    std::string shapeOfFile() {
        advance(*store, 1);
        return shape(read<Library>("library.json").value_or(Library()).shortcuts);
    }
    std::vector<std::string> menuOf(ID<Shortcut> id) {
        for (const BarOutline::Line& line : contents().lines()) {
            if (line.row.id != id) continue;
            std::vector<std::string> out;
            describeMenu(contents().contextMenu(*line.shortcut, line.row), "", out);
            return out;
        }
        ADD_FAILURE() << "no line";
        return {};
    }
    void choose(ID<Shortcut> id, const std::string& label) {
        for (const std::string& line : menuOf(id)) {
            const std::size_t bar = line.find(" |");
            if (bar == std::string::npos || line.substr(0, bar).find_first_not_of(' ') == std::string::npos) continue;
            if (line.substr(line.find_first_not_of(' '), bar - line.find_first_not_of(' ')) != label) continue;
            contents().activate_action(line.substr(bar + 2));
            return;
        }
        ADD_FAILURE() << "no entry " << label;
    }
};

} // namespace

TEST_F(BarContentsTest, DragsReorderTheBarsFile) {
    const Shortcut a = appShortcut("A");
    const Shortcut b = appShortcut("B");
    const Shortcut c = appShortcut("C");
    start({a, b, c});
    // A onto the lower half of C's line: after C.
    Gtk::Widget& lineC = rowOf(c.id);
    EXPECT_TRUE(dropText(lineC, BarOutline::dragText(a.id), lineC.get_height() - 1.0));
    EXPECT_EQ(shapeOfFile(), "B C A");
    // B just below A (the upper half of the line after it) moves nothing.
    int changes = 0;
    store->libraryChanged().connect([&] { ++changes; });
    Gtk::Widget& lineC2 = rowOf(c.id);
    EXPECT_FALSE(dropText(lineC2, BarOutline::dragText(b.id), 1.0));
    EXPECT_EQ(changes, 0);
    // While searching nothing moves, spaces alone included.
    contents().setSearch(" ");
    EXPECT_FALSE(contents().reorder(0, 3));
    EXPECT_EQ(shapeOfFile(), "B C A");
}

TEST_F(BarContentsTest, DropsIntoAnOpenGroupFollowTheLineAbove) {
    const Shortcut d = appShortcut("D");
    const Shortcut x = appShortcut("x");
    const Shortcut y = appShortcut("y");
    const Shortcut g = groupShortcut("G", {x, y});
    struct Row {
        const char* name;
        std::int64_t from;
        std::int64_t to;
        std::string shape;
    };
    // Lines: D, G, x, y.
    const Row rows[] = {
        {"D below G's line: G's first member", 0, 2, "G[D x y]"},
        {"D below y: G's last member", 0, 4, "G[x y D]"},
        {"G between x and y: refused", 1, 3, "D G[x y]"},
    };
    start({d, g});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        store->mutate([&](Library& library) { library = Library(1, {d, g}); });
        contents().setExpanded(g.id, true);
        contents().reorder(row.from, row.to);
        EXPECT_EQ(shape(store->library().shortcuts), row.shape);
    }
}

TEST_F(BarContentsTest, ALineDroppedIntoAGroupGoesToItsEnd) {
    const Shortcut a = appShortcut("A");
    const Shortcut x = appShortcut("x");
    const Shortcut inner = groupShortcut("I", {});
    const Shortcut g = groupShortcut("G", {x, inner});
    const Shortcut b = appShortcut("B");
    start({a, g, b});
    const auto dropInto = [&](const Shortcut& line, const Shortcut& group) {
        GValue value = G_VALUE_INIT;
        g_value_init(&value, G_TYPE_STRING);
        g_value_set_string(&value, BarOutline::dragText(line.id).c_str());
        Glib::ValueBase wrapped;
        wrapped.init(&value);
        g_value_unset(&value);
        return contents().dropOnLine(wrapped, group.id, BarOutline::DropZone::into);
    };
    struct Row {
        const char* name;
        const Shortcut& line;
        const Shortcut& group;
        bool taken;
        std::string shape;
    };
    const Row rows[] = {
        {"A into G: its last member", a, g, true, "G[x I[] A] B"},
        {"B into I, inside G", b, inner, true, "G[x I[B] A]"},
        {"G into its own member: refused", g, inner, false, "G[x I[B] A]"},
        {"G into itself: refused", g, g, false, "G[x I[B] A]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(dropInto(row.line, row.group), row.taken);
        EXPECT_EQ(shape(store->library().shortcuts), row.shape);
    }
    EXPECT_TRUE(contents().expanded().count(inner.id)) << "opened, so the line stays in view";
    // While searching nothing moves.
    contents().setSearch("x");
    EXPECT_FALSE(dropInto(a, inner));
}

// A pane kept while another page showed starts over at its top, as a new
// one does, also after a group was opened and the list scrolled to its end:
// the lines spliced in then have no height yet, and a scroll by the
// adjustment was refused ("failed to scroll to given position").
TEST_F(BarContentsTest, APaneStartedOverShowsItsFirstLineAfterAGroupWasOpened) {
    LogWatch logs;
    std::vector<Shortcut> members;
    for (int i = 0; i < 60; ++i) members.push_back(appShortcut("Member " + std::to_string(i)));
    std::vector<Shortcut> shortcuts{groupShortcut("Big", members)};
    for (int i = 0; i < 80; ++i) shortcuts.push_back(appShortcut("Line " + std::to_string(i)));
    start(shortcuts);
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(contents().list().get_parent());
    ASSERT_NE(scroller, nullptr);
    const Glib::RefPtr<Gtk::Adjustment> adjustment = scroller->get_vadjustment();
    for (int trip = 0; trip < 2; ++trip) {
        SCOPED_TRACE(trip);
        contents().setExpanded(shortcuts[0].id, true);
        settle();
        ASSERT_TRUE(iterateUntil([&] {
            adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
            settle();
            return adjustment->get_value() > 1000;
        })) << "scrolled to the end";
        module->route().setSelection(ManagerSelection::settings());
        settle();
        module->route().setSelection(ManagerSelection::bar(bar(0)));
        EXPECT_TRUE(contents().expanded().empty());
        EXPECT_TRUE(iterateUntil([&] {
            settle();
            return adjustment->get_value() == 0;
        })) << "at " << adjustment->get_value();
        Gtk::Widget* first = contents().rowFor(shortcuts[0].id);
        ASSERT_NE(first, nullptr);
        double x = 0;
        double y = 0;
        ASSERT_TRUE(first->translate_coordinates(*scroller, 0, 0, x, y));
        EXPECT_LE(std::abs(y), 8.0) << "the group's line at the top";
    }
    EXPECT_EQ(logs.take(), std::vector<std::string>{});
}

TEST_F(BarContentsTest, DroppedFilesAreAddedOutOfTheMenuBarInOneWrite) {
    std::vector<std::string> paths;
    for (const char* name : {"Report.pdf", "Notes.txt"}) {
        paths.push_back((folder / name).string());
        std::ofstream(paths.back()) << "x";
    }
    start({appShortcut("A")});
    int changes = 0;
    store->libraryChanged().connect([&] { ++changes; });

    GSList* files = nullptr;
    for (const std::string& path : {paths[0], (folder / "gone.pdf").string(), paths[1]}) {
        files = g_slist_append(files, g_file_new_for_path(path.c_str()));
    }
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&value, gdk_file_list_new_from_list(files));
    g_slist_free_full(files, g_object_unref);
    rowOf(store->library().shortcuts[0].id);
    Gtk::Widget& row = rowOf(store->library().shortcuts[0].id);
    EXPECT_TRUE(emitDrop(row, value, 1.0)) << "dropped on a line, still at the end of the top level";
    g_value_unset(&value);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shapeOfFile(), "A Report Notes");
    for (const Shortcut& shortcut : store->library().shortcuts) EXPECT_EQ(shortcut.isInMenuBar, shortcut.name == "A");

    // Addresses as text: only what can be opened safely is kept.
    const ID<Shortcut> first = store->library().shortcuts[0].id;
    EXPECT_FALSE(dropText(rowOf(first), "javascript:alert(1)\ndata:text/html,x", 1.0));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(dropText(rowOf(first), "javascript:alert(1)\nhttps://news.example/", 1.0));
    EXPECT_EQ(shapeOfFile(), "A Report Notes news.example");
}

TEST_F(BarContentsTest, AGroupWithMembersIsDeletedOnlyAfterTheQuestion) {
    const Shortcut link = webShortcut("news");
    const Shortcut empty = groupShortcut("Empty", {});
    const Shortcut work = groupShortcut("Work", {groupShortcut("Inner", {appShortcut("A"), appShortcut("B")})});
    start({link, empty, work});
    contents().remove(link);
    contents().remove(empty);
    EXPECT_EQ(shape(store->library().shortcuts), "Work[Inner[A B]]");
    EXPECT_EQ(contents().pendingDeletion(), std::nullopt);

    contents().remove(work);
    ASSERT_EQ(contents().pendingDeletion(), work);
    std::vector<SeenQuestion> asked = shownQuestions();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].labels, (std::vector<std::string>{"Delete \u201CWork\u201D?", "The 3 items inside it go too."}));
    EXPECT_EQ(buttonLabels(asked[0]), (std::vector<std::string>{"Cancel", "Delete"}));
    // Cancel, pressed as a person would, keeps the group.
    click(*asked[0].buttons[0]);
    EXPECT_EQ(contents().pendingDeletion(), std::nullopt);
    EXPECT_EQ(shape(store->library().shortcuts), "Work[Inner[A B]]");
    EXPECT_TRUE(shownQuestions().empty());
    contents().remove(work);
    click(*shownQuestions().at(0).buttons.at(1));
    EXPECT_TRUE(store->library().shortcuts.empty());
    EXPECT_TRUE(contents().showsPlaceholder());
    EXPECT_FALSE(contents().stripSlot().get_visible());
}

// The pane turns to another bar, or goes for another page, while its
// question is open: the question closes unanswered and the group stays.
// One left on screen and answered would reach a pane that is gone.
TEST_F(BarContentsTest, AQuestionLeftOpenWhenThePaneMovesOnNeverAnswers) {
    const Shortcut work = groupShortcut("Work", {appShortcut("A"), appShortcut("B")});
    start({work});
    struct Row {
        const char* name;
        ManagerSelection elsewhere;
        bool paneStays;
    };
    const Row rows[] = {
        {"another bar", ManagerSelection::bar(bar(1)), true},
        {"the settings page", ManagerSelection::settings(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        module->route().setSelection(ManagerSelection::bar(bar(0)));
        contents().remove(work);
        ASSERT_EQ(shownQuestions().size(), 1u);
        module->route().setSelection(row.elsewhere);
        settle();
        EXPECT_EQ(module->barContents() != nullptr, row.paneStays);
        std::vector<SeenQuestion> left = shownQuestions();
        EXPECT_TRUE(left.empty());
        for (SeenQuestion& question : left) click(*question.buttons.at(1));
        settle();
        EXPECT_EQ(shapeOfFile(), "Work[A B]");
    }
}

// The pane of a bar stays while another page shows and comes back as a
// pane made for the bar would start: no search, its groups
// closed. Made again, a large bar's pane cost a pass over every line going
// and another coming back.
TEST_F(BarContentsTest, ThePaneComesBackFromAnotherPageAsANewOneStarts) {
    const Shortcut work = groupShortcut("Work", {appShortcut("A"), appShortcut("B")});
    start({work, appShortcut("Mail")});
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    BarContentsView* pane = &contents();
    contents().setExpanded(work.id, true);
    contents().setSearch("mail");
    ASSERT_EQ(contents().lines().size(), 1u);

    module->route().setSelection(ManagerSelection::settings());
    settle();
    EXPECT_EQ(module->barContents(), nullptr);
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    settle();
    EXPECT_EQ(module->barContents(), pane);
    EXPECT_EQ(contents().search(), "");
    EXPECT_TRUE(contents().expanded().empty());
    EXPECT_EQ(contents().lines().size(), 2u);
    EXPECT_GT(rowOf(store->library().shortcuts.at(1).id).get_height(), 0);
}

// The list asks only for the lines it shows: a large bar, and lines added
// to it while another page shows, make items for those alone.
TEST_F(BarContentsTest, OnlyTheLinesTheListShowsHaveItems) {
    std::vector<Shortcut> many;
    for (int i = 0; i < 3000; ++i) many.push_back(appShortcut("App " + std::to_string(i)));
    start(many);
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    settle();
    settle();
    ASSERT_EQ(g_list_model_get_n_items(G_LIST_MODEL(contents().list().get_model()->gobj())), 3000u);
    EXPECT_LT(contents().itemsMade(), 600u);

    module->route().setSelection(ManagerSelection::settings());
    settle();
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    settle();
    store->mutate([](Library& library) {
        for (int i = 0; i < 3000; ++i) library.shortcuts.push_back(appShortcut("More " + std::to_string(i)));
    });
    settle();
    EXPECT_EQ(contents().lines().size(), 6000u);
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(contents().list().get_model()->gobj())), 6000u);
    EXPECT_LT(contents().itemsMade(), 600u) << "the list was given every line anew";
}

// An edit changes only the lines between those that stay at the start and
// at the end: their rows stay as they were, the list holds every line.
TEST_F(BarContentsTest, AnEditRedrawsOnlyTheLinesBetweenThoseThatStay) {
    start({appShortcut("A"), appShortcut("B"), appShortcut("C"), appShortcut("D")});
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    std::vector<ID<Shortcut>> ids;
    for (const Shortcut& shortcut : store->library().shortcuts) ids.push_back(shortcut.id);
    Gtk::Widget* first = &rowOf(ids[0]);
    Gtk::Widget* last = &rowOf(ids[3]);
    store->mutate([&](Library& library) {
        library.remove(ids[1]);
        library.shortcuts.insert(library.shortcuts.begin() + 2, appShortcut("E"));
        library.shortcuts[1].name = "C again";
    });
    settle();
    std::vector<std::string> names;
    for (const BarOutline::Line& line : contents().lines()) names.push_back(line.shortcut->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "C again", "E", "D"}));
    EXPECT_EQ(g_list_model_get_n_items(G_LIST_MODEL(contents().list().get_model()->gobj())), 4u);
    EXPECT_EQ(&rowOf(ids[0]), first);
    EXPECT_EQ(&rowOf(ids[3]), last);
    EXPECT_EQ(shapeOfFile(), "A C again E D");
}

TEST_F(BarContentsTest, RowsShowTheirPartsAndPickingOneOpensTheDrawer) {
    const Shortcut leaf = appShortcut("Leaf");
    const Shortcut i = groupShortcut("I", {leaf});
    const Shortcut h = groupShortcut("H", {i});
    const Shortcut member = appShortcut("Member");
    const Shortcut g = groupShortcut("G", {member, h});
    const Shortcut hidden = webShortcut("hidden", std::nullopt, true);
    start({hidden, g});
    const ID<Session> account = *store->addSession("Work");
    store->mutate([&](Library& library) { library.add(webShortcut("mail", account)); });
    for (ID<Shortcut> group : {g.id, h.id, i.id}) contents().setExpanded(group, true);

    EXPECT_EQ(rowOf(leaf.id).get_margin_start(), 54);
    shoot("outline");
    const auto texts = [&](ID<Shortcut> id) {
        std::vector<Gtk::Label*> labels;
        collect(rowOf(id), labels);
        std::vector<std::string> out;
        for (Gtk::Label* label : labels) out.push_back(label->get_text());
        return out;
    };
    EXPECT_EQ(texts(g.id).back(), "2 items");
    EXPECT_EQ(texts(i.id).back(), "1 item");
    EXPECT_EQ(texts(leaf.id).back(), "Leaf");

    // A member's switch keeps its place, unseen and inert; a top-level one
    // writes the flag.
    std::vector<MiniSwitch*> switches;
    collect(rowOf(member.id), switches);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_FALSE(switches[0]->get_sensitive());
    EXPECT_EQ(switches[0]->get_opacity(), 0);
    switches.clear();
    collect(rowOf(hidden.id), switches);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->accessibleValue(), "on");
    g_signal_emit_by_name(switches[0]->gobj(), "clicked");
    EXPECT_FALSE(store->library().find(hidden.id)->isInMenuBar);

    // Account marks: private wins; an account shows its own.
    std::vector<PrivateBadge*> privateMarks;
    collect(rowOf(hidden.id), privateMarks);
    EXPECT_EQ(privateMarks.size(), 1u);
    std::vector<SessionBadge*> accountMarks;
    const ID<Shortcut> mail = store->library().shortcuts.back().id;
    collect(rowOf(mail), accountMarks);
    ASSERT_EQ(accountMarks.size(), 1u);
    EXPECT_EQ(accountMarks[0]->get_tooltip_text(), "Using the Work session");

    // The fold dot closes the group; a search hides every dot.
    std::vector<DisclosureDot*> dots;
    collect(rowOf(g.id), dots);
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_EQ(dots[0]->accessibleLabel(), "Collapse group");
    g_signal_emit_by_name(dots[0]->gobj(), "clicked");
    EXPECT_EQ(contents().lines().size(), 3u);
    contents().setSearch("e");
    ASSERT_FALSE(contents().lines().empty());
    for (const BarOutline::Line& line : contents().lines()) {
        dots.clear();
        collect(rowOf(line.row.id), dots);
        EXPECT_TRUE(dots.empty());
    }

    // Picking a member's line opens it with its group as parent; the
    // selection follows the drawer; a cleared selection leaves it open.
    contents().setSearch("");
    contents().setExpanded(g.id, true);
    auto selection = std::dynamic_pointer_cast<Gtk::SingleSelection>(contents().list().get_model());
    selection->set_selected(2);
    EXPECT_EQ(module->drawer().editing(), member.id);
    EXPECT_TRUE(module->drawer().editingMember());
    module->edit(hidden, std::nullopt, EditorOpening::plain);
    EXPECT_EQ(selection->get_selected(), 0u);
    shoot("outline-and-drawer");
    selection->unselect_all();
    EXPECT_EQ(module->drawer().editing(), hidden.id);
}

// After a search, and when another bar is picked, the list's rows are
// shown again for other lines: each must show its own line and nothing of
// the line it showed before.
TEST_F(BarContentsTest, EveryRowShowsItsOwnLineAfterASearchAndWhenAnotherBarIsPicked) {
    std::vector<Shortcut> work;
    for (int i = 0; i < 30; ++i) work.push_back(webShortcut("work-" + std::to_string(i)));
    std::vector<Shortcut> home{groupShortcut("Tools", {appShortcut("Calc")}), webShortcut("secret", std::nullopt, true)};
    for (int i = 0; i < 30; ++i) home.push_back(appShortcut("Home" + std::to_string(i)));
    write("library-0000000b.json", Library(1, home));
    start(work);
    BarContentsView* pane = &contents();

    const auto rowsShowTheirLines = [&](const std::string& when) {
        settle();
        std::size_t shown = 0;
        for (const BarOutline::Line& line : contents().lines()) {
            Gtk::Widget* row = contents().rowFor(line.row.id);
            if (!row) continue;
            ++shown;
            std::vector<Gtk::Label*> labels;
            collect(*row, labels);
            ASSERT_FALSE(labels.empty()) << when;
            EXPECT_EQ(labels.front()->get_text().raw(), BarOutline::label(*line.shortcut)) << when;
            const bool isGroup = line.shortcut->target.kind() == Target::Kind::group;
            EXPECT_EQ(labels.size(), isGroup ? 2u : 1u) << when << ": " << line.shortcut->name;
            std::vector<DisclosureDot*> dots;
            collect(*row, dots);
            EXPECT_EQ(dots.size(), isGroup && contents().search().empty() ? 1u : 0u) << when;
            std::vector<PrivateBadge*> marks;
            collect(*row, marks);
            const URLTarget* link = line.shortcut->target.urlTarget();
            EXPECT_EQ(marks.size(), link && link->isPrivate ? 1u : 0u) << when << ": " << line.shortcut->name;
            // The icon drawn is the line's own, not the one the row showed
            // before (pages and apps draw different symbols here).
            std::vector<GlyphView*> glyphs;
            collect(*row, glyphs);
            ASSERT_EQ(glyphs.size(), 1u) << when;
            const IconRenderer::Glyph expected = icons.glyph(*line.shortcut, 15);
            const IconRenderer::Image* drawn = glyphs[0]->glyph() ? glyphs[0]->glyph()->asImage() : nullptr;
            ASSERT_TRUE(drawn && expected.asImage()) << when;
            EXPECT_EQ(drawn->surface, expected.asImage()->surface) << when << ": " << line.shortcut->name;
        }
        EXPECT_GT(shown, 0u) << when;
    };
    rowsShowTheirLines("at first");
    // A bar without groups makes no fold dot, and its switches are as bare
    // as the dot's face: no button padding around the capsule.
    std::vector<MiniSwitch*> switches;
    collect(*contents().rowFor(work[0].id), switches);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->get_width(), 24);
    EXPECT_EQ(switches[0]->get_height(), 14);
    contents().setSearch("1");
    ASSERT_EQ(contents().lines().size(), 12u);
    rowsShowTheirLines("searching");
    contents().setSearch("");
    rowsShowTheirLines("after the search");
    // A line changed in place is shown again in its row.
    store->mutate([&](Library& library) {
        Shortcut renamed = *library.find(work[0].id);
        renamed.name = "renamed";
        library.update(renamed);
    });
    rowsShowTheirLines("after a rename");

    // The pane stays and turns to the bar: its own lines, no search, groups
    // closed.
    contents().setExpanded(work[1].id, true);
    contents().setSearch("work");
    module->route().setSelection(ManagerSelection::bar(bar(1)));
    EXPECT_EQ(&contents(), pane);
    EXPECT_EQ(contents().barID(), bar(1));
    EXPECT_EQ(contents().search(), "");
    EXPECT_EQ(contents().searchField().get_text().raw(), "");
    EXPECT_TRUE(contents().expanded().empty());
    ASSERT_EQ(contents().lines().size(), home.size());
    rowsShowTheirLines("on the other bar");

    contents().setExpanded(home[0].id, true);
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    ASSERT_EQ(contents().lines().size(), work.size());
    rowsShowTheirLines("back on the first bar");
}

namespace {

// Runs the main loop until the window has painted one more frame.
void untilPainted(Gtk::Window& window) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    ASSERT_NE(clock, nullptr);
    bool painted = false;
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* done) { *done = true; }), &painted);
    window.queue_draw();
    EXPECT_TRUE(iterateUntil([&] { return painted; }));
    g_signal_handler_disconnect(clock, handler);
}

guint listed(BarContentsView& pane) {
    return g_list_model_get_n_items(G_LIST_MODEL(pane.list().get_model()->gobj()));
}

// The lines the pane's list held when the window painted its next frame,
// read as that frame ends: the wait lets whatever is ready run before it
// returns, a frame after it among them on a slow paint.
guint listedWhenPainted(Gtk::Window& window, BarContentsView& pane) {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(window.gobj()));
    EXPECT_NE(clock, nullptr);
    if (!clock) return 0;
    struct Seen {
        BarContentsView* pane;
        std::optional<guint> lines;
    } seen{&pane, std::nullopt};
    const gulong handler = g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](Seen* seen) {
                                                        if (!seen->lines) seen->lines = listed(*seen->pane);
                                                    }),
                                                    &seen);
    window.queue_draw();
    EXPECT_TRUE(iterateUntil([&] { return seen.lines.has_value(); }));
    g_signal_handler_disconnect(clock, handler);
    return seen.lines.value_or(0);
}

} // namespace

// A pane over a big bar is drawn first with the lines that fit in view (the
// list would make a row for each of 200 at once) and holds every line a
// frame later; a change before then shows every line at once.
TEST_F(BarContentsTest, ABigBarIsDrawnWithItsLinesInViewFirstAndWhollyAFrameLater) {
    std::vector<Shortcut> many;
    for (int i = 0; i < 300; ++i) many.push_back(webShortcut("page-" + std::to_string(i)));
    write("library.json", Library(1, many));
    store = makeStore();
    Gtk::Window window;
    window.set_default_size(700, 900);
    window.present();
    iterateUntil([&] { return window.get_mapped(); });
    untilPainted(window);

    auto* pane = Gtk::make_managed<BarContentsView>(store->activeBarID().value(), *store, &icons,
                                                    BarContentsView::Drops{});
    window.set_child(*pane);
    const guint first = listedWhenPainted(window, *pane);
    EXPECT_LT(first, many.size());
    // Every line the pane has room for is there, its row showing it.
    auto along = dynamic_cast<Gtk::ScrolledWindow*>(pane->list().get_parent())->get_vadjustment();
    Gtk::Widget* top = pane->rowFor(many[0].id);
    ASSERT_TRUE(top && top->get_height() > 0);
    EXPECT_GE(first * top->get_height(), along->get_page_size());
    for (guint i = 0; i < first; ++i) {
        std::vector<Gtk::Label*> labels;
        if (Gtk::Widget* row = pane->rowFor(many[i].id)) collect(*row, labels);
        if (!labels.empty()) {
            EXPECT_EQ(labels.front()->get_text().raw(), many[i].name);
        }
    }
    untilPainted(window);
    EXPECT_EQ(listed(*pane), many.size());
    // The last line is there to be scrolled to.
    along->set_value(along->get_upper() - along->get_page_size());
    untilPainted(window);
    untilPainted(window);
    Gtk::Widget* last = pane->rowFor(many.back().id);
    ASSERT_NE(last, nullptr);
    std::vector<Gtk::Label*> labels;
    collect(*last, labels);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front()->get_text().raw(), many.back().name);

    // A pane changed before its second frame lists every line at once,
    // changed; one gone before then leaves nothing behind.
    pane = Gtk::make_managed<BarContentsView>(store->activeBarID().value(), *store, &icons, BarContentsView::Drops{});
    window.set_child(*pane);
    untilPainted(window);
    store->mutate([&](Library& library) {
        Shortcut renamed = *library.find(many[250].id);
        renamed.name = "renamed";
        library.update(renamed);
    });
    EXPECT_EQ(listed(*pane), many.size());
    EXPECT_EQ(pane->lines()[250].shortcut->name, "renamed");
    window.set_child(*Gtk::make_managed<BarContentsView>(store->activeBarID().value(), *store, &icons,
                                                         BarContentsView::Drops{}));
    untilPainted(window);
    window.unset_child();
    untilPainted(window);
    untilPainted(window);
    window.destroy();
}

TEST_F(BarContentsTest, AnEmptyBarShowsThePlaceholderUntilSomethingIsAdded) {
    start({});
    EXPECT_TRUE(contents().showsPlaceholder());
    shoot("empty-bar");
    EXPECT_FALSE(contents().stripSlot().get_visible());
    EXPECT_EQ(module->window().window()->get_title(), "Work");
    store->mutate([](Library& library) { library.add(appShortcut("A")); });
    EXPECT_FALSE(contents().showsPlaceholder());
    EXPECT_TRUE(contents().stripSlot().get_visible());
    // A search that finds nothing is an empty outline, not the placeholder.
    contents().setSearch("zzz");
    EXPECT_TRUE(contents().lines().empty());
    EXPECT_FALSE(contents().showsPlaceholder());
}

TEST_F(BarContentsTest, ABarWhoseFileCouldNotBeReadSaysSoAndOffersNoEditThatWouldBeLost) {
    writeText(file("library.json"), "\x01\x02 not a library");
    open();
    ASSERT_TRUE(store->isHeldAfterCorruption());

    EXPECT_TRUE(contents().showsDamage());
    EXPECT_FALSE(contents().showsPlaceholder());
    EXPECT_EQ(contents().damageHeading().get_text(), "\u201CWork\u201D could not be read");
    const std::string text = contents().damageText().get_text();
    EXPECT_NE(text.find("\u201Clibrary.json\u201D"), std::string::npos) << text;
    EXPECT_NE(text.find(file("library.json.corrupt").string()), std::string::npos) << text;
    EXPECT_NE(text.find("put a good copy of the file in its place"), std::string::npos) << text;
    EXPECT_FALSE(contents().stripSlot().get_visible());
    // The add menu and the search sit in the toolbar, which is off; a drop
    // is refused.
    EXPECT_FALSE(contents().toolbarStart().is_sensitive());
    EXPECT_FALSE(contents().accept({URL::parse("https://example.com/").value()}));
    EXPECT_EQ(store->library(), Library::empty());
    shoot("damaged-bar");
    store->flush();
    EXPECT_EQ(readText(file("library.json")), "\x01\x02 not a library");

    // Starting afresh releases the hold: the bar is empty and editable, the
    // file is written over, and the copy stays.
    ASSERT_TRUE(contents().startAfreshButton().get_visible());
    contents().startAfreshButton().activate();
    iterateUntil([&] { return !store->isHeldAfterCorruption(); });
    EXPECT_FALSE(store->isHeldAfterCorruption());
    EXPECT_FALSE(contents().showsDamage());
    EXPECT_TRUE(contents().showsPlaceholder());
    EXPECT_TRUE(contents().toolbarStart().is_sensitive());
    EXPECT_TRUE(contents().accept({URL::parse("https://example.com/").value()}));
    advance(*store, 1);
    EXPECT_EQ(read<Library>("library.json").value_or(Library()).shortcuts.size(), 1u);
    EXPECT_EQ(readText(file("library.json.corrupt")), "\x01\x02 not a library");
}

TEST_F(BarContentsTest, ABarWhoseFileCouldNotBeOpenedOffersNoFreshStart) {
    // A folder in place of the file: nothing to copy aside, so nothing may
    // ever be written over it.
    std::filesystem::create_directory(file("library.json"));
    store = makeStore();
    settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
    module = ManagerModule::make(executor, *settings, *store, &inbox);
    module->request("");
    iterateUntil([&] { return module->window().window()->get_mapped(); });
    ASSERT_TRUE(store->isHeldAfterCorruption());
    EXPECT_TRUE(contents().showsDamage());
    EXPECT_FALSE(contents().startAfreshButton().get_visible());
    const std::string text = contents().damageText().get_text();
    EXPECT_NE(text.find("\u201Clibrary.json\u201D couldn\u2019t be opened"), std::string::npos) << text;
    // Another bar shown: its contents, editable.
    store->activate(bar(1));
    iterateUntil([&] { return module->barContents() && !module->barContents()->showsDamage(); });
    EXPECT_TRUE(contents().toolbarStart().is_sensitive());
}

TEST_F(BarContentsTest, TheContextMenuOffersWhatTheRowCanDo) {
    const Shortcut member = appShortcut("Member");
    const Shortcut inner = groupShortcut("Inner", {});
    const Shortcut home = groupShortcut("Tools", {member, inner});
    const Shortcut link = webShortcut("news");
    start({link, home});
    contents().setExpanded(home.id, true);
    EXPECT_EQ(labelsOnly(menuOf(link.id)),
              (std::vector<std::string>{"Remove from Panel", "Duplicate", "Move to", "  Tools", "  Tools \u203A Inner",
                                        "Move to Bar", "  Home", "-", "Delete"}));
    EXPECT_EQ(labelsOnly(menuOf(member.id)),
              (std::vector<std::string>{"Remove from Panel", "Duplicate", "Move to", "  Top Level", "  -",
                                        "  Tools \u203A Inner", "Move to Bar", "  Home", "-", "Delete"}));
    EXPECT_EQ(labelsOnly(menuOf(home.id)),
              (std::vector<std::string>{"Remove from Panel", "Duplicate", "Add Group Inside", "Add Divider Inside", "-",
                                        "Move to Bar", "  Home", "-", "Delete"}));

    choose(member.id, "Top Level");
    EXPECT_EQ(shape(store->library().shortcuts), "news Tools[Inner[]] Member");
    choose(link.id, "Tools \u203A Inner");
    EXPECT_EQ(shape(store->library().shortcuts), "Tools[Inner[news]] Member");
    EXPECT_TRUE(contents().expanded().count(inner.id));
    choose(inner.id, "Add Divider Inside");
    choose(member.id, "Duplicate");
    EXPECT_EQ(shape(store->library().shortcuts), "Tools[Inner[news ]] Member Member copy");
    choose(home.id, "Add Group Inside");
    EXPECT_EQ(shape(store->library().shortcuts), "Tools[Inner[news ] []] Member Member copy");
    EXPECT_TRUE(module->drawer().editingMember()) << "the new group opens in the drawer";
    choose(member.id, "Home");
    EXPECT_EQ(store->library().find(member.id), std::nullopt) << "moved to the other bar";
    EXPECT_EQ(shape(store->library(bar(1))->shortcuts), "Member");
}

// The pointer rests where the menu was asked for: the row it hovered, moved
// with its line by the menu's action, no longer looks hovered.
TEST_F(BarContentsTest, AMenuActionThatMovesTheLinesLeavesNoRowLookingHovered) {
    const Shortcut a = appShortcut("A");
    const Shortcut b = appShortcut("B");
    const Shortcut tools = groupShortcut("Tools", {});
    start({a, b, tools});
    Gtk::Widget& hovered = rowOf(a.id);
    hovered.set_state_flags(Gtk::StateFlags::PRELIGHT, false);
    // The menu asked on A closes as its entry is chosen, and A's line (its
    // row with it) moves into Tools, away from the pointer.
    g_signal_emit_by_name(contents().contextMenuPopover().popover().gobj(), "closed");
    choose(a.id, "Tools");
    ASSERT_EQ(shape(store->library().shortcuts), "B Tools[A]");
    iterateUntil([&] { return contents().lines().size() == 3; });
    std::vector<std::string> marked;
    for (const BarOutline::Line& line : contents().lines()) {
        Gtk::Widget* row = contents().rowFor(line.row.id);
        if (row && (row->get_state_flags() & Gtk::StateFlags::PRELIGHT) == Gtk::StateFlags::PRELIGHT) {
            marked.push_back(line.shortcut->name);
        }
    }
    EXPECT_EQ(marked, std::vector<std::string>{});
}

// An app line says which app it opens; one whose stored id no app here
// answers to says so plainly, and its stored id stays as it is.
TEST_F(BarContentsTest, AnAppLineSaysWhichAppItOpensOrThatNoneIsInstalled) {
    const Shortcut gone = appShortcut("Gone");
    const Shortcut link = webShortcut("news");
    start({gone, link});
    const auto tooltipOf = [&](ID<Shortcut> id) {
        std::string text;
        std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& at) {
            if (dynamic_cast<Gtk::Label*>(&at) && at.get_has_tooltip()) text += at.get_tooltip_text().raw();
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) read(*child);
        };
        read(rowOf(id));
        return text;
    };
    EXPECT_EQ(tooltipOf(gone.id), ShortcutEditorRows::notInstalled);
    EXPECT_EQ(tooltipOf(link.id), "");
    EXPECT_EQ(store->library().find(gone.id)->target.appTarget()->bundleID, "org.example.Gone");
}

TEST_F(BarContentsTest, OnlyAGroupWithSomethingInItHasAFoldDot) {
    const Shortcut empty = Shortcut(ID<Shortcut>::make(), "Empty", Target::group(GroupTarget()));
    const Shortcut inner = Shortcut(ID<Shortcut>::make(), "Inner", Target::group(GroupTarget({empty})));
    const Shortcut outer = Shortcut(ID<Shortcut>::make(), "Outer", Target::group(GroupTarget({inner})));
    const Shortcut alone = Shortcut(ID<Shortcut>::make(), "Alone", Target::group(GroupTarget()));
    start({outer, alone});
    contents().setExpanded(outer.id, true);
    contents().setExpanded(inner.id, true);
    struct Case {
        const char* name;
        ID<Shortcut> id;
        std::size_t dots;
    };
    for (const Case& c : {Case{"a group holding a group", outer.id, 1}, Case{"a group holding an empty one", inner.id, 1},
                          Case{"an empty nested group", empty.id, 0}, Case{"an empty group", alone.id, 0}}) {
        std::vector<DisclosureDot*> dots;
        collect(rowOf(c.id), dots);
        EXPECT_EQ(dots.size(), c.dots) << c.name;
    }
}

// A review decided on the screen goes back to the bar it wrote, made or
// shown again in that turn, and lands on the first line written: every
// line from the top down to it has its row, not only the lines about it.
TEST_F(BarContentsTest, APaneShownOnALineBelowTheTopDrawsTheLinesAboveIt) {
    write("library.json", Library(1, {webShortcut("Old0"), webShortcut("Old1"), webShortcut("Old2"),
                                      webShortcut("Old3"), webShortcut("Old4")}));
    store = makeStore();
    settings = std::make_unique<AppSettings>(std::make_unique<PreferencesFile>(folder / "settings.json", executor));
    module = ManagerModule::make(executor, *settings, *store, &inbox);
    module->useEditor({icons, resolver, apps, bookmarks, PageTitle::fetcher(std::make_shared<PageTitle>())});
    // The window first shows another page, as it shows a review.
    module->route().setSelection(ManagerSelection::settings());
    module->request("");
    iterateUntil([&] { return module->window().window()->get_mapped(); });
    executor.runPending();
    settle();
    std::vector<Shortcut> added;
    for (int i = 0; i < 300; ++i) added.push_back(webShortcut("Added " + std::to_string(i)));
    store->mutate([&](Library& library) {
        library.shortcuts.insert(library.shortcuts.end(), added.begin(), added.end());
    });
    module->route().setSelection(ManagerSelection::bar(bar(0)));
    contents().focusOutline(added.front().id, "300 added.");
    settle();
    settle();
    ASSERT_EQ(contents().lines().size(), 305u);
    for (std::size_t i = 0; i <= 5; ++i) {
        const BarOutline::Line& line = contents().lines()[i];
        Gtk::Widget* row = contents().rowFor(line.row.id);
        std::vector<Gtk::Label*> labels;
        if (row) collect(*row, labels);
        EXPECT_TRUE(row && row->get_mapped() && !labels.empty() && labels.front()->get_text().raw() == line.shortcut->name)
            << line.shortcut->name << " is not drawn";
    }
}
