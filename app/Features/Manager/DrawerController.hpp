#pragma once
// What the Manager's editor drawer holds: the draft of the one shortcut open
// in it, and where its edits go. There is no save step: every change after
// which the draft can be finished is written at once, into the shown library
// (LibraryStore::mutate) or, for a shortcut of the pending proposal, into
// the proposal (ProposalInbox::replace). "Done" only closes the drawer.
//
// Writing (onFinishedChanged): the finished shortcut seen when the drawer
// opens is only remembered; each later value that differs from the last one
// seen is remembered and, when the draft can be finished, written. Another
// shortcut put into the open drawer counts as such a change.
//
// A new link still at the blank address is removed when the drawer closes,
// or when another shortcut takes the drawer, but only while its stored copy
// is still blank: a link typed, written and then erased keeps what was
// written.
//
// Edit requests (LibraryStore::editRequest) are taken by takeEditRequest(),
// which the owner runs on a later turn than the change that set them; a
// request whose shortcut is not in the shown library is dropped and logged
// rather than left pending, so an equal later request is a change again.
//
// Free of GTK; main thread only.

#include "Core/EditorOpening.hpp"
#include "Features/Editor/ShortcutDraft.hpp"
#include "Library/Session.hpp"
#include "Library/Shortcut.hpp"

#include <sigc++/sigc++.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class LibraryStore;
class ProposalInbox;

class DrawerController {
public:
    // Makes the draft of a shortcut with the app-link claim given.
    using DraftMaker = std::function<std::unique_ptr<ShortcutDraft>(const Shortcut&)>;

    // The store, and the inbox when given, must outlive it.
    DrawerController(LibraryStore& store, ProposalInbox* inbox, DraftMaker makeDraft);
    ~DrawerController();
    DrawerController(const DrawerController&) = delete;
    DrawerController& operator=(const DrawerController&) = delete;

    // Opens a shortcut of the shown library; `parent` is the group that
    // directly holds it. A top-level shortcut whose draft finishes in
    // another form is written in that form at once.
    void edit(const Shortcut& shortcut, std::optional<ID<Shortcut>> parent, const EditorOpening& opening);
    // Opens a shortcut of the pending proposal; writes nothing itself.
    void editProposed(const Shortcut& shortcut, bool isMember);
    // The draft's finished shortcut may have changed.
    void onFinishedChanged();
    // Writes back the shortcut as it was when the draft was made and opens
    // a fresh draft of it, keeping the app hint and (when the fresh draft
    // finds none) the template.
    void revert();
    // Removes the shortcut from the shown library.
    void remove(ID<Shortcut> id);
    // Closes the drawer.
    void clearEditing();
    // Opens the shortcut the store's edit request names and clears it.
    void takeEditRequest();

    ShortcutDraft* draft() const { return draft_.get(); }
    bool isOpen() const { return draft_ != nullptr; }
    bool editingMember() const { return editingMember_; }
    bool editingProposed() const { return editingProposed_; }
    // The id of the shortcut in the drawer; the outline's selection.
    std::optional<ID<Shortcut>> editing() const;
    // The library shortcut in the drawer is no longer in the shown library
    // (deleted from the outline, or its bar left).
    bool editsRemovedShortcut() const;
    // The accounts the form offers: the store's, with the ones the pending
    // proposal adds or renames while a proposed shortcut is open.
    std::vector<Session> editorSessions() const;
    // The drawer's title: the shortcut's name as last written ("Shortcut"
    // without a draft or a name).
    std::string title() const;

    // The drawer opened, closed or took another draft (a new form is due).
    sigc::signal<void()>& draftChanged() { return draftChanged_; }
    // The title or the state of "Revert" may read differently.
    sigc::signal<void()>& headerChanged() { return headerChanged_; }

private:
    // Puts the draft into the drawer; `wasOpen` says whether the drawer
    // already showed one.
    void show(std::unique_ptr<ShortcutDraft> draft, bool wasOpen);
    // The previous draft's link is removed when its stored copy is still
    // at the blank address.
    void dropBlankLink();
    void write(const Shortcut& shortcut);

    LibraryStore& store_;
    ProposalInbox* inbox_;
    DraftMaker makeDraft_;
    std::unique_ptr<ShortcutDraft> draft_;
    bool editingMember_ = false;
    bool editingProposed_ = false;
    std::optional<Shortcut> lastSeen_;
    sigc::connection draftConnection_;
    sigc::connection libraryConnection_;
    sigc::signal<void()> draftChanged_;
    sigc::signal<void()> headerChanged_;
};

} // namespace vellquin
