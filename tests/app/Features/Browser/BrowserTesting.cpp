/*
 * Turns the asynchronous work of GTK and the web engine into calls that block a test: a script, a
 * fetch or a load is started, then the main loop spins until a flag or condition holds or the time
 * runs out. startWebViews has to come before the first view, because it sets the environment that
 * GTK and the engine read. The colour checks render the widget afresh through drawPixels on each
 * try and sample the result with Pixels::at. webProcesses stands apart and reads only /proc.
 */
#include "BrowserTesting.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "app/Platform/PlatformTestSupport.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace vellquin::testing {

// The work sits in the initialiser of a function-local static, so it runs on the first call and
// later calls return at once. A failure aborts the whole program, since no case with a view could
// run after it.
void startWebViews() {
    static bool started = [] {
        // mkdtemp replaces the six X's in place, so the pattern is a mutable string and holds the
        // real folder name afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "vellquin-browser-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::filesystem::path root(pattern);
        // The variables have to be set before gtkReady, because libraries read the XDG folders and
        // the GDK backend while starting and may keep what they found.
        for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            std::filesystem::path folder = root / name;
            std::filesystem::create_directories(folder);
            ::setenv(name, folder.c_str(), 1);
        }
        ::setenv("GDK_BACKEND", "x11", 1);
        // GTK's own test backend keeps every name without an accessibility bus.
        ::setenv("GTK_A11Y", "test", 1);
        // Drawn as the app draws (pages as images) and styled as it is.
        if (!gtkReady()) std::abort();
        // The engine ends its network process when no session is left, and a
        // web process it keeps for reuse can stay tied to the ended one: the
        // next page's loads fail and its cookies never reach the store. The
        // app keeps its sessions for its life; the test program keeps this
        // one, so cases that replace the browser module do not end the engine.
        static WebKitNetworkSession* engine = webkit_network_session_new_ephemeral();
        (void)engine;
        return true;
    }();
    (void)started;
}

// The body argument supplies its own body tag, and a title placed before it is still accepted by
// the HTML parser. The charset is declared so that text outside ASCII is read as UTF-8.
LoopbackServer::Answer htmlPage(std::string body) {
    LoopbackServer::Answer answer;
    answer.type = "text/html";
    answer.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>" + std::move(body) + "</html>";
    return answer;
}

// Blocks until the engine's callback has filled the local result. A script that ends in a string
// gives that string, while a number or object arrives in its JavaScript string form.
std::optional<std::string> runInPage(WebKitWebView* view, const std::string& script) {
    struct Result {
        bool done = false;
        std::optional<std::string> text;
    } result;
    // The length of -1 means the script ends at its null character, and the null world name
    // selects the page's own world, where its variables are visible.
    webkit_web_view_evaluate_javascript(
        view, script.c_str(), -1, nullptr, nullptr, nullptr,
        +[](GObject* source, GAsyncResult* async, gpointer data) {
            auto& result = *static_cast<Result*>(data);
            JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), async, nullptr);
            // A failed script leaves the value null, so it ends here like a null or undefined
            // answer: the text stays absent, but done is still set and the wait ends.
            if (value && !jsc_value_is_null(value) && !jsc_value_is_undefined(value)) {
                // jsc_value_to_string returns a newly allocated string, so it is copied into the
                // result and then freed.
                char* text = jsc_value_to_string(value);
                result.text = text;
                g_free(text);
            }
            if (value) g_object_unref(value);
            result.done = true;
        },
        &result);
    spinUntil([&] { return result.done; });
    return result.text;
}

bool pageAsks(WebKitWebView* view, LoopbackServer& server, const std::string& path) {
    // The closing 'sent' makes the script's value a plain string instead of the promise from
    // fetch. The path resolves against the page's address, so the page must already be on this
    // server.
    runInPage(view, "fetch('" + path + "'); 'sent'");
    return spinUntil([&] {
        const auto& asked = server.requests();
        // The search covers the server's whole request list, so a path asked for earlier counts at
        // once. Callers need a path not used before.
        return std::find(asked.begin(), asked.end(), path) != asked.end();
    });
}

bool settled(GtkWidget* window) {
    // The order matters and each step runs only if the one before succeeded: a frame sends the
    // requests, the round trip brings the replies, and a second frame lays them out.
    return nextFrame(window) && xRoundTrip() && nextFrame(window);
}

bool loadFinishes(BrowserPage& page, const std::function<void()>& action) {
    bool finished = false;
    // Connected before the action runs, so a load that finishes during the action itself is not
    // missed.
    gulong handler = g_signal_connect(page.webView().view(), "load-changed",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                                          // WebKit also emits this event after a failed load, so
                                          // true means the load ended, not that it succeeded.
                                          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                                      }),
                                      &finished);
    action();
    bool loaded = spinUntil([&] { return finished; }, waitLimit);
    // The handler points at the local flag and must be gone before this function returns.
    g_signal_handler_disconnect(page.webView().view(), handler);
    return loaded;
}

bool loadAndWait(BrowserPage& page) {
    return loadFinishes(page, [&] { page.loadIfNeeded(); });
}

bool drawToPNG(GtkWidget* native, const std::string& path) {
    const int width = gtk_widget_get_width(native);
    const int height = gtk_widget_get_height(native);
    // Only native widgets own a renderer, and they have one only once realized. Other widgets, and
    // those without a size yet, give false.
    GskRenderer* renderer = GTK_IS_NATIVE(native) ? gtk_native_get_renderer(GTK_NATIVE(native)) : nullptr;
    if (!renderer || width <= 0 || height <= 0) return false;
    GdkPaintable* paintable = gtk_widget_paintable_new(native);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    // This call consumes the snapshot, so it needs no release of its own. The node is null when
    // the widget drew nothing, and then no file is written.
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    bool saved = false;
    if (node) {
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
        saved = gdk_texture_save_to_png(texture, path.c_str());
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return saved;
}

// Takes the same route as drawToPNG but downloads the texture into memory. An absent result means
// there was no renderer, no size or nothing drawn.
std::optional<Pixels> drawPixels(GtkWidget* native) {
    const int width = gtk_widget_get_width(native);
    const int height = gtk_widget_get_height(native);
    GskRenderer* renderer = GTK_IS_NATIVE(native) ? gtk_native_get_renderer(GTK_NATIVE(native)) : nullptr;
    if (!renderer || width <= 0 || height <= 0) return std::nullopt;
    GdkPaintable* paintable = gtk_widget_paintable_new(native);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    std::optional<Pixels> pixels;
    if (node) {
        GdkTexture* texture = gsk_renderer_render_texture(renderer, node, nullptr);
        Pixels drawn;
        drawn.width = gdk_texture_get_width(texture);
        drawn.height = gdk_texture_get_height(texture);
        // Four bytes a pixel with no padding between rows, so 200 by 100 pixels take 80,000 bytes.
        // The sizes are widened before multiplying to keep the product out of int.
        drawn.bytes.resize(static_cast<std::size_t>(drawn.width) * static_cast<std::size_t>(drawn.height) * 4);
        gdk_texture_download(texture, drawn.bytes.data(), static_cast<gsize>(drawn.width) * 4);
        pixels = std::move(drawn);
        g_object_unref(texture);
        gsk_render_node_unref(node);
    }
    g_object_unref(paintable);
    return pixels;
}

std::string colouredBlocksPage() {
    // The zero margin lets the bands reach the view's edges. They repeat every 240 pixels, red
    // then blue, so wherever the page is scrolled a sample meets one of the two colours.
    return "<title>Blocks</title><body style=\"margin:0\"><div style=\"height:4000px;"
           "background:repeating-linear-gradient(#c00 0 120px,#00c 120px 240px)\"></div></body>";
}

std::string plainTextPage() {
    std::string body = "<title>Plain</title><body>";
    for (int line = 0; line < 200; ++line) body += "<p>plain</p>";
    return body + "</body>";
}

namespace {

// Whether every sample of the view's right half, as drawn in its native
// widget, meets the test; waits for the engine's next frames until it does
// or the time runs out.
bool everySample(WebKitWebView* view, const std::function<bool(const Pixels::Colour&)>& test,
                 std::chrono::milliseconds timeout) {
    GtkWidget* widget = GTK_WIDGET(view);
    // The view is drawn as part of its native widget, so whatever shows through from the window
    // behind it is in the picture too.
    GtkWidget* native = GTK_WIDGET(gtk_widget_get_native(widget));
    auto holds = [&] {
        graphene_rect_t bounds;
        // Bounds are taken again on each try, since layout may still move or resize the view while
        // waiting.
        if (!native || !gtk_widget_compute_bounds(widget, native, &bounds)) return false;
        std::optional<Pixels> pixels = drawPixels(native);
        if (!pixels || bounds.size.width < 40 || bounds.size.height < 40) return false;
        // Takes 35 samples, at 50 to 90 percent of the width and one to seven eighths of the
        // height. In a view 800 wide at the origin the columns are x = 400, 480, 560, 640 and 720.
        for (int row = 1; row < 8; ++row) {
            for (int column = 5; column < 10; ++column) {
                const int x = static_cast<int>(bounds.origin.x + bounds.size.width * column / 10);
                const int y = static_cast<int>(bounds.origin.y + bounds.size.height * row / 8);
                if (x >= pixels->width || y >= pixels->height) return false;
                if (!test(pixels->at(x, y))) return false;
            }
        }
        return true;
    };
    return spinUntil(holds, timeout);
}

} // namespace

bool showsOnlyPageBackground(WebKitWebView* view, bool dark, std::chrono::milliseconds timeout) {
    return everySample(
        view,
        [dark](const Pixels::Colour& colour) {
            // Nearly opaque is required as well, so a see-through area does not pass on its colour
            // alone.
            if (colour.alpha < 250) return false;
            for (unsigned char channel : {colour.red, colour.green, colour.blue}) {
                // The limits leave room for small rendering differences: light needs channels of
                // at least 245, dark at most 50.
                if (dark ? channel > 50 : channel < 245) return false;
            }
            return true;
        },
        timeout);
}

bool showsColouredBlocks(WebKitWebView* view) {
    return everySample(
        view,
        [](const Pixels::Colour& colour) {
            // The page's #c00 and #00c have a main channel of 204 and zeros elsewhere, well inside
            // these limits. White fails because its other channels are high, black because none
            // is.
            return (colour.red > 150 && colour.green < 60 && colour.blue < 60) ||
                   (colour.blue > 150 && colour.red < 60 && colour.green < 60);
        },
        waitLimit);
}

Pixels::Colour Pixels::at(int x, int y) const {
    // Rows are stored one after another. With a width of 10, pixel (3, 2) starts at (2 * 10 + 3) *
    // 4 = 92. The position is not checked here, so callers must keep it inside the picture.
    const std::size_t index = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    // Cairo's order on a little-endian machine: blue, green, red, alpha.
    return {bytes[index + 2], bytes[index + 1], bytes[index], bytes[index + 3]};
}

// Takes one picture of the process table, then climbs from each web process through its parents. A
// sandbox launcher in between therefore does not hide the relation to this program.
std::vector<pid_t> webProcesses() {
    struct Process {
        pid_t parent = 0;
        std::string name;
    };
    std::map<pid_t, Process> all;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string id = entry.path().filename().string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        const std::size_t open = stat.find('(');
        // The name is in parentheses and may itself contain spaces or parentheses, so its end is
        // searched from the back of the line.
        const std::size_t close = stat.rfind(')');
        // Also skips a process that ended between the listing and the read, whose line comes back
        // empty.
        if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
        // After the closing parenthesis come a space, the state letter and a space, so the
        // parent's number starts four characters on: in "42 (sh) S 7" that is the 7.
        all[std::stoi(id)] = {std::atoi(stat.c_str() + close + 4), stat.substr(open + 1, close - open - 1)};
    }
    std::vector<pid_t> found;
    for (const auto& [pid, process] : all) {
        // The kernel cuts process names to 15 characters, so the last letters of WebKitWebProcess
        // are missing.
        if (!process.name.starts_with("WebKitWebProces")) continue;
        // The climb ends at process 1, at 0, or at a parent missing from the table.
        for (pid_t up = process.parent; up > 1; up = all.count(up) ? all[up].parent : 0) {
            if (up == getpid()) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

} // namespace vellquin::testing
