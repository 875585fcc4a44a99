#include "Features/Manager/DrawerController.hpp"

#include "Features/Proposals/ProposalInbox.hpp"
#include "Links/WebAddress.hpp"
#include "Platform/Log.hpp"
#include "Storage/LibraryStore.hpp"

#include <utility>

namespace vellquin {

DrawerController::DrawerController(LibraryStore& store, ProposalInbox* inbox, DraftMaker makeDraft)
    : store_(store), inbox_(inbox), makeDraft_(std::move(makeDraft)) {
    // The title reads the name as the library holds it.
    libraryConnection_ = store_.libraryChanged().connect([this] {
        if (draft_) headerChanged_.emit();
    });
}

DrawerController::~DrawerController() {
    draftConnection_.disconnect();
    libraryConnection_.disconnect();
}

std::optional<ID<Shortcut>> DrawerController::editing() const {
    if (!draft_) return std::nullopt;
    return draft_->id();
}

bool DrawerController::editsRemovedShortcut() const {
    return draft_ && !editingProposed_ && !store_.library().find(draft_->id());
}

void DrawerController::edit(const Shortcut& shortcut, std::optional<ID<Shortcut>> parent,
                            const EditorOpening& opening) {
    // A blank link left behind by the shortcut that had the drawer goes,
    // as it would on closing; reopening the same one keeps it.
    if (draft_ && draft_->id() != shortcut.id) dropBlankLink();
    const bool wasOpen = draft_ != nullptr;
    editingMember_ = parent.has_value();
    editingProposed_ = false;
    std::unique_ptr<ShortcutDraft> draft = makeDraft_(shortcut);
    // A plain opening keeps the template the draft read from the address
    // itself: dropping it would write the link in another form on opening.
    if (opening.linkTemplate) draft->setLinkTemplate(opening.linkTemplate);
    draft->setAppHint(opening.appHint);
    const bool rewrite = !parent && draft->canFinish() && draft->finished() != shortcut;
    const Shortcut finished = draft->finished();
    show(std::move(draft), wasOpen);
    if (rewrite) write(finished);
}

void DrawerController::editProposed(const Shortcut& shortcut, bool isMember) {
    const bool wasOpen = draft_ != nullptr;
    editingMember_ = isMember;
    editingProposed_ = true;
    show(makeDraft_(shortcut), wasOpen);
}

void DrawerController::show(std::unique_ptr<ShortcutDraft> draft, bool wasOpen) {
    draftConnection_.disconnect();
    // The old draft outlives the form made for it, which goes while the
    // drawer hears of the change.
    std::unique_ptr<ShortcutDraft> old = std::exchange(draft_, std::move(draft));
    draftConnection_ = draft_->changed().connect([this] { onFinishedChanged(); });
    if (!wasOpen) lastSeen_ = draft_->finished();
    draftChanged_.emit();
    headerChanged_.emit();
    // Another shortcut put into the open drawer is a change like any other.
    if (wasOpen) onFinishedChanged();
}

void DrawerController::onFinishedChanged() {
    if (!draft_) return;
    Shortcut finished = draft_->finished();
    if (lastSeen_ && *lastSeen_ == finished) {
        headerChanged_.emit();
        return;
    }
    lastSeen_ = finished;
    if (draft_->canFinish()) write(finished);
    headerChanged_.emit();
}

void DrawerController::write(const Shortcut& shortcut) {
    if (editingProposed_) {
        if (inbox_) inbox_->replace(shortcut, store_);
        return;
    }
    store_.mutate([&](Library& library) { library.update(shortcut); });
}

void DrawerController::revert() {
    if (!draft_) return;
    const Shortcut original = draft_->original();
    write(original);
    std::unique_ptr<ShortcutDraft> fresh = makeDraft_(original);
    fresh->setAppHint(draft_->appHint());
    if (!fresh->linkTemplate()) fresh->setLinkTemplate(draft_->linkTemplate());
    show(std::move(fresh), true);
}

void DrawerController::remove(ID<Shortcut> id) {
    store_.mutate([id](Library& library) { library.remove(id); });
}

void DrawerController::dropBlankLink() {
    if (!draft_ || editingProposed_ || draft_->canFinish()) return;
    // The stored copy decides: a link whose typed address was written and
    // then erased in the form keeps the address it was written with.
    const std::optional<Shortcut> stored = store_.library().find(draft_->id());
    const URLTarget* link = stored ? stored->target.urlTarget() : nullptr;
    if (!link || link->url.text() != WebAddress::blank) return;
    remove(draft_->id());
}

void DrawerController::clearEditing() {
    dropBlankLink();
    const bool wasOpen = draft_ != nullptr;
    editingMember_ = false;
    editingProposed_ = false;
    draftConnection_.disconnect();
    std::unique_ptr<ShortcutDraft> old = std::move(draft_);
    lastSeen_.reset();
    if (wasOpen) {
        draftChanged_.emit();
        headerChanged_.emit();
    }
}

void DrawerController::takeEditRequest() {
    const std::optional<LibraryStore::EditRequest> request = store_.editRequest();
    if (!request) return;
    store_.setEditRequest(std::nullopt);
    const std::optional<Shortcut> shortcut = store_.library().find(request->id);
    if (!shortcut) {
        Log::app().notice("nothing to edit: no shortcut " + request->id.uuid.text() + " on the showing bar");
        return;
    }
    std::optional<ID<Shortcut>> parent;
    if (std::optional<Shortcut> group = store_.library().parent(request->id)) parent = group->id;
    edit(*shortcut, parent, EditorOpening(request->linkTemplate, request->appHint));
}

std::vector<Session> DrawerController::editorSessions() const {
    std::vector<Session> sessions = store_.sessions();
    if (!editingProposed_ || !inbox_ || !inbox_->review()) return sessions;
    for (const Session& written : inbox_->review()->sessionsToWrite()) {
        bool replaced = false;
        for (Session& session : sessions) {
            if (session.id == written.id) {
                session = written;
                replaced = true;
                break;
            }
        }
        if (!replaced) sessions.push_back(written);
    }
    return sessions;
}

std::string DrawerController::title() const {
    if (!draft_) return "Shortcut";
    std::string name;
    if (editingProposed_) {
        name = draft_->finished().name;
    } else if (std::optional<Shortcut> stored = store_.library().find(draft_->id())) {
        name = stored->name;
    }
    if (!name.empty()) return name;
    // A divider is not called a shortcut: it opens nothing.
    return draft_->shortcut().target.isDivider() ? "Divider" : "Shortcut";
}

} // namespace vellquin
