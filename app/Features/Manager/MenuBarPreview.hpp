#pragma once
// A mock of the desktop panel's tray area, drawn with Cairo in the panel's
// colours (MenuBarPreviewRules::panelLook): at the right end, the shortcuts
// the bar puts in the panel with the icons of their tray items, then the
// app's own icon. It shows how much room the bar takes; where the row
// holds fewer than the bar shows, it draws the first ones and says how
// many more there are ("12 more", their names in its tip).
//
// A click on an icon edits that shortcut; an icon drags its shortcut's
// UUID as text, and a text dropped onto an icon moves the shortcut of its
// first UUID just before it (MenuBarPreviewRules). The icon of the shortcut
// being edited sits on the selection colour. Main thread only.

#include "Features/Icons/IconRenderer.hpp"
#include "Features/Manager/MenuBarPreviewRules.hpp"

#include <gtkmm/drawingarea.h>
#include <sigc++/connection.h>

#include <functional>
#include <optional>
#include <vector>

namespace vellquin {

class MenuBarPreview : public Gtk::DrawingArea {
public:
    // Space around the row, inside the rounded backdrop.
    static constexpr double inset = 12;
    static constexpr double cornerRadius = 8;
    static constexpr const char* emptyText = "nothing of yours yet";
    static constexpr const char* ownIconTip = "Vellquin\u2019s own icon";

    // The renderer must outlive the preview. The panel's look is read from
    // XDG_CURRENT_DESKTOP.
    explicit MenuBarPreview(IconRenderer& icons);
    ~MenuBarPreview() override;

    std::function<void(const Shortcut&)> onEdit;
    std::function<void(ID<Shortcut> moving, ID<Shortcut> target)> onReorder;

    void set(std::vector<Shortcut> shortcuts, std::optional<ID<Shortcut>> editing);
    const std::vector<Shortcut>& shortcuts() const { return shortcuts_; }
    const std::optional<ID<Shortcut>>& editing() const { return editing_; }
    MenuBarPreviewRules::PanelLook look() const { return look_; }
    void setLook(MenuBarPreviewRules::PanelLook look);

    // Where the parts stand now, in the widget's points.
    MenuBarPreviewRules::Layout currentLayout();
    // What the pointer at that point is told; empty for nothing.
    std::string tipAt(double x, double y);
    // As a click, a drop of text, or the start of a drag there.
    void clickAt(double x, double y);
    bool dropAt(const std::string& text, double x, double y);
    std::optional<std::string> dragAt(double x, double y);
    // Draws the mock at the preview's width into the context, as a frame does.
    void paint(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

private:
    std::optional<std::size_t> shortcutAt(double x, double y);
    // The tip of the count of the icons not drawn: their names.
    std::string moreTip(std::size_t hidden) const;
    MenuBarPreviewRules::Layout layoutFor(double widgetWidth);
    double textWidth(const std::string& text, bool semibold);

    IconRenderer& icons_;
    MenuBarPreviewRules::PanelLook look_;
    std::vector<Shortcut> shortcuts_;
    std::optional<ID<Shortcut>> editing_;
    sigc::connection appearance_;
};

} // namespace vellquin
