#pragma once
// A row of small round swatches that chooses a tint: one that means no
// colour of its own, then one per colour of IconColour::swatches() (or,
// for icons that take no colour, the one "Monochrome" choice). It
// keeps no state: it reads the tint through `get` whenever it is refreshed
// and writes a press through `set`. A swatch is marked chosen only by an
// exact match of its hex text; a colour that is none of the ten (or one
// of them in lower case) marks nothing, not even the no-tint swatch. The
// swatches wrap onto more lines where the width is short (a narrow drawer).

#include "Library/IconTint.hpp"
#include "UI/WrappingRow.hpp"

#include <gtkmm/box.h>
#include <gtkmm/button.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vellquin {

class ColourSwatches : public Gtk::Box {
public:
    using Tint = std::optional<IconTint>;

    // What follows the no-tint swatch.
    enum class Offer { colours, monochrome };

    ColourSwatches(std::function<Tint()> get, std::function<void(Tint)> set, const std::string& noneHelp,
                   Offer offer = Offer::colours);

    // Which mark the tint chooses: 0 the no-tint swatch, then 1 to 10 the
    // palette in its order (or 1 "Monochrome"); nothing when none matches.
    static std::optional<std::size_t> chosen(const Tint& tint, Offer offer = Offer::colours);

    // Marks the chosen swatch anew.
    void refresh();

    std::size_t markCount() const { return marks_.size(); }
    Gtk::Button& mark(std::size_t index) { return *marks_.at(index); }
    bool isMarked(std::size_t index) const { return marked_ == index; }

private:
    std::function<Tint()> get_;
    std::function<void(Tint)> set_;
    Offer offer_;
    WrappingRow row_;
    std::vector<Gtk::Button*> marks_;
    std::optional<std::size_t> marked_;
};

} // namespace vellquin
