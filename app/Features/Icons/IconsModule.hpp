#pragma once
// The icons feature: the web-site icon store (cached in the user's cache
// folder, not the support folder) and the icon renderer over it. Made
// before any tray item. Ports: the renderer and the store for whoever draws, and
// followDesktop() for the desktop's light or dark look. Main thread only.

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Icons/RemoteIconStore.hpp"
#include "Support/Executor.hpp"

#include <memory>

namespace vellquin {

class IconsModule {
public:
    explicit IconsModule(Executor& executor);
    IconsModule(const IconsModule&) = delete;
    IconsModule& operator=(const IconsModule&) = delete;

    RemoteIconStore& remoteIcons() { return *remoteIcons_; }
    IconRenderer& renderer() { return *renderer_; }
    // Web-site icons arrived: whoever drew them asks again.
    sigc::signal<void()>& iconsArrived() { return remoteIcons_->generationChanged(); }

    // Tray and menu images follow the desktop, not the app's own choice.
    void followDesktop(bool dark) { renderer_->setDarkAppearance(dark); }

private:
    std::unique_ptr<RemoteIconStore> remoteIcons_;
    std::unique_ptr<IconRenderer> renderer_;
};

} // namespace vellquin
