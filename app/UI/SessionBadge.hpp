#pragma once
// The marks of browsing accounts: the palette of eight account colours, the
// mark of one account (a disc of its colour carrying the first character of
// its name), the mark of a page that keeps nothing (glasses on a grey disc),
// and the row of swatches that chooses an account's colour. Callers give
// the size: the Manager's rows 15 points, the browser chrome 17, the
// picker 18. Each widget is rebuilt by its caller when what it shows
// changes.

#include "Library/Session.hpp"

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin {

namespace SessionMarks {

struct Colour {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// Blue, purple, pink, red, orange, green, teal, indigo, in that order.
inline constexpr std::int64_t paletteCount = 8;
const std::array<Colour, paletteCount>& palette();
// Any integer brought into the palette: -1 is 7, 8 is 0.
std::int64_t wrapIndex(std::int64_t index);
// The palette index an account shows: `colour` when given (wrapped), else
// the account's own.
std::int64_t colourIndex(const Session& session, std::optional<std::int64_t> colour = std::nullopt);
// The first character of the name as the person sees it, in upper case by
// the full Unicode mapping ("ß" gives "SS"); empty for an empty name.
std::string badgeLetter(std::string_view name);

} // namespace SessionMarks

class SessionBadge : public Gtk::DrawingArea {
public:
    static constexpr std::int64_t paletteCount = SessionMarks::paletteCount;

    SessionBadge(const Session& session, double size, std::optional<std::int64_t> colour = std::nullopt);

    std::int64_t shownIndex() const { return index_; }
    const std::string& letter() const { return letter_; }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

    double size_;
    std::int64_t index_;
    std::string letter_;
};

class PrivateBadge : public Gtk::DrawingArea {
public:
    explicit PrivateBadge(double size);

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& context, int width, int height);

    double size_;
};

class SessionMarkPicker : public Gtk::Box {
public:
    SessionMarkPicker(const Session& session, std::function<void(std::int64_t)> choose);

    // The swatch ringed: the account's current colour.
    std::int64_t ringed() const { return ringed_; }
    // As a click on swatch `index` does.
    void choose(std::int64_t index);

private:
    std::function<void(std::int64_t)> choose_;
    std::int64_t ringed_;
};

} // namespace vellquin
