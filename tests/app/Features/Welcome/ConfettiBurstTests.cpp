// The confetti's physics: the pieces' ranges, where a piece stands at a
// moment, and the burst's end; and the burst on screen, which stops its
// tick at the end and shows nothing when the desktop's animations are off.
#include "Features/Welcome/ConfettiBurst.hpp"
#include "Features/Welcome/ConfettiView.hpp"

#include "app/Platform/PlatformTestSupport.hpp"

#include <gtkmm/settings.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>

using namespace vellquin;
using namespace vellquin::testing;

namespace {

// The alpha of one pixel of an ARGB32 surface.
int alphaAt(cairo_surface_t* surface, int x, int y) {
    // Flushing finishes any pending cairo drawing, so the bytes read straight from memory below
    // are current.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Rows are stride bytes apart, which can exceed width * 4, so the row offset must come from
    // the stride. ARGB32 stores each pixel as a native-endian 32-bit word with alpha in the top
    // byte, which is byte 3 on a little-endian machine.
    return data[y * stride + x * 4 + 3];
}

// Counts pixels with an alpha above zero, so even a nearly faded piece counts as drawn.
int coveredPixels(cairo_surface_t* surface) {
    int covered = 0;
    for (int y = 0; y < cairo_image_surface_get_height(surface); ++y) {
        for (int x = 0; x < cairo_image_surface_get_width(surface); ++x) covered += alphaAt(surface, x, y) > 0;
    }
    return covered;
}

TEST(ConfettiBurstTest, MakesPiecesWithinTheirRanges) {
    // The seed is fixed, so a failing range repeats from run to run.
    std::mt19937 generator(7);
    std::set<std::size_t> colours;
    // Twenty bursts of 46 give 920 pieces, enough for the range checks and for each palette colour
    // to turn up.
    for (int burst = 0; burst < 20; ++burst) {
        const std::vector<ConfettiBurst::Piece> pieces = ConfettiBurst::make(generator);
        ASSERT_EQ(pieces.size(), 46u);
        for (const ConfettiBurst::Piece& piece : pieces) {
            // The angles lie evenly about straight up, M_PI / 2: from 21.6 to 158.4 degrees, so no
            // piece is thrown level or downwards.
            EXPECT_GE(piece.angle, 0.12 * M_PI);
            EXPECT_LE(piece.angle, 0.88 * M_PI);
            EXPECT_GE(piece.speed, 110);
            EXPECT_LE(piece.speed, 280);
            EXPECT_GE(piece.spin, -14);
            EXPECT_LE(piece.spin, 14);
            EXPECT_GE(piece.width, 4);
            EXPECT_LE(piece.width, 7);
            EXPECT_GE(piece.height, 6);
            EXPECT_LE(piece.height, 11);
            EXPECT_GE(piece.delay, 0);
            // The longest delay bounds the burst: a piece that waits 0.1 s and flies for 1.5 s is
            // gone at 1.6 s, before the view stops at 1.7 s.
            EXPECT_LE(piece.delay, 0.1);
            auto found = std::find(ConfettiBurst::palette.begin(), ConfettiBurst::palette.end(), piece.colour);
            // This must stop the test. Going on with end() would insert the index one past the
            // palette and count it as another colour below.
            ASSERT_NE(found, ConfettiBurst::palette.end());
            colours.insert(static_cast<std::size_t>(found - ConfettiBurst::palette.begin()));
        }
    }
    EXPECT_EQ(colours.size(), 5u) << "every colour of the palette comes up";
}

TEST(ConfettiBurstTest, APieceAtItsMoments) {
    // Thrown straight up at 180 a second from the launch point of a 340 x 300
    // area, (170, 126), after a delay of 0.05 s.
    const ConfettiBurst::Piece up{M_PI / 2, 180, 2, ConfettiBurst::palette[0], 5, 8, 0.05};
    struct Row {
        const char* name;
        double elapsed;
        std::optional<ConfettiBurst::Pose> pose;
    };
    // With t = elapsed - delay, the expected pose is y = 126 - 180t + 450t², rotation = 2t and
    // opacity = 1 - (t / 1.5)³. At 0.8 s, t is 0.75, so y = 126 - 135 + 253.125 = 244.125,
    // rotation 1.5 and opacity 0.875. This piece's flight ends at 0.05 + 1.5 = 1.55 s, hence no
    // pose at 1.6 s.
    const Row rows[] = {
        {"at the start it waits for its delay", 0, std::nullopt},
        {"at its delay it is not thrown yet", 0.05, std::nullopt},
        {"0.75 s into its flight", 0.8, ConfettiBurst::Pose{170, 126 - 135 + 253.125, 1.5, 0.875}},
        {"1.5 s after the start, nearly faded", 1.5,
         ConfettiBurst::Pose{170, 126 - 261 + 946.125, 2.9, 1 - std::pow(1.45 / 1.5, 3)}},
        {"1.6 s after the start: gone", 1.6, std::nullopt},
        {"1.7 s after the start: gone", 1.7, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ConfettiBurst::Pose> pose = ConfettiBurst::pose(up, row.elapsed, 340, 300);
        // Both sides must agree on whether there is a pose before either is dereferenced; when
        // both are empty the row is done.
        ASSERT_EQ(pose.has_value(), row.pose.has_value());
        if (!pose) continue;
        EXPECT_NEAR(pose->x, row.pose->x, 1e-9);
        EXPECT_NEAR(pose->y, row.pose->y, 1e-9);
        EXPECT_NEAR(pose->rotation, row.pose->rotation, 1e-9);
        EXPECT_NEAR(pose->opacity, row.pose->opacity, 1e-9);
    }
    // 1.2 s into its flight it fades to 0.488.
    EXPECT_NEAR(ConfettiBurst::pose(up, 1.25, 340, 300)->opacity, 0.488, 1e-9);
    // It stops rising after speed / 900 s and falls back through the launch point.
    const double top = 180.0 / 900;
    // y grows downwards, so the higher point has the smaller y: 108 at the top, against 108.045 a
    // hundredth of a second earlier.
    EXPECT_LT(ConfettiBurst::pose(up, 0.05 + top, 340, 300)->y,
              ConfettiBurst::pose(up, 0.05 + top - 0.01, 340, 300)->y);
    // After 0.4 s of flight the rise, 180 * 0.4 = 72, equals the fall, 450 * 0.16 = 72, so the
    // piece is level with its launch point again.
    EXPECT_NEAR(ConfettiBurst::pose(up, 0.05 + 2 * top, 340, 300)->y, 126, 1e-9);
}

TEST(ConfettiBurstTest, FramesOfAWholeBurst) {
    std::mt19937 generator(11);
    const std::vector<ConfettiBurst::Piece> pieces = ConfettiBurst::make(generator);
    // One surface serves all the rows, so each row has to wipe what the one before it drew.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 340, 300);
    struct Row {
        const char* name;
        double elapsed;
        bool drawsSomething;
    };
    const Row rows[] = {
        {"the start: every piece waits", 0, false},
        {"mid-burst", 0.75, true},
        {"after every piece's flight", 1.6, false},
        {"the end", 1.7, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        cairo_t* cr = cairo_create(surface);
        // Painting with CLEAR sets the whole surface to transparent. OVER is put back afterwards
        // because the operator stays in force on the context, and drawing with CLEAR would erase
        // instead of paint.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        ConfettiBurst::draw(cr, pieces, row.elapsed, 340, 300);
        cairo_destroy(cr);
        EXPECT_EQ(coveredPixels(surface) > 0, row.drawsSomething);
    }
    cairo_surface_destroy(surface);
}

class ConfettiViewTest : public ::testing::Test {
public:
    // A fatal failure here makes the test framework skip the test's body, so no widget is built
    // without a display.
    void SetUp() override { ASSERT_TRUE(gtkReady()) << "no display: run under xvfb-run"; }
    void TearDown() override {
        // The setting belongs to the whole process, so it is turned back on for later tests.
        // TearDown also runs after a failed SetUp, when there may be no default settings object,
        // hence the check.
        if (auto settings = Gtk::Settings::get_default()) settings->property_gtk_enable_animations() = true;
    }
};

TEST_F(ConfettiViewTest, StopsAtTheEndAndTakesNoInput) {
    ConfettiView view;
    // A widget that cannot be a target lets pointer events through to whatever lies beneath it.
    EXPECT_FALSE(view.get_can_target());
    view.play();
    ASSERT_TRUE(view.isRunning());
    EXPECT_EQ(view.pieces().size(), 46u);
    // The elapsed time is passed in by hand, so the end is tested without waiting for frames. The
    // result says whether the tick should go on.
    EXPECT_TRUE(view.show(0.75));
    EXPECT_TRUE(view.show(1.69));
    EXPECT_FALSE(view.show(1.7)) << "the tick goes at 1.7 s";
    EXPECT_FALSE(view.isRunning());
    EXPECT_TRUE(view.pieces().empty());

    // Playing again after a finished burst must start over, and stop() must end a burst before its
    // time is up.
    view.play();
    EXPECT_TRUE(view.isRunning()) << "a fresh burst each time";
    view.stop();
    EXPECT_FALSE(view.isRunning());
}

TEST_F(ConfettiViewTest, ShowsNothingWhenTheDesktopTurnsAnimationsOff) {
    // Animations go off before play(), which then must neither start the tick nor make pieces.
    Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
    ConfettiView view;
    view.play();
    EXPECT_FALSE(view.isRunning());
    EXPECT_TRUE(view.pieces().empty());
}

} // namespace
