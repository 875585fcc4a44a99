#pragma once
// Reading a Gio::Menu and its action group back as text, for the cases of
// menus built by MenuModel.

#include "Platform/MenuModel.hpp"

#include <gio/gio.h>
#include <giomm/actiongroup.h>
#include <giomm/menumodel.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellquin::testing {

inline std::string menuText(const Glib::RefPtr<Gio::MenuModel>& model, int index, Gio::MenuModel::Attribute name) {
    Glib::VariantBase value = model->get_item_attribute(index, name, Glib::VARIANT_TYPE_STRING);
    if (!value) return {};
    return Glib::VariantBase::cast_dynamic<Glib::Variant<Glib::ustring>>(value).get();
}

// The titles of a menu's entries in order, "—" between sections (empty
// sections left out), as the menu shows them.
inline std::vector<std::string> sectionTitles(const MenuSections& sections) {
    std::vector<std::string> out;
    for (const auto& section : sections) {
        if (section.empty()) continue;
        if (!out.empty()) out.push_back("—");
        for (const MenuEntry& entry : section) out.push_back(entry.title);
    }
    return out;
}

// The action's name within its group: "menu.row3" gives "row3".
inline std::string menuActionName(const Glib::RefPtr<Gio::MenuModel>& model, int index) {
    const std::string action = menuText(model, index, Gio::MenuModel::Attribute::ACTION);
    return action.substr(action.find('.') + 1);
}

// An action's boolean state; none for an action without one.
inline std::optional<bool> menuCheck(const Glib::RefPtr<Gio::ActionGroup>& actions, const std::string& name) {
    GVariant* state = g_action_group_get_action_state(G_ACTION_GROUP(actions->gobj()), name.c_str());
    if (!state) return std::nullopt;
    const bool on = g_variant_get_boolean(state);
    g_variant_unref(state);
    return on;
}

// The menu as text: a section in brackets (with its heading), a submenu as
// its label and ">(...)"; an item's label with "*" when its state is on,
// "-" when off, "!" when its action is disabled.
inline std::string describeMenu(const Glib::RefPtr<Gio::MenuModel>& model, const Glib::RefPtr<Gio::ActionGroup>& actions) {
    std::string text;
    for (int index = 0; index < model->get_n_items(); ++index) {
        if (!text.empty()) text += ' ';
        const std::string label = menuText(model, index, Gio::MenuModel::Attribute::LABEL);
        if (auto section = model->get_item_link(index, Gio::MenuModel::Link::SECTION)) {
            text += '[';
            if (!label.empty()) text += label + ": ";
            text += describeMenu(section, actions);
            text += ']';
            continue;
        }
        if (auto submenu = model->get_item_link(index, Gio::MenuModel::Link::SUBMENU)) {
            text += label + ">(" + describeMenu(submenu, actions) + ")";
            continue;
        }
        text += label;
        const std::string name = menuActionName(model, index);
        if (!actions->has_action(name)) {
            text += "?";
            continue;
        }
        if (std::optional<bool> on = menuCheck(actions, name)) text += *on ? "*" : "-";
        if (!actions->get_action_enabled(name)) text += "!";
    }
    return text;
}

// Every item in order, through sections and submenus, with its state.
inline std::vector<std::pair<std::string, std::optional<bool>>> menuItems(const Glib::RefPtr<Gio::MenuModel>& model,
                                                                          const Glib::RefPtr<Gio::ActionGroup>& actions) {
    std::vector<std::pair<std::string, std::optional<bool>>> items;
    for (int index = 0; index < model->get_n_items(); ++index) {
        auto inner = model->get_item_link(index, Gio::MenuModel::Link::SECTION);
        if (!inner) inner = model->get_item_link(index, Gio::MenuModel::Link::SUBMENU);
        if (inner) {
            auto more = menuItems(inner, actions);
            items.insert(items.end(), more.begin(), more.end());
            continue;
        }
        items.emplace_back(menuText(model, index, Gio::MenuModel::Attribute::LABEL),
                           menuCheck(actions, menuActionName(model, index)));
    }
    return items;
}

} // namespace vellquin::testing
