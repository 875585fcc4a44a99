// Who decides how GTK draws: the app turns GTK's GL off unless the person
// chose a GL renderer or set GDK's debugging switches themselves.

#include "Platform/Rendering.hpp"

#include <gtest/gtest.h>

namespace {

using namespace vellquin;

TEST(RenderingTest, TurnsGLOffOnlyWhenNobodyChoseOtherwise) {
    struct Row {
        const char* name;
        const char* gdkDebug;
        const char* gskRenderer;
        bool withoutGL;
    };
    const Row rows[] = {
        {"nothing set", nullptr, nullptr, true},
        {"the cairo renderer asked for: GL would only be probed", nullptr, "cairo", true},
        {"GTK's GL renderer asked for", nullptr, "ngl", false},
        {"GTK's older GL renderer asked for", nullptr, "gl", false},
        {"a renderer name GTK does not know: GTK's to answer", nullptr, "fast", false},
        {"GDK's switches set", "interactive", nullptr, false},
        {"GDK's switches set empty: GTK's own choices", "", nullptr, false},
        {"GL asked for through GDK's switches", "gl-glx", "cairo", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Rendering::drawsWithoutGL(row.gdkDebug, row.gskRenderer), row.withoutGL);
    }
}

} // namespace
