#pragma once
// The apps installed here, as the assistant tools see them: every desktop
// entry GIO lists (one per desktop-file id, the first met wins), sorted by
// name in the person's language with case ignored (equal names keep GIO's
// order), and the default handlers of the AppAliases rows that stand for
// one (the mail app, the file manager) that this desktop has.
//
// Scanned on the first call, or handed a scan made elsewhere (adopt), and
// kept for the life of the process: apps installed later show after a
// restart. scan() may run on any thread; the rest is main thread only.

#include "Links/AppAliases.hpp"
#include "Tools/Common/InstalledApp.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace vellquin {

class InstalledApps {
public:
    struct Scan {
        std::vector<InstalledApp> apps;
        std::vector<AppAliases::DefaultHandler> defaultHandlers;
    };
    using Scanner = std::function<Scan()>;

    // Over GIO.
    InstalledApps();
    // Over another source, for tests.
    explicit InstalledApps(Scanner scanner) : scanner_(std::move(scanner)) {}

    const std::vector<InstalledApp>& all() { return cached().apps; }
    const std::vector<AppAliases::DefaultHandler>& defaultHandlers() { return cached().defaultHandlers; }
    // Whether the scan has run.
    bool isScanned() const { return cached_.has_value(); }
    // Takes a scan made off the main thread.
    void adopt(Scan scan) { cached_ = std::move(scan); }

    // The desktop's entries and handlers, arranged.
    static Scan scan();
    // One app per id (the first), sorted by name as above.
    static std::vector<InstalledApp> arrange(std::vector<InstalledApp> found);

private:
    const Scan& cached();

    Scanner scanner_;
    std::optional<Scan> cached_;
};

} // namespace vellquin
