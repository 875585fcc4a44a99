/*
 * Finds browsers by asking the desktop which apps open one fixed https address, and leaves the
 * lookup and the making of candidates to OpenWithCatalog. Each candidate handed out has its
 * section cleared, whether it came from the default, an id, the list or the chooser.
 */
#include "Features/Opening/BrowserCatalog.hpp"

#include "UI/Dialogs.hpp"

namespace vellquin {

const URL& BrowserCatalog::probe() {
    // Parsed once, on the first call, and shared from then on.
    static const URL address = URL::parse("https://www.example.com/").value();
    return address;
}

std::optional<OpenWithCatalog::Candidate> BrowserCatalog::systemDefault(WorkspaceApps& apps) {
    auto path = apps.urlForApplication(probe());
    if (!path) return std::nullopt;
    auto candidate = OpenWithCatalog::candidateAt(*path, apps);
    if (candidate) candidate->section.reset();
    return candidate;
}

std::optional<OpenWithCatalog::Candidate> BrowserCatalog::candidate(const std::string& desktopID, WorkspaceApps& apps) {
    auto candidate = OpenWithCatalog::candidate(desktopID, apps);
    if (candidate) candidate->section.reset();
    return candidate;
}

std::vector<OpenWithCatalog::Candidate> BrowserCatalog::candidates(int limit, WorkspaceApps& apps) {
    std::vector<OpenWithCatalog::Candidate> result;
    // The limit applies before the loop leaves entries out: with a limit of 5 and this app among
    // the five, four come back.
    for (const auto& path : OpenWithCatalog::locations(probe(), limit, apps)) {
        auto candidate = OpenWithCatalog::candidateAt(path, apps);
        if (!candidate || candidate->desktopID == ownBundleID) continue;
        candidate->section.reset();
        result.push_back(std::move(*candidate));
    }
    return result;
}

void BrowserCatalog::pickOther(WorkspaceApps& apps, Gtk::Window* parent,
                               std::function<void(std::optional<OpenWithCatalog::Candidate>)> done) {
    OpenWithCatalog::pickApp(apps, parent, "Choose a browser to open links in.", Dialogs::schemeType("https"),
                             [done = std::move(done)](std::optional<OpenWithCatalog::Candidate> chosen) {
                                 // An absent choice is passed on as it is, so done must handle
                                 // none.
                                 if (chosen) chosen->section.reset();
                                 done(std::move(chosen));
                             });
}

} // namespace vellquin
