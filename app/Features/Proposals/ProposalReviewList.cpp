// The review's list: a line per section caption and entry, made only as
// the list shows it, and the state each line was drawn in.
#include "Features/Proposals/ProposalReviewView.hpp"

#include "Features/Proposals/ProposalInbox.hpp"
#include "Features/Proposals/ReviewRules.hpp"
#include "Features/Proposals/ReviewWidgets.hpp"
#include "UI/AccessibleNames.hpp"
#include "UI/KeyboardFocus.hpp"
#include "UI/LazyListModel.hpp"
#include "UI/ListCell.hpp"

#include <gtkmm/checkbutton.h>
#include <gtkmm/listitem.h>
#include <gtkmm/noselection.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <functional>

namespace vellquin {

void ProposalReviewView::makeList() {
    lineModel_ = LazyListModel::create();
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
        item->set_activatable(false);
        item->set_selectable(false);
        auto* cell = Gtk::make_managed<ListCell>();
        // Clear of the Manager's divider: its handle takes presses some
        // pixels to either side, and a checkbox there never got its click.
        cell->set_margin_start(18);
        cell->set_margin_end(6);
        item->set_child(*cell);
    });
    factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* cell = dynamic_cast<Gtk::Box*>(item->get_child());
        if (!cell) return;
        boundCells_[cell] = item->get_position();
        fillCell(*cell, item->get_position());
        // GTK 4.8's list enters at its first line and gives up when that
        // line takes no focus: a heading's line takes it (a line of a list
        // that selects nothing, this marks nothing).
        Gtk::Widget* parent = cell->get_parent();
        item->set_selectable(parent && parent->get_focusable());
    });
    factory->signal_unbind().connect([this](const Glib::RefPtr<Gtk::ListItem>& item) {
        auto* cell = dynamic_cast<Gtk::Box*>(item->get_child());
        if (!cell) return;
        boundCells_.erase(cell);
        while (Gtk::Widget* child = cell->get_first_child()) cell->remove(*child);
    });
    listView_.set_model(Gtk::NoSelection::create(lineModel_));
    listView_.set_factory(factory);
    AccessibleNames::scroller(listScroller_, "Review");
}

void ProposalReviewView::growList() {
    const unsigned had = g_list_model_get_n_items(lineModel_->gobj());
    const auto all = static_cast<unsigned>(lines_.size());
    if (had >= all) return;
    const unsigned next = had + linesPerTurn >= manyRows ? all : had + linesPerTurn;
    LazyListModel::growTo(lineModel_, std::min(next, all));
    if (next < all) growOnNextFrame();
}

void ProposalReviewView::growOnNextFrame() {
    // The list makes the rows of the lines it was given in a frame's
    // layout, after every turn before it: the next lines come on the frame
    // after, so each frame makes a few rows, never two hundred.
    // Not shown yet, the list waits to be, or every line would be there
    // by its first frame.
    if (!listView_.get_mapped()) {
        growMapped_ = listView_.signal_map().connect([this] {
            growMapped_.disconnect();
            growOnNextFrame();
        });
        return;
    }
    // A frame's ticks come before its layout: the first is the frame that
    // makes the rows of the lines there now.
    growTick_ = listView_.add_tick_callback([this, laidOut = false](const Glib::RefPtr<Gdk::FrameClock>&) mutable {
        if (!laidOut) return laidOut = true;
        growTick_ = 0;
        growList();
        return false;
    });
}

void ProposalReviewView::stopGrowing() {
    growMapped_.disconnect();
    if (growTick_) listView_.remove_tick_callback(growTick_);
    growTick_ = 0;
}

void ProposalReviewView::emptyRows() {
    // The rows' insides go a few a turn, then the list's own rows at
    // once: the widgets of two hundred rows destroyed in one turn held the
    // loop.
    unsigned emptied = 0;
    for (const auto& [cell, line] : boundCells_) {
        if (!cell->get_first_child()) continue;
        if (emptied == linesPerTurn) {
            shrinking_ = executor_.post(life_, [this] { emptyRows(); });
            return;
        }
        while (Gtk::Widget* child = cell->get_first_child()) cell->remove(*child);
        ++emptied;
    }
    const bool had = g_list_model_get_n_items(lineModel_->gobj()) > 0;
    LazyListModel::setCount(lineModel_, 0);
    // The proposal was freed on the inbox's worker while the rows were
    // still going here; their pages go back once they are gone too.
    if (had) inbox_.releaseMemory();
}

std::size_t ProposalReviewView::beginSection(Section section) {
    sections_.push_back(std::move(section));
    const std::size_t at = sections_.size() - 1;
    lines_.push_back({Line::Kind::caption, at, 0, 0});
    return at;
}

void ProposalReviewView::barSection(const BarReview& bar, std::size_t index) {
    const std::size_t section = beginSection({ReviewRules::barCaption(bar), ReviewRules::barSymbol(bar)});
    shadowed_.push_back(ReviewRules::shadowed(bar, inbox_.leftOut()));
    if (bar.refusal) {
        lines_.push_back({Line::Kind::barRefused, section, index, 0});
        return;
    }
    if (bar.items.empty()) {
        lines_.push_back({Line::Kind::barEmpty, section, index, 0});
        return;
    }
    for (std::size_t i = 0; i < bar.items.size(); ++i) lines_.push_back({Line::Kind::item, section, index, i});
}

void ProposalReviewView::redrawStates() {
    const ProposalReview& review = *drawn_;
    redrawFrame();
    for (std::size_t bar = 0; bar < review.bars.size(); ++bar)
        shadowed_[bar] = ReviewRules::shadowed(review.bars[bar], inbox_.leftOut());
    // Only the lines whose state changed are made again: those the list
    // has bound, in their place; the others as they come into view.
    // Telling the model would cost the list a pass over every line.
    std::vector<bool> changed(lines_.size(), false);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const unsigned state = lineState(i);
        if (state == lineStates_[i]) continue;
        lineStates_[i] = state;
        changed[i] = true;
    }
    for (const auto& [cell, line] : boundCells_)
        if (line < changed.size() && changed[line]) fillCell(*cell, line);
}

void ProposalReviewView::redrawStates(const std::vector<std::size_t>& toggled) {
    const ProposalReview& review = *drawn_;
    redrawFrame();
    std::vector<std::size_t> changed;
    for (std::size_t position : toggled) {
        if (position >= lines_.size()) continue;
        // A group's members are shadowed with it: the lines under it, as deep
        // as it goes.
        std::size_t end = position + 1;
        const Line& line = lines_[position];
        if (line.kind == Line::Kind::item) {
            const std::vector<ItemReview>& items = review.bars[line.bar].items;
            const int depth = items[line.index].depth;
            while (end < lines_.size() && lines_[end].kind == Line::Kind::item && lines_[end].bar == line.bar &&
                   items[lines_[end].index].depth > depth)
                ++end;
            if (end > position + 1) shadowed_[line.bar] = ReviewRules::shadowed(review.bars[line.bar], inbox_.leftOut());
        }
        for (std::size_t i = position; i < end; ++i) {
            const unsigned state = lineState(i);
            if (state == lineStates_[i]) continue;
            lineStates_[i] = state;
            changed.push_back(i);
        }
    }
    for (const auto& [cell, line] : boundCells_)
        if (std::find(changed.begin(), changed.end(), line) != changed.end()) fillCell(*cell, line);
}

unsigned ProposalReviewView::lineState(std::size_t position) const {
    const Line& line = lines_[position];
    const ProposalReview& review = *drawn_;
    std::optional<ProposalEntry> entry;
    unsigned state = 0;
    switch (line.kind) {
    case Line::Kind::caption:
    case Line::Kind::barRefused:
    case Line::Kind::barEmpty: return 0;
    case Line::Kind::item: {
        const ID<Shortcut> id = review.bars[line.bar].items[line.index].id;
        entry = ProposalEntry::shortcut(id);
        if (shadowed_[line.bar].contains(id)) state |= 2;
        if (editing_ && *editing_ == id) state |= 4;
        break;
    }
    case Line::Kind::move: entry = ProposalEntry::move(review.moves[line.index].id); break;
    case Line::Kind::rename: entry = ProposalEntry::barRename(review.barRenames[line.index].id); break;
    case Line::Kind::removal: entry = ProposalEntry::barRemoval(review.barRemovals[line.index].id); break;
    case Line::Kind::session: entry = ProposalEntry::session(review.sessions[line.index].id); break;
    }
    if (entry && inbox_.isLeftOut(*entry)) state |= 1;
    return state;
}

Gtk::Widget* ProposalReviewView::lineWidget(std::size_t position) {
    // Between a new review and its drawing the lines name the old one.
    if (!drawn_ || reviewChanged_ || position >= lines_.size()) return nullptr;
    building_ = position;
    const Line& line = lines_[position];
    const ProposalReview& review = *drawn_;
    switch (line.kind) {
    case Line::Kind::caption: {
        auto* caption = ReviewWidgets::hbox(6);
        caption->set_margin_top(position == 0 ? 6 : 14);
        caption->set_margin_bottom(4);
        caption->set_margin_start(8);
        if (!sections_[line.section].symbol.empty()) caption->append(*ReviewWidgets::symbol(sections_[line.section].symbol));
        caption->append(*ReviewWidgets::oneLine(sections_[line.section].caption, true, "heading"));
        return caption;
    }
    case Line::Kind::barRefused: {
        auto* refused = ReviewWidgets::hbox(8);
        refused->set_margin_start(24);
        refused->append(*ReviewWidgets::symbol("exclamationmark.triangle"));
        refused->append(*ReviewWidgets::plainLabel(std::string(description(*review.bars[line.bar].refusal)), true));
        return refused;
    }
    case Line::Kind::barEmpty: {
        Gtk::Label* nothing = ReviewWidgets::plainLabel("Nothing on it yet.", true);
        nothing->set_margin_start(24);
        return nothing;
    }
    case Line::Kind::item: {
        const BarReview& bar = review.bars[line.bar];
        const ItemReview& item = bar.items[line.index];
        return itemRow(item, bar, shadowed_[line.bar].contains(item.id));
    }
    case Line::Kind::move: return moveRow(review.moves[line.index]);
    case Line::Kind::rename: return renameRow(review.barRenames[line.index]);
    case Line::Kind::removal: return barRemovalRow(review.barRemovals[line.index]);
    case Line::Kind::session: return sessionRow(review.sessions[line.index]);
    }
    return nullptr;
}

void ProposalReviewView::fillCell(Gtk::Box& cell, std::size_t position) {
    // A line made again under the keyboard (Space on its checkbox) keeps it:
    // GTK 4.8 left the window's focus on the removed checkbox, and the next
    // Tab went back into the list instead of on to the buttons.
    // The same control of the line gets it back (the edit button that
    // opened the editor, not the line's checkbox).
    const std::optional<std::size_t> focusPlace = KeyboardFocus::placeWithin(cell);
    while (Gtk::Widget* child = cell.get_first_child()) cell.remove(*child);
    Gtk::Widget* line = lineWidget(position);
    const bool editing = line && line->has_css_class("review-editing");
    Gtk::CheckButton* check = nullptr;
    if (line) {
        if (editing) line->remove_css_class("review-editing");
        line->set_hexpand(true);
        cell.append(*line);
        // The checkbox is named by the line's first text.
        Gtk::Label* name = nullptr;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
            if (!check) check = dynamic_cast<Gtk::CheckButton*>(&at);
            if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && !name && !label->get_text().empty()) name = label;
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) find(*child);
        };
        find(*line);
        if (check && name) AccessibleNames::labelledBy(*check, *name);
        // The line's other texts (an address, a warning) are read after the
        // checkbox's name: the reader's focus never lands on them.
        if (check) {
            std::string detail;
            std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& at) {
                if (!at.get_visible() || dynamic_cast<Gtk::Button*>(&at)) return;
                if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && label != name && !label->get_text().empty()) {
                    detail += (detail.empty() ? "" : ". ") + label->get_text().raw();
                }
                for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) read(*child);
            };
            read(*line);
            g_object_set_data_full(G_OBJECT(check->gobj()), "vellquin-line-detail", g_strdup(detail.c_str()), g_free);
        }
    }
    if (Gtk::Widget* row = cell.get_parent()) {
        // A change's row does nothing of its own: the focus goes to its
        // checkbox. A heading's row takes it, read by its text: GTK 4.8's
        // list enters at its first line, and one that took no focus left
        // the keyboard on the scroller, never in the list.
        row->set_focusable(line && !check);
        if (line && !check) {
            std::string heading;
            std::function<void(Gtk::Widget&)> read = [&](Gtk::Widget& at) {
                if (auto* label = dynamic_cast<Gtk::Label*>(&at); label && !label->get_text().empty()) {
                    heading += (heading.empty() ? "" : " ") + label->get_text().raw();
                }
                for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) read(*child);
            };
            read(*line);
            AccessibleNames::name(*row, heading);
        }
        if (editing) row->add_css_class("review-editing");
        else row->remove_css_class("review-editing");
        const int total = static_cast<int>(lines_.size());
        const int at = static_cast<int>(position) + 1;
        gtk_accessible_update_relation(GTK_ACCESSIBLE(row->gobj()), GTK_ACCESSIBLE_RELATION_POS_IN_SET, at,
                                       GTK_ACCESSIBLE_RELATION_SET_SIZE, total, -1);
        describeLine(check ? static_cast<Gtk::Widget&>(*check) : *row, position);
        if (focusPlace && !KeyboardFocus::toPlace(cell, *focusPlace)) row->grab_focus();
    }
}

bool ProposalReviewView::focusEntry(ID<Shortcut> id) {
    for (const auto& [cell, position] : boundCells_) {
        if (position >= lines_.size() || lines_[position].kind != Line::Kind::item || !drawn_ || reviewChanged_) continue;
        const Line& line = lines_[position];
        if (drawn_->bars[line.bar].items[line.index].id != id) continue;
        // The edit button that opened the editor, else the line's first
        // control.
        Gtk::Widget* edit = nullptr;
        std::function<void(Gtk::Widget&)> find = [&](Gtk::Widget& at) {
            if (at.get_name() == "review-edit" && at.get_visible()) edit = &at;
            for (Gtk::Widget* child = at.get_first_child(); child; child = child->get_next_sibling()) find(*child);
        };
        find(*cell);
        return (edit && edit->grab_focus()) || cell->grab_focus();
    }
    return false;
}

void ProposalReviewView::describeLine(Gtk::Widget& focusStop, std::size_t position) {
    // GTK 4.8 tells a screen reader only the lines the list has made: where
    // the focus lands says where it is in the whole.
    std::string words = std::to_string(position + 1) + " of " + std::to_string(lines_.size());
    if (const auto* detail = static_cast<const char*>(g_object_get_data(G_OBJECT(focusStop.gobj()), "vellquin-line-detail"));
        detail && *detail) {
        words = std::string(detail) + ". " + words;
    }
    if (position == 0 && !pageWords_.empty()) words = pageWords_ + " " + words;
    AccessibleNames::describe(focusStop, words);
}

int ProposalReviewView::listWidth() {
    if (const int width = listView_.get_width(); width > 0) return width;
    // The first rows come before the list has its width: the window's is
    // more than it will have.
    auto* window = dynamic_cast<Gtk::Widget*>(get_root());
    return window ? window->get_width() : 0;
}

} // namespace vellquin
