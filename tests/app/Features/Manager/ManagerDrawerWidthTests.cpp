// Every form of the editor drawer laid out in the real Manager at the
// drawer's narrowest, standard and widest widths: nothing it draws passes
// the drawer's edges (a form wider than the drawer is clipped, never
// scrolled), and no picker's title is cut short. Pictures of the divider
// and link forms are kept when VELLQUIN_MANAGER_SHOT names a folder.
#include "Features/Editor/ShortcutEditorView.hpp"

#include "ManagerModuleFixture.hpp"
#include "app/Features/Editor/DraftFixtures.hpp"

#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <functional>
#include <sstream>
#include <string>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// What of the form sticks out of the drawer, one line each: the widget's
// type, its text when it has one, and its left and right edges in the
// drawer.
std::string outside(Gtk::Widget& drawer, Gtk::Widget& form, int width) {
    std::ostringstream out;
    std::function<void(Gtk::Widget&)> walk = [&](Gtk::Widget& widget) {
        if (!widget.get_visible() || !widget.get_child_visible() || !widget.get_mapped()) return;
        graphene_rect_t bounds;
        if (gtk_widget_compute_bounds(widget.gobj(), drawer.gobj(), &bounds)) {
            const float left = graphene_rect_get_x(&bounds);
            const float right = left + graphene_rect_get_width(&bounds);
            if (left < -0.5f || right > static_cast<float>(width) + 0.5f) {
                out << G_OBJECT_TYPE_NAME(widget.gobj());
                if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) out << " \"" << label->get_text() << '"';
                out << " from " << left << " to " << right << '\n';
            }
        }
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling()) walk(*child);
    };
    walk(form);
    return out.str();
}

// The pickers whose title is cut short, one line each: a form's row puts a
// picker under its text rather than squeeze it.
std::string cutTitles(Gtk::Widget& form) {
    std::ostringstream out;
    std::function<void(Gtk::Widget&, bool)> walk = [&](Gtk::Widget& widget, bool inPicker) {
        if (!widget.get_visible() || !widget.get_child_visible() || !widget.get_mapped()) return;
        inPicker = inPicker || dynamic_cast<Gtk::MenuButton*>(&widget);
        if (auto* label = dynamic_cast<Gtk::Label*>(&widget); label && inPicker) {
            if (pango_layout_is_ellipsized(label->get_layout()->gobj())) out << '"' << label->get_text() << "\"\n";
        }
        for (Gtk::Widget* child = widget.get_first_child(); child; child = child->get_next_sibling())
            walk(*child, inPicker);
    };
    walk(form, false);
    return out.str();
}

class ManagerDrawerWidthTest : public ManagerModuleTest {
public:
    void widen(int width) {
        ManagerView& manager = view();
        manager.dragDrawerEdge(manager.drawerWidth() - width);
        manager.endDrawerDrag();
    }
    // The drawer as it stands beside the page: its edge's handle and the
    // editor.
    Gtk::Widget& whole() { return *module->editorDrawer().get_parent()->get_parent(); }
    // Lets GTK lay the drawer out at its width.
    bool laidOut(int width) {
        EditorDrawer& drawer = module->editorDrawer();
        return iterateUntil([&] {
            settle();
            // A form just made is mapped before it is first allocated.
            return whole().get_width() == width && drawer.form() && drawer.form()->get_mapped() &&
                   drawer.form()->get_width() > 0;
        });
    }
};

Shortcut withName(Shortcut shortcut, std::string name) {
    shortcut.name = std::move(name);
    return shortcut;
}

URLTarget opening(OpenMode mode) {
    URLTarget fields;
    fields.openMode = mode;
    return fields;
}

Shortcut placed(Target::Kind kind, const std::string& path) {
    Bookmark bookmark({1, 2, 3}, path);
    Target target = kind == Target::Kind::folder ? Target::folder(FileTarget(bookmark)) : Target::file(FileTarget(bookmark));
    return Shortcut(ID<Shortcut>::make(), "Quarterly", std::move(target));
}

} // namespace

TEST_F(ManagerDrawerWidthTest, EveryFormFitsTheDrawerFromItsNarrowestToItsWidest) {
    const std::string longPath = "/home/a/Documents/Quarterly reports of the northern region/2026/Summary.pdf";
    struct Form {
        const char* name;
        Shortcut shortcut;
        EditorOpening opening = EditorOpening::plain;
    };
    const Form forms[] = {
        {"link", draftLink("https://news.example.org/a/rather/long/path?with=a&query=too", "News")},
        {"link in the system's browser", draftLink("https://mail.example/", "Mail", opening(OpenMode::system))},
        {"link in a window", draftLink("https://maps.example/", "Maps", opening(OpenMode::window))},
        {"new link copied in an app", draftBlankLink(), EditorOpening(std::nullopt, "Slack")},
        {"link into an app from its template", draftBlankLink(), EditorOpening(catalogueTemplate(slackChannel))},
        {"divider", draftOfKind(Target::Kind::divider)},
        {"divider heading", withName(draftOfKind(Target::Kind::divider), "Work")},
        {"group", draftOfKind(Target::Kind::group, "Tools")},
        {"app", draftOfKind(Target::Kind::app, "Calculator")},
        {"file", placed(Target::Kind::file, longPath)},
        {"folder", placed(Target::Kind::folder, "/home/a/Documents/Quarterly reports of the northern region")},
    };
    std::vector<Shortcut> shortcuts;
    for (const Form& form : forms) shortcuts.push_back(form.shortcut);
    start(shortcuts);

    for (int width : {320, 400, 720}) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.name) + " at " + std::to_string(width));
            // A new link closed blank is gone from the bar: it comes back.
            if (!store->library().find(form.shortcut.id)) {
                store->mutate([&](Library& library) { library.add(form.shortcut); });
            }
            module->edit(form.shortcut, std::nullopt, form.opening);
            executor.runPending();
            ASSERT_TRUE(view().isDrawerOpen());
            widen(width);
            ASSERT_TRUE(laidOut(width)) << "the drawer is " << whole().get_width() << " wide";
            EditorDrawer& drawer = module->editorDrawer();
            const int room = drawer.get_width();
            int minimum = 0, natural = 0, ignored = 0;
            drawer.form()->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
            EXPECT_LE(minimum, room) << "the form asks for more than the drawer";
            EXPECT_EQ(outside(drawer, *drawer.form(), room), "");
            EXPECT_EQ(cutTitles(*drawer.form()), "");
            if (width <= 400) {
                const std::string name = form.name;
                if (name == "divider" || name == "divider heading" || name == "link") {
                    std::string file = name == "divider heading" ? "divider-heading" : name;
                    shoot("drawer-" + file + "-" + std::to_string(width));
                }
            }
        }
    }
}
