// The bar pane's toolbar and strip in the Manager window: "An App…" with a
// recording panel adds the chosen apps and opens the drawer on the last,
// Import hands the chosen document on and changes nothing itself, and the
// strip opens and highlights the shortcut of the drawer.
#include "Features/Manager/MenuBarStrip.hpp"
#include "Features/Proposals/ProposalFiles.hpp"

#include "ManagerModuleFixture.hpp"
#include "ManagerShot.hpp"

#include <gtkmm/button.h>
#include <gtkmm/menubutton.h>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

template <class T>
T* firstOfType(Gtk::Widget& root) {
    if (auto* found = dynamic_cast<T*>(&root)) return found;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling()) {
        if (T* found = firstOfType<T>(*child)) return found;
    }
    return nullptr;
}

class BarPaneAddingTest : public ManagerModuleTest {
public:
    BarContentsView& pane() {
        BarContentsView* contents = module->barContents();
        EXPECT_NE(contents, nullptr);
        return *contents;
    }
    // Opens the add menu as a click does and runs its line `index` (in the
    // menu's order: "A Link", "An App…", "A File or a Folder…", …).
    void runAddLine(int index) {
        auto* button = firstOfType<Gtk::MenuButton>(pane().toolbarStart());
        ASSERT_NE(button, nullptr);
        button->popup();
        settle();
        ASSERT_TRUE(button->get_menu_model());
        const std::string action = "add.row" + std::to_string(index);
        EXPECT_TRUE(gtk_widget_activate_action(GTK_WIDGET(button->gobj()), action.c_str(), nullptr));
        button->popdown();
        executor.runPending();
        settle();
    }
};

} // namespace

TEST_F(BarPaneAddingTest, AnAppAddsTheChosenAppsInOrderAndOpensTheThird) {
    std::vector<AddMenu::Pick> picks;
    start({webShortcut("Mail")});
    module->pick = [&](AddMenu::Pick pick, std::function<void(AddMenu::Drafts)> done) {
        picks.push_back(pick);
        AddMenu::Drafts drafts;
        for (const char* name : {"Files", "Terminal", "Text Editor"}) {
            drafts.push_back({Target::app(AppTarget(std::string("org.example.") + name)), name});
        }
        done(std::move(drafts));
    };
    runAddLine(1);
    EXPECT_EQ(picks, (std::vector<AddMenu::Pick>{AddMenu::Pick::apps}));
    const std::vector<Shortcut>& shortcuts = store->library().shortcuts;
    ASSERT_EQ(shortcuts.size(), 4u);
    EXPECT_EQ(shortcuts[1].name, "Files");
    EXPECT_EQ(shortcuts[2].name, "Terminal");
    EXPECT_EQ(shortcuts[3].name, "Text Editor");
    EXPECT_TRUE(module->drawer().isOpen());
    EXPECT_EQ(module->drawer().editing(), shortcuts[3].id);

    // The strip shows the four and highlights the one in the drawer.
    auto* strip = firstOfType<MenuBarStrip>(pane().stripSlot());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->preview().shortcuts().size(), 4u);
    EXPECT_EQ(strip->preview().editing(), shortcuts[3].id);
    saveManagerShot(*module->window().window(), "manager-bar-with-strip");

    // A click on the first icon opens it in the drawer.
    MenuBarPreviewRules::Layout layout = strip->preview().currentLayout();
    const MenuBarPreviewRules::Span first = layout.shortcuts.at(0);
    strip->preview().clickAt(first.x + 1, MenuBarPreview::inset + 1);
    executor.runPending();
    EXPECT_EQ(module->drawer().editing(), shortcuts[0].id);
    EXPECT_EQ(strip->preview().editing(), shortcuts[0].id);
}

TEST_F(BarPaneAddingTest, ImportHandsTheChosenDocumentOnAndChangesNothing) {
    start({webShortcut("Mail"), Shortcut::divider(""), webShortcut("News")});
    saveManagerShot(*module->window().window(), "manager-bar");
    std::vector<std::filesystem::path> handed;
    module->openDocument = [&](const std::filesystem::path& file) { handed.push_back(file); };
    int panels = 0;
    std::optional<std::filesystem::path> choice;
    ProposalFiles::Panels documents;
    documents.open = [&](Gtk::Window*, ProposalFiles::OpenAnswer answer) {
        ++panels;
        answer(choice);
    };
    module->chooseDocument = [&](std::function<void(const std::filesystem::path&)> chosen) {
        ProposalFiles::chooseAndOpen(documents, nullptr, std::move(chosen));
    };
    Gtk::Button* import = firstOfType<Gtk::Button>(pane().toolbarEnd());
    ASSERT_NE(import, nullptr);
    EXPECT_EQ(import->get_tooltip_text(), "Open a .vellquin document and review what it would add");
    const Library before = store->library();

    g_signal_emit_by_name(import->gobj(), "clicked");
    EXPECT_EQ(panels, 1);
    EXPECT_TRUE(handed.empty()) << "cancelled";
    choice = folder / "proposal.vellquin";
    g_signal_emit_by_name(import->gobj(), "clicked");
    EXPECT_EQ(handed, (std::vector<std::filesystem::path>{folder / "proposal.vellquin"}));
    EXPECT_EQ(store->library(), before);
}
