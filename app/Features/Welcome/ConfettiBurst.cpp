/*
 * Computes a confetti burst without keeping any state of its own beyond a random generator. make()
 * fixes each piece's random values once; pose() then works out from those and the elapsed time
 * alone where the piece stands, so frames can be drawn in any order. draw() asks pose() for each
 * piece and skips those that are not in flight.
 */
#include "Features/Welcome/ConfettiBurst.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vellquin {

namespace {

// Uniform over [low, high], both ends included.
double closedRange(std::mt19937& generator, double low, double high) {
    // The distribution leaves out its upper bound, so the bound moves to the next double above
    // high and high itself can come up.
    return std::uniform_real_distribution<double>(low, std::nextafter(high, std::numeric_limits<double>::max()))(
        generator);
}

void confettiPiecePath(cairo_t* cr, double width, double height) {
    const double radius = 1;
    // Centred on the origin, so that the rotation in draw() turns a piece about its own middle.
    const double left = -width / 2;
    const double top = -height / 2;
    cairo_new_sub_path(cr);
    cairo_arc(cr, left + width - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, left + width - radius, top + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, left + radius, top + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

} // namespace

std::vector<ConfettiBurst::Piece> ConfettiBurst::make() {
    // Seeded once per thread, on first use, so calls from different threads share no generator.
    static thread_local std::mt19937 generator{std::random_device{}()};
    return make(generator);
}

std::vector<ConfettiBurst::Piece> ConfettiBurst::make(std::mt19937& generator) {
    std::vector<Piece> pieces;
    pieces.reserve(pieceCount);
    std::uniform_int_distribution<std::size_t> colour(0, palette.size() - 1);
    std::uniform_int_distribution<int> width(4, 7);
    std::uniform_int_distribution<int> height(6, 11);
    for (int i = 0; i < pieceCount; ++i) {
        Piece piece;
        // From 21.6 to 158.4 degrees, so every piece starts upwards.
        piece.angle = closedRange(generator, 0.12 * M_PI, 0.88 * M_PI);
        piece.speed = closedRange(generator, 110, 280);
        piece.spin = closedRange(generator, -14, 14);
        piece.colour = palette[colour(generator)];
        piece.width = width(generator);
        piece.height = height(generator);
        piece.delay = closedRange(generator, 0, 0.1);
        pieces.push_back(piece);
    }
    return pieces;
}

std::optional<ConfettiBurst::Pose> ConfettiBurst::pose(const Piece& piece, double elapsed, double width,
                                                       double height) {
    const double t = elapsed - piece.delay;
    // Written as a negation so that a NaN time also gives nothing.
    if (!(t > 0 && t < flight)) return std::nullopt;
    Pose pose;
    pose.x = 0.5 * width + std::cos(piece.angle) * piece.speed * t;
    // Thrown straight up at 200 pixels a second, a piece has risen 40 and fallen 18 after 0.2 s:
    // 22 pixels above its start.
    pose.y = 0.42 * height - std::sin(piece.angle) * piece.speed * t + halfPull * t * t;
    pose.rotation = piece.spin * t;
    // The cube holds the fade back: opacity is still 0.875 halfway, at 0.75 s, and about 0.27 at
    // 1.35 s.
    pose.opacity = std::max(0.0, 1 - std::pow(t / flight, 3));
    return pose;
}

void ConfettiBurst::draw(cairo_t* cr, const std::vector<Piece>& pieces, double elapsed, double width,
                         double height) {
    for (const Piece& piece : pieces) {
        const std::optional<Pose> at = pose(piece, elapsed, width, height);
        if (!at) continue;
        // Nothing of one piece carries over to the next.
        cairo_save(cr);
        // Moved first, then turned; the other way round, the rotation would swing the position
        // about the area's corner.
        cairo_translate(cr, at->x, at->y);
        cairo_rotate(cr, at->rotation);
        confettiPiecePath(cr, piece.width, piece.height);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_source_rgba(cr, piece.colour.red, piece.colour.green, piece.colour.blue, at->opacity);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

} // namespace vellquin
