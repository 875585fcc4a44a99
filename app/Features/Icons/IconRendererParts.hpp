#pragma once
// The renderer's drawing steps and its lookups of system icons, shared by
// its files; not for other callers.

#include "Features/Icons/IconRenderer.hpp"

#include <cairomm/context.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::IconParts {

// A Cairo context on the image, in points.
Cairo::RefPtr<Cairo::Context> context(const IconRenderer::Image& image);
// A rectangle with corners of the radius (at most half its sides) as the
// current path.
void pillPath(const Cairo::RefPtr<Cairo::Context>& cr, double x, double y, double w, double h, double radius);

// Text laid out in the default sans-serif family (emoji fall back to the
// colour emoji font) at an absolute size in points.
struct TextRun {
    double width = 0;
    double height = 0;
};
TextRun measure(std::string_view text, double size, bool bold, bool semibold = false);
void drawText(const Cairo::RefPtr<Cairo::Context>& cr, std::string_view text, double size, bool bold, bool semibold,
              double x, double y);

// The symbol, p × p with the picture (p − 2) square in the middle; a
// template that carries the symbol's name. Nothing for a name the registry does not know.
std::optional<IconRenderer::Image> symbol(std::string_view name, double pointSize);
// The image's shape filled with the colour; not a template.
IconRenderer::Image tinted(const IconRenderer::Image& image, const CSSColor& colour);
// Letters in the colour at semibold, centred, p high and at least p wide.
IconRenderer::Image tintedText(std::string_view text, const CSSColor& colour, double pointSize);
// The luminance of each pixel, alpha kept; not a template.
IconRenderer::Image greyscale(const IconRenderer::Image& image);
// A copy drawn side × side points; not a template.
IconRenderer::Image sized(const Cairo::RefPtr<Cairo::ImageSurface>& picture, double side);

// System icons, drawn side × side points; nothing when there is none.
// The installed app named by a bundle identifier or desktop id.
std::optional<IconRenderer::Image> appIcon(const std::string& appID, double side);
// The icon of the app or file at a path (a .desktop file is an app).
std::optional<IconRenderer::Image> pathIcon(const std::string& path, double side);
// The icon of a content type ("inode/directory"), or of the type guessed
// from a file name.
std::optional<IconRenderer::Image> typeIcon(const std::string& contentType, double side);
std::optional<IconRenderer::Image> fileNameIcon(const std::string& fileName, double side);
// The theme's symbolic form of the icon of a file or folder at a path, of
// a content type, or of the type guessed from a file name: a template that
// carries its theme name (none when only GTK's own resources hold it).
std::optional<IconRenderer::Image> symbolicPathIcon(const std::string& path, double side);
std::optional<IconRenderer::Image> symbolicTypeIcon(const std::string& contentType, double side);
std::optional<IconRenderer::Image> symbolicFileNameIcon(const std::string& fileName, double side);
// The icon of the app that opens a URI scheme.
std::optional<IconRenderer::Image> schemeHandlerIcon(const std::string& scheme, double side);

} // namespace vellquin::IconParts
