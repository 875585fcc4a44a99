/*
 * Joins the manager's window, its pages, the editor drawer and the notices to the library store
 * and the route. A selection set in the route closes the drawer and, for a bar, activates it in
 * the store; the store's signals in turn move the route when another bar is showing. What has to
 * outlast a single window view (page providers, kept pages, notice state, the drawer) is held by
 * the module and handed to each new view as it is made. The module's callbacks mostly hold it
 * weakly and do nothing once it is gone. Work that could take away the widget whose press is still
 * being handled is posted to the executor for a later turn.
 */
#include "Features/Manager/ManagerModule.hpp"

#include "Core/AppSettings.hpp"
#include "Features/Editor/BrowsingRows.hpp"
#include "Features/Editor/LinkSection.hpp"
#include "Features/Editor/OpenWithPicker.hpp"
#include "Features/Manager/MenuBarStrip.hpp"
#include "Features/Opening/BrowserCatalog.hpp"
#include "Features/Opening/OpenWithCatalog.hpp"
#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ProposalReviewView.hpp"
#include "Links/WebAddress.hpp"
#include "Storage/LibraryStore.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/Dialogs.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/SymbolImage.hpp"
#include "UI/SymbolRegistry.hpp"

#include <gtkmm/button.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>

#include <gdk/gdkkeysyms.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <utility>

namespace vellquin {

std::shared_ptr<ManagerModule> ManagerModule::make(Executor& executor, AppSettings& settings, LibraryStore& store,
                                                   ProposalInbox* inbox) {
    // weak_from_this() is empty until a shared_ptr owns the object, so the wiring comes after this
    // line. Done in the constructor, it would give the callbacks a weak pointer that never locks.
    std::shared_ptr<ManagerModule> module(new ManagerModule(executor, settings, store, inbox));
    module->wire();
    return module;
}

ManagerModule::ManagerModule(Executor& executor, AppSettings& settings, LibraryStore& store, ProposalInbox* inbox)
    : executor_(executor), settings_(settings), store_(store), inbox_(inbox) {}

// The store, the inbox and the notices are not owned here and may live on, so the slots put in
// their signals are taken out by hand.
ManagerModule::~ManagerModule() {
    for (auto& connection : connections_) connection.disconnect();
}

// A window that exists but is hidden counts as not open, so callers get null for it.
Gtk::Window* ManagerModule::openWindow() const {
    Gtk::Window* window = window_ ? window_->window() : nullptr;
    return window && window->get_visible() ? window : nullptr;
}

// The window's maker and the selection handler use drawer_ without a check, and wireDrawer()
// creates it only further down. Neither the window may be shown nor the route changed until this
// method has returned.
void ManagerModule::wire() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    window_ = std::make_unique<ManagerWindowController>(settings_.file(), executor_, [weak]() -> Gtk::Widget* {
        auto module = weak.lock();
        if (!module) return nullptr;
        auto* view = Gtk::make_managed<ManagerView>(module->route_, module->store_, module->inbox_,
                                                    module->settings_.file(), module->executor_);
        // Looked at once, as the view is made: a hook set while a window already has its view
        // reaches the sidebar only with the next view.
        if (module->exportBar) {
            view->sidebar().exportBar = [weak](ID<Bar> bar) {
                if (auto module = weak.lock()) module->exportBar(bar);
            };
        }
        view->sidebar().deleteSession = [weak](ID<Session> id) {
            if (auto module = weak.lock()) module->deleteFromSidebar(id);
        };
        // Escape closes the drawer from anywhere in the window; bubbling, so
        // a field or an open picker takes its own Escape first.
        auto keys = Gtk::EventControllerKey::create();
        keys->signal_key_pressed().connect(
            [weak](guint key, guint, Gdk::ModifierType state) {
                auto module = weak.lock();
                // Only these four modifiers are compared, so Escape still closes the drawer with
                // Caps Lock or Num Lock on, while Shift+Escape is passed along.
                const auto modifiers = state & (Gdk::ModifierType::SHIFT_MASK | Gdk::ModifierType::CONTROL_MASK |
                                                Gdk::ModifierType::ALT_MASK | Gdk::ModifierType::SUPER_MASK);
                if (!module || key != GDK_KEY_Escape || modifiers != Gdk::ModifierType{} || !module->drawer_->isOpen()) {
                    return false;
                }
                module->drawer_->clearEditing();
                return true;
            },
            false);
        view->add_controller(keys);
        // A button acts as its key is let go: the key counts until the turn
        // after that.
        auto activating = Gtk::EventControllerKey::create();
        // Capturing lets the view see the key before the focused widget can consume it. The
        // handler returns false, so the key still does its ordinary work.
        activating->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
        const auto activates = [](guint key) {
            return key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_ISO_Enter || key == GDK_KEY_space ||
                   key == GDK_KEY_KP_Space;
        };
        activating->signal_key_pressed().connect(
            [weak, activates](guint key, guint, Gdk::ModifierType) {
                // Each press writes the flag afresh. Return sets it, and a drawer opened by that
                // press takes the keyboard; a Tab pressed next sets it back to false.
                if (auto module = weak.lock()) module->keyed_ = activates(key);
                return false;
            },
            false);
        activating->signal_key_released().connect([weak, activates](guint key, guint, Gdk::ModifierType) {
            auto module = weak.lock();
            if (!module || !activates(key)) return;
            module->executor_.post([weak] {
                if (auto module = weak.lock()) module->keyed_ = false;
            });
        });
        view->add_controller(activating);
        view->setNoticeShown(module->noticeShown_);
        view->setNoticeAction(module->noticeAction());
        if (module->notices_) view->showNotices(module->notices_->all());
        // The drawer's widget belongs to the module rather than to a view, so a shortcut still
        // being edited shows up again in the new view.
        if (module->drawer_->isOpen()) view->openDrawer(*module->editorDrawer_);
        // Before the pages are asked for: the bar's provider looks at the
        // view's page, and a view of an earlier window is gone.
        module->view_ = view;
        for (Gtk::Widget* kept : module->keptPages_) view->keepPage(*kept);
        for (const auto& [kind, provider] : module->providers_) view->setPageProvider(kind, provider);
        view->titleChanged().connect([weak] {
            auto module = weak.lock();
            // While the first view is being made the window may not exist yet; show() sets that
            // first title itself.
            if (module && module->view_ && module->window_->window()) {
                module->window_->window()->set_title(module->view_->title());
            }
        });
        // A request made before the window was, or while it was hidden.
        module->takeEditRequestLater();
        return view;
    });

    providers_[ManagerSelection::Kind::session] = [weak](const ManagerSelection& selection) -> Gtk::Widget* {
        auto module = weak.lock();
        if (!module || !selection.sessionID()) return nullptr;
        auto* detail = Gtk::make_managed<SessionDetailView>(*selection.sessionID(), module->store_, module->executor_,
                                                            module->accountOperations());
        // With no hook the page keeps whatever way of asking it was made with.
        if (module->ask) detail->ask = module->ask;
        return detail;
    };

    connections_.push_back(route_.selectionChanged().connect([weak] {
        auto module = weak.lock();
        if (!module) return;
        // Another page closes the drawer before anything else changes.
        module->drawer_->clearEditing();
        // Picking a bar makes it the showing bar; a bar that is gone (or
        // cannot be shown) gives way to the showing one.
        if (auto bar = module->route_.selection() ? module->route_.selection()->barID() : std::nullopt) {
            // The bar's pane turns to it first, so it draws the bar once,
            // when the store shows it.
            if (BarContentsView* contents = module->barContents()) contents->showBar(*bar);
            // If the store turns to the bar, its signal leads to followShowingBar(), which finds
            // the route already on that bar and leaves it alone.
            module->store_.activate(*bar);
        }
        // This catches a bar the store did not take. With bar A showing and a vanished bar B
        // selected, the route is set to A, the handler runs again for A, the two agree and it ends
        // there.
        module->followShowingBar();
    }));
    // Both signals matter: the showing bar may change by itself, or a store that was still reading
    // may only now have bars to show.
    for (sigc::signal<void()>* changed : {&store_.activeBarIDChanged(), &store_.barsChanged()}) {
        connections_.push_back(changed->connect([weak] {
            if (auto module = weak.lock()) module->followShowingBar();
        }));
    }
    wireDrawer();
    providers_[ManagerSelection::Kind::bar] = [weak](const ManagerSelection& selection) -> Gtk::Widget* {
        auto module = weak.lock();
        if (!module || !selection.barID()) return nullptr;
        // The pane showing a bar shows the next one in the rows it has; one
        // kept since it showed starts over.
        if (BarContentsView* contents = module->barContents()) {
            contents->showBar(*selection.barID());
            return contents;
        }
        if (BarContentsView* kept = module->keptPane_.get()) {
            kept->startOver(*selection.barID());
            return kept;
        }
        return module->makeBarContents(*selection.barID());
    };
}

// Makes the pane, ties it to the drawer, fills its toolbars and registers it to be kept. Without
// an editor the pane has no icons, no drop handlers and no menu bar strip.
Gtk::Widget* ManagerModule::makeBarContents(ID<Bar> bar) {
    BarContentsView::Drops drops;
    if (editor_) {
        // The drop handlers below hold references to these two, which must therefore outlive the
        // pane.
        WorkspaceApps& apps = editor_->apps;
        const BookmarkAccess& bookmarks = editor_->bookmarks;
        drops.hasApp = [&apps](const URL& url) { return apps.urlForApplication(url).has_value(); };
        drops.draft = [&bookmarks](const URL& url) { return TargetFactory::draft(url, bookmarks); };
    }
    auto* view = Gtk::make_managed<BarContentsView>(bar, store_, editor_ ? &editor_->icons : nullptr, std::move(drops));
    DrawerController& drawer = *drawer_;
    view->onEdit = [&drawer, weak = weak_from_this()](const Shortcut& shortcut, std::optional<ID<Shortcut>> parent,
                                                       const EditorOpening& opening) {
        // Left here before the drawer is told to edit, because the draftChanged handler in
        // wireDrawer() takes the words out as the drawer opens. Empty words are not stored, since
        // even an empty stored string would move the keyboard.
        if (auto module = weak.lock(); module && !opening.said.empty()) module->openingSaid_ = opening.said;
        drawer.edit(shortcut, parent, opening);
    };
    view->editing = [&drawer] { return drawer.editing(); };
    // Unlike the Add and Import hooks, which are looked up at each use, this one is tested once; a
    // pane made before it is set gets no exportGroup here.
    if (exportShortcut) {
        std::weak_ptr<ManagerModule> weak = weak_from_this();
        view->exportGroup = [weak](const Shortcut& shortcut) {
            if (auto module = weak.lock()) module->exportShortcut(shortcut);
        };
    }
    // The view is trackable: the connection ends with it.
    drawer.draftChanged().connect(sigc::mem_fun(*view, &BarContentsView::followEditing));
    // A drawer already open gave its signal before this pane existed, so the pane is brought level
    // once by hand.
    view->followEditing();
    // Comes after onEdit is set, because the Add menu copies that callback from the view.
    fillBarContents(*view);
    keptPane_.keep(view);
    keepPage(*view);
    // Sent last, so listeners receive a pane that is wired, filled and already among the kept
    // pages.
    barContentsMade_.emit(*view);
    return view;
}

void ManagerModule::keepPage(Gtk::Widget& page) {
    // A page kept twice stops here, so it gets one destroy handler and is passed to the view once.
    if (!keptPages_.insert(&page).second) return;
    // Forgotten as it goes, so no later page takes its place in the set.
    page.signal_destroy().connect([weak = weak_from_this(), &page] {
        if (auto module = weak.lock()) module->keptPages_.erase(&page);
    });
    // With no view yet the set alone remembers the page, and the window's maker hands it over
    // later.
    if (view_) view_->keepPage(page);
}

void ManagerModule::fillBarContents(BarContentsView& view) {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    // Shared, because the toolbar's button and the button of the empty pane are both attached to
    // this one menu.
    auto menu = std::make_shared<AddMenu>(store_, executor_);
    menu->onEdit = view.onEdit;
    // The hook is looked up when a choice is made, so it may be set after the pane. Without one
    // the choice ends here and done is not called.
    menu->pick = [weak](AddMenu::Pick choice, std::function<void(AddMenu::Drafts)> done) {
        auto module = weak.lock();
        if (module && module->pick) module->pick(choice, std::move(done));
    };
    menu->catalogue = [weak] {
        auto module = weak.lock();
        return module && module->catalogue ? module->catalogue() : std::vector<DeepLinkCatalog::App>{};
    };
    auto* add = Gtk::make_managed<Gtk::MenuButton>();
    AddMenu::attach(menu, *add);
    view.toolbarStart().append(*add);
    AddMenu::attach(menu, view.emptyAddButton());

    auto* import = Gtk::make_managed<Gtk::Button>();
    auto* face = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::HORIZONTAL, 6);
    face->append(*Gtk::make_managed<SymbolImage>("square.and.arrow.down", 14, 16));
    face->append(*Gtk::make_managed<Gtk::Label>("Import"));
    import->set_child(*face);
    // The button holds a box with a symbol and a label rather than a label of its own, so its name
    // is given outright.
    AccessibleNames::name(*import, "Import");
    AccessibleNames::tooltip(*import, "Open a .vellquin document and review what it would add");
    import->signal_clicked().connect([weak] {
        auto module = weak.lock();
        if (!module || !module->chooseDocument) return;
        // Nothing changes until the review's Apply.
        module->chooseDocument([weak](const std::filesystem::path& file) {
            auto module = weak.lock();
            if (module && module->openDocument) module->openDocument(file);
        });
    });
    view.toolbarEnd().append(*import);

    // The strip needs the editor's icons; the Add and Import buttons above do without them and are
    // there either way.
    if (!editor_) return;
    auto* strip = Gtk::make_managed<MenuBarStrip>(store_, editor_->icons, iconsArrived);
    DrawerController& drawer = *drawer_;
    // No parent and no words to say go with this opening, so the keyboard moves to the editor only
    // if a key opened it.
    strip->onEdit = [&drawer](const Shortcut& shortcut) { drawer.edit(shortcut, std::nullopt, EditorOpening::plain); };
    strip->setEditing(drawer.editing());
    // The lambda holds a bare pointer to the strip; track_obj ends the connection when the strip
    // is destroyed, so the pointer is not used after that.
    drawer.draftChanged().connect(sigc::track_obj([strip, &drawer] { strip->setEditing(drawer.editing()); }, *strip));
    view.stripSlot().append(*strip);
}

// Null both when there is no view and when the page is of another kind, such as an account or a
// review, so callers test the result before using it.
BarContentsView* ManagerModule::barContents() const {
    return view_ ? dynamic_cast<BarContentsView*>(view_->page()) : nullptr;
}

// Makes the controller first, then the widget that refers to it, and then the handlers that use
// both.
void ManagerModule::wireDrawer() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    drawer_ = std::make_unique<DrawerController>(store_, inbox_, [weak](const Shortcut& shortcut) {
        // A link still at the blank address was just added: its editor
        // starts in the Address field.
        const URLTarget* link = shortcut.target.urlTarget();
        const bool isNew = link && link->url.text() == WebAddress::blank;
        auto draft = std::make_unique<ShortcutDraft>(shortcut, isNew, &SymbolRegistry::contains);
        auto module = weak.lock();
        // Without an editor the draft is still made, only with no app claim set on it.
        if (module && module->editor_) draft->setAppClaim(module->editor_->resolver.claims());
        return draft;
    });
    editorDrawer_ = std::make_unique<EditorDrawer>(
        *drawer_, executor_,
        [weak](ShortcutDraft& draft, ShortcutEditorView::Inputs inputs) -> Gtk::Widget* {
            auto module = weak.lock();
            return module ? module->makeForm(draft, std::move(inputs)) : nullptr;
        },
        [weak](const std::string& name) -> std::optional<ID<Session>> {
            auto module = weak.lock();
            // When the store gives no id, the drawer's new-session callback returns without
            // calling its completion, so the form hears of no new account.
            return module ? module->store_.addSession(name) : std::nullopt;
        });
    // Connected after EditorDrawer was made, and slots run in the order they were connected. By
    // the time this one runs, the drawer has rebuilt its form and noted whether the keyboard was
    // in it, which the closing branch relies on.
    connections_.push_back(drawer_->draftChanged().connect([weak] {
        auto module = weak.lock();
        if (!module || !module->view_) return;
        if (module->drawer_->isOpen()) {
            // Remembered for the closing branch, which runs when the drawer is no longer open on a
            // shortcut but must still find the line it came from.
            module->edited_ = module->drawer_->editing();
            if (!module->view_->isDrawerOpen()) module->view_->openDrawer(*module->editorDrawer_);
            // Opened by keys (Return on a line, its gear, a review line's
            // edit button), the editor takes the keyboard once it shows.
            // So does one opened with words to say.
            std::optional<std::string> said = std::exchange(module->openingSaid_, std::nullopt);
            // Return on a line gives keyed_ true and no words, so the editor takes the keyboard. A
            // plain mouse click gives neither, and the keyboard stays put. A click that comes with
            // words moves it and has them said.
            if (module->keyed_ || said) {
                module->executor_.post([weak, said = said.value_or("")] {
                    auto module = weak.lock();
                    // Checked again, because the drawer may have been closed or the view gone
                    // before this turn came.
                    if (module && module->drawer_->isOpen() && module->view_) module->editorDrawer_->takeKeyboard(said);
                });
            }
        } else {
            // Asked before closeDrawer(), which takes the drawer out of the view. The first half
            // covers a keyboard that was in the form just removed, the second one that is still in
            // the drawer, for example on a header button.
            const bool hadFocus = module->editorDrawer_->hadFocusAtLastForm() ||
                                  KeyboardFocus::isWithin(*module->editorDrawer_);
            module->view_->closeDrawer();
            // The keyboard goes back to the line the drawer edited: the
            // review's or the outline's.
            auto* review = dynamic_cast<ProposalReviewView*>(module->view_->page());
            if (hadFocus && review) {
                // When no shortcut was remembered, or the review has no entry to focus for it, the
                // keyboard goes to the first control of the review that takes it, so that it is
                // not lost.
                if (!module->edited_ || !review->focusEntry(*module->edited_)) {
                    review->child_focus(Gtk::DirectionType::TAB_FORWARD);
                }
            } else if (BarContentsView* contents = module->barContents(); hadFocus && contents) {
                contents->focusOutline(module->edited_);
            }
            // Cleared so that a later close cannot send the keyboard to a line from an earlier
            // edit.
            module->edited_.reset();
        }
    }));
    connections_.push_back(store_.editRequestChanged().connect([weak] {
        auto module = weak.lock();
        // The signal also tells of a request being cleared, which needs no action.
        if (module && module->store_.editRequest()) module->takeEditRequestLater();
    }));
    if (inbox_) {
        // A proposal applied or declined takes its open shortcut with it.
        connections_.push_back(inbox_->proposalChanged().connect([weak] {
            auto module = weak.lock();
            // Only a proposed shortcut goes with its proposal; one from the library that is open
            // in the drawer stays open.
            if (module && !module->inbox_->proposal() && module->drawer_->editingProposed()) {
                module->drawer_->clearEditing();
            }
            // With nothing left to review, the window goes back to the bar
            // (the showing one, which an import fills), once the press that
            // applied it has been handled.
            if (module && !module->inbox_->proposal()) {
                module->executor_.post([weak] {
                    auto module = weak.lock();
                    // Asked again on the later turn: a new proposal may have arrived since, and
                    // then the review stays on screen.
                    if (!module || module->inbox_->proposal()) return;
                    const std::optional<ManagerSelection>& now = module->route_.selection();
                    const std::optional<ID<Bar>>& showing = module->store_.activeBarID();
                    // Someone who has already moved to another page is left there, and without a
                    // showing bar there is nowhere to go.
                    if (!now || now->kind != ManagerSelection::Kind::proposal || !showing) return;
                    // Decided on the screen by a person at the keyboard (or
                    // with it nowhere else): it lands on the line written,
                    // else the bar's, and what was done is said there.
                    auto* review = module->view_ ? dynamic_cast<ProposalReviewView*>(module->view_->page()) : nullptr;
                    // The decision and the keyboard's place are both read before the route
                    // changes, since the page shown afterwards is the bar's and the review can no
                    // longer be reached through the view.
                    std::optional<ProposalReviewView::Decision> decision = review ? review->takeDecision() : std::nullopt;
                    const bool landsHere =
                        review && (KeyboardFocus::isWithin(*review) || !KeyboardFocus::current(*review));
                    module->route_.setSelection(ManagerSelection::bar(*showing));
                    BarContentsView* contents = module->barContents();
                    // barContents() is asked only after the route has moved, so it finds the bar's
                    // pane. With the keyboard elsewhere, say in the sidebar, landsHere is false
                    // and it is not pulled away.
                    if (decision && landsHere && contents) contents->focusOutline(decision->landing, decision->said);
                });
            }
        }));
    }
}

// Only the asking is posted. The drawer is given no id and takes the request up itself when the
// turn comes, after the signal or window making that led here is done.
void ManagerModule::takeEditRequestLater() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    executor_.post([weak] {
        if (auto module = weak.lock()) module->drawer_->takeEditRequest();
    });
}

// Has to come before the first pane is made: makeBarContents() and fillBarContents() look at the
// editor once for each pane, while makeForm() looks again for each form.
void ManagerModule::useEditor(Editor editor) { editor_.emplace(editor); }

Gtk::Widget* ManagerModule::makeForm(ShortcutDraft& draft, ShortcutEditorView::Inputs inputs) {
    // A null form leaves the drawer with its header and nothing under it.
    if (!editor_) return nullptr;
    // The settings are reached through a pointer and asked at each call, so the form sees the
    // browsing settings as they are then and not as they were when it was made.
    ShortcutEditorView::Environment environment{editor_->icons, editor_->resolver, executor_,
                                                [settings = &settings_] { return settings->browsing(); },
                                                editor_->fetchTitle, {}};
    WorkspaceApps& apps = editor_->apps;
    const BookmarkAccess& bookmarks = editor_->bookmarks;
    ShortcutEditorView::Parts parts;
    parts.linkSection = [&apps](ShortcutEditorView& form) {
        return Gtk::make_managed<LinkSection>(form, apps, [&apps](Gtk::Window* parent, auto done) {
            BrowserCatalog::pickOther(apps, parent, std::move(done));
        });
    };
    // The folder app is asked for each time a picker is made; with no function for it, the picker
    // gets none.
    parts.openWithPicker = [&apps, &bookmarks, folderApp = editor_->folderApp](ShortcutEditorView& form) {
        return Gtk::make_managed<OpenWithPicker>(
            form.draft(), bookmarks, apps,
            [&apps](Gtk::Window* parent, auto done) { OpenWithCatalog::pickOther(apps, parent, std::move(done)); },
            folderApp ? folderApp() : std::nullopt);
    };
    parts.browsingRows = [](ShortcutEditorView& form) { return Gtk::make_managed<BrowsingRows>(form); };
    return Gtk::make_managed<ShortcutEditorView>(draft, std::move(environment), std::move(inputs), std::move(parts));
}

// Moves the route to the store's showing bar, but only from another bar or from the empty start
// show() left waiting. With bar A selected and B showing it selects B; with an account or a
// proposal selected it does nothing.
void ManagerModule::followShowingBar() {
    const std::optional<ManagerSelection>& selection = route_.selection();
    const std::optional<ID<Bar>>& showing = store_.activeBarID();
    // Any selection ends the wait, so a bar that turns up late does not pull the person off a page
    // already chosen.
    if (selection) awaitsShowingBar_ = false;
    if (!selection && awaitsShowingBar_ && showing) {
        // Cleared before the route is set, because setSelection() brings control back into this
        // method through selectionChanged.
        awaitsShowingBar_ = false;
        route_.setSelection(ManagerSelection::bar(*showing));
        return;
    }
    if (!selection || selection->kind != ManagerSelection::Kind::bar || !showing) return;
    // The comparison is what ends the round between route and store: once both name the same bar,
    // nothing more is set.
    if (*selection->barID() != *showing) route_.setSelection(ManagerSelection::bar(*showing));
}

// Each operation looks up its hook when called, so accounts may be filled in after the page is
// made. With no hook the call ends there, and a done that came with it is not run.
SessionDetailView::Operations ManagerModule::accountOperations() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    SessionDetailView::Operations operations;
    operations.siteCount = [weak](ID<Session> id, std::function<void(std::optional<std::size_t>)> done) {
        auto module = weak.lock();
        if (module && module->accounts.siteCount) module->accounts.siteCount(id, std::move(done));
    };
    operations.clearData = [weak](ID<Session> id, std::function<void()> done) {
        auto module = weak.lock();
        if (module && module->accounts.clearData) module->accounts.clearData(id, std::move(done));
    };
    operations.deleteSession = [weak](ID<Session> id) {
        auto module = weak.lock();
        if (module && module->accounts.deleteSession) module->accounts.deleteSession(id);
    };
    return operations;
}

// The hook goes before the dialog. With neither a hook nor a view the answer is never called, so a
// deletion waiting on it does not happen.
void ManagerModule::askQuestion(const SessionQuestion& question, std::function<void(bool)> answer) {
    if (ask) {
        ask(question, std::move(answer));
    } else if (view_) {
        askInDialog(*view_)(question, std::move(answer));
    }
}

// Works in up to two steps: the stored usage may settle whether to ask, and if it gives no cause
// the account's sites are counted first. Either way decide() then asks or deletes at once.
void ManagerModule::deleteFromSidebar(ID<Session> id) {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    auto decide = [weak, id](bool asks) {
        auto module = weak.lock();
        if (!module) return;
        auto remove = [weak, id](bool yes) {
            auto module = weak.lock();
            if (yes && module && module->accounts.deleteSession) module->accounts.deleteSession(id);
        };
        if (!asks) {
            remove(true);
            return;
        }
        // Looked up only now, since counting may have taken a while. An account no longer in the
        // store leaves the name empty.
        std::string name;
        for (const Session& account : module->store_.sessions()) {
            if (account.id == id) name = account.name;
        }
        module->askQuestion(SessionQuestion::remove(name), remove);
    };
    const std::optional<std::int64_t> usage = store_.usage(id);
    // With usage that already calls for a question there is no need to count. Without a way to
    // count, the usage alone decides, and that may mean deleting without asking.
    if (SessionQuestion::asksBeforeDeleting(usage, std::nullopt) || !accounts.siteCount) {
        decide(SessionQuestion::asksBeforeDeleting(usage, std::nullopt));
        return;
    }
    accounts.siteCount(id, [decide](std::optional<std::size_t> sites) {
        // The usage was found above to be no reason to ask, so 0 is passed for it and the number
        // of sites decides.
        decide(SessionQuestion::asksBeforeDeleting(0, sites));
    });
}

void ManagerModule::setPageProvider(ManagerSelection::Kind kind, ManagerView::PageProvider provider) {
    // The copy is stored before the original is moved into the view below. The stored one serves
    // later views and replaces the module's own provider if the kind already has one.
    providers_[kind] = provider;
    if (view_) view_->setPageProvider(kind, std::move(provider));
}

void ManagerModule::editShortcut(ID<Shortcut> id, const EditorOpening& opening) {
    // Stored before the window is shown, so a view made by that show finds the request waiting.
    store_.setEditRequest(LibraryStore::EditRequest(id, opening.linkTemplate, opening.appHint));
    // The editor works on the showing bar.
    const std::optional<ID<Bar>>& showing = store_.activeBarID();
    // With no bar showing the route is emptied; if the window has not been made yet, show() then
    // waits for the store to name a bar.
    request(ManagerRequest{ManagerRequest::Kind::select,
                           showing ? std::optional(ManagerSelection::bar(*showing)) : std::nullopt});
}

void ManagerModule::request(std::string_view text) { request(ManagerRequest::parse(text)); }

void ManagerModule::request(const ManagerRequest& request) {
    // Set before show(), which would otherwise choose the showing bar for a first window. Requests
    // of other kinds leave the route as it is and only bring up the window.
    if (request.kind == ManagerRequest::Kind::select) route_.setSelection(request.selection);
    show();
}

void ManagerModule::show() {
    // Read before window_->show(), after which the window exists and a first opening can no longer
    // be told from a later one.
    const bool first = !window_->window();
    // The window opens on the showing bar unless something was routed; a
    // store still reading its folder names it later.
    if (first && !route_.selection()) {
        if (store_.activeBarID()) {
            route_.setSelection(ManagerSelection::bar(*store_.activeBarID()));
        } else {
            awaitsShowingBar_ = true;
        }
    }
    window_->show();
    if (first && view_ && window_->window()) window_->window()->set_title(view_->title());
}

void ManagerModule::followTray(sigc::signal<void()>& noWatcher, sigc::signal<void()>& appeared) {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    connections_.push_back(noWatcher.connect([weak] {
        auto module = weak.lock();
        if (!module) return;
        // Kept in the module and set before show(), because a view made by that call reads it.
        module->noticeShown_ = true;
        if (module->view_) module->view_->setNoticeShown(true);
        // The app must not stay invisible.
        module->show();
    }));
    // Only the notice goes when a tray appears; a window that was opened for it stays open.
    connections_.push_back(appeared.connect([weak] {
        auto module = weak.lock();
        if (!module) return;
        module->noticeShown_ = false;
        if (module->view_) module->view_->setNoticeShown(false);
    }));
}

void ManagerModule::followNotices(Notices& notices) {
    // Held as a bare pointer, so the notices must outlive the module. It is set before any show()
    // below, since a new view takes its notices from here.
    notices_ = &notices;
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    connections_.push_back(notices.added().connect([weak](const Notices::Notice& notice) {
        auto module = weak.lock();
        if (!module) return;
        if (module->view_) module->view_->showNotices(module->notices_->all());
        if (notice.opensManager) module->show();
    }));
    connections_.push_back(notices.changed().connect([weak] {
        auto module = weak.lock();
        if (module && module->view_) module->view_->showNotices(module->notices_->all());
    }));
    // Views made later get the action from the window's maker; this is for one already there.
    if (view_) view_->setNoticeAction(noticeAction());
    if (notices.all().empty()) return;
    if (view_) view_->showNotices(notices.all());
    // Notices that came before this call sent their signal unheard, so they are caught up with
    // here. Of three waiting, one that opens the manager is enough, and the window is shown once.
    const bool opens = std::any_of(notices.all().begin(), notices.all().end(),
                                   [](const Notices::Notice& notice) { return notice.opensManager; });
    if (opens) show();
}

std::function<void(const std::string&)> ManagerModule::noticeAction() {
    std::weak_ptr<ManagerModule> weak = weak_from_this();
    return [weak](const std::string& key) {
        auto module = weak.lock();
        if (!module) return;
        // On a later turn: the action may take away the notice whose button
        // is still telling its click.
        module->executor_.post([weak, key] {
            auto module = weak.lock();
            if (!module || !module->notices_) return;
            // Found by key on the later turn rather than held from the click: a notice removed in
            // between gives null, and the press then does nothing.
            const Notices::Notice* notice = module->notices_->find(key);
            // A copy: the action may replace or remove its own notice.
            std::function<void()> action = notice ? notice->action : nullptr;
            if (action) action();
        });
    };
}

void ManagerModule::alert(const std::string& heading, const std::string& text) {
    Dialogs::Alert said;
    said.heading = heading;
    said.text = text;
    Dialogs::alert(Dialogs::windowInFront(), said);
}

void ManagerModule::alert(const std::string& heading, const std::string& text, const std::string& actionLabel,
                          std::function<void()> action) {
    // Without an action the second button would do nothing, so a plain alert is shown instead.
    if (!action) return alert(heading, text);
    Dialogs::Question question;
    question.heading = heading;
    question.text = text;
    question.buttons = {"Close", actionLabel};
    // These are positions in the list of buttons: 1 is the action and the default, 0 is Close and
    // stands for cancelling. The action runs only for 1.
    question.defaultButton = 1;
    question.cancelButton = 0;
    Dialogs::ask(Dialogs::windowInFront(), question, [action = std::move(action)](std::size_t pressed) {
        if (pressed == 1) action();
    });
}

void ManagerModule::askBeforeQuitting(const std::string& text, std::function<void(QuitAnswer)> answer) {
    Dialogs::Question question;
    question.heading = "Quit Without Saving?";
    question.text = text;
    question.buttons = {"Quit Anyway", "Cancel", "Try Again"};
    // Try Again is the default, so accepting the dialog without choosing does not quit and lose
    // the unsaved changes.
    question.defaultButton = 2;
    question.cancelButton = 1;
    question.destructiveButton = 0;
    Dialogs::ask(Dialogs::windowInFront(), question, [answer = std::move(answer)](std::size_t pressed) {
        // Pressing 0 quits and 2 tries again; 1, or any other number, means staying, so an
        // unexpected answer cannot end the app.
        answer(pressed == 0 ? QuitAnswer::quit : pressed == 2 ? QuitAnswer::tryAgain : QuitAnswer::stay);
    });
}

} // namespace vellquin
