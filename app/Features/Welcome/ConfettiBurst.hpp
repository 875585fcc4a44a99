#pragma once
// A short burst of confetti: 46 small rounded rectangles thrown upwards
// from a point a little above the middle of their area, falling back under
// a constant pull, spinning and fading out. Each piece flies for 1.5 s after
// its own delay (at most 0.1 s), so the last one is gone 1.6 s after the
// start; whoever animates it stops at 1.7 s. Pure: the pieces, where each
// one stands at a moment, and the drawing of one frame with cairo.

#include <cairo.h>

#include <array>
#include <optional>
#include <random>
#include <vector>

namespace vellquin {

struct ConfettiBurst {
    struct Colour {
        double red = 0;
        double green = 0;
        double blue = 0;
        friend bool operator==(const Colour&, const Colour&) = default;
    };
    struct Piece {
        double angle = 0; // radians from the positive x axis, towards the top
        double speed = 0; // pixels a second
        double spin = 0;  // radians a second
        Colour colour;
        int width = 0;
        int height = 0;
        double delay = 0; // seconds after the start
    };
    // A piece at one moment, in the area's coordinates (y grows downwards).
    struct Pose {
        double x = 0;
        double y = 0;
        double rotation = 0;
        double opacity = 0;
    };

    static constexpr int pieceCount = 46;
    static constexpr double flight = 1.5;
    static constexpr double end = 1.7;
    // Half the downward pull of 900 pixels a second squared.
    static constexpr double halfPull = 450;
    static constexpr std::array<Colour, 5> palette{{
        {0.23, 0.76, 0.54},
        {0.98, 0.76, 0.25},
        {0.95, 0.42, 0.40},
        {0.35, 0.60, 0.95},
        {0.70, 0.48, 0.92},
    }};

    // Fresh pieces, each value drawn uniformly from its range.
    static std::vector<Piece> make();
    static std::vector<Piece> make(std::mt19937& generator);

    // Where a piece stands `elapsed` seconds after the start in an area of
    // the size; nothing while it waits for its delay or once it has gone.
    static std::optional<Pose> pose(const Piece& piece, double elapsed, double width, double height);
    // Draws every piece in flight, later pieces over earlier ones.
    static void draw(cairo_t* cr, const std::vector<Piece>& pieces, double elapsed, double width, double height);
};

} // namespace vellquin
