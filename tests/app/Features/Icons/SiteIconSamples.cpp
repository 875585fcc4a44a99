/*
 * Builds small PNG and ICO files as byte strings. Cairo encodes the plain PNG, and the padded one
 * splices an extra chunk with its own checksum into it, while the ICO is written field by field.
 * The byte helpers append to the string they are given, so the order of calls is the order in the
 * file. PNG numbers go high byte first, ICO numbers low byte first.
 */
#include "app/Features/Icons/SiteIconSamples.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <cstdint>
#include <stdexcept>

namespace vellquin::testing {

namespace {

void putBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t crc32(const std::string& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        // The bracket is all ones when the low bit is set and zero otherwise, so the constant is
        // mixed in only then, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

std::string pngBytes(int width, int height) {
    auto surface = Cairo::ImageSurface::create(Cairo::Surface::Format::ARGB32, width, height);
    auto context = Cairo::Context::create(surface);
    context->set_source_rgb(0.2, 0.4, 0.8);
    context->paint();
    std::string bytes;
    cairo_surface_write_to_png_stream(
        surface->cobj(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    return bytes;
}

std::string pngOfSize(std::size_t size) {
    const std::string png = pngBytes(4, 4);
    // Signature (8) and the IHDR chunk (25), then the padding chunk.
    const std::size_t head = 8 + 25;
    // Length, type and checksum, 4 bytes each.
    const std::size_t overhead = 12;
    // Also keeps the unsigned subtraction below from wrapping.
    if (size < png.size() + overhead) throw std::invalid_argument("too small");
    const std::string typeAndData = "vqPd" + std::string(size - png.size() - overhead, '\0');
    std::string chunk;
    // The chunk's length leaves out its 4 type bytes, though the checksum covers them.
    putBigEndian32(chunk, static_cast<std::uint32_t>(typeAndData.size() - 4));
    chunk += typeAndData;
    putBigEndian32(chunk, crc32(typeAndData));
    return png.substr(0, head) + chunk + png.substr(head);
}

std::string icoBytes(int width, int height) {
    // One bit per pixel, rounded up to 4 bytes: a width of 16 gives (47 / 32) * 4 = 4.
    const std::size_t maskRow = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
    const std::size_t image = 40 + static_cast<std::size_t>(width * height * 4) + maskRow * height;
    std::string out;
    putLittleEndian(out, 0, 2); // reserved
    putLittleEndian(out, 1, 2); // icon
    putLittleEndian(out, 1, 2); // one image
    // One byte per side, so sizes above 256 do not fit; 256 is stored as 0.
    out.push_back(static_cast<char>(width));
    out.push_back(static_cast<char>(height));
    out.push_back(0); // colours
    out.push_back(0);
    putLittleEndian(out, 1, 2);  // planes
    putLittleEndian(out, 32, 2); // bits
    putLittleEndian(out, static_cast<std::uint32_t>(image), 4);
    putLittleEndian(out, 6 + 16, 4); // offset
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(width), 4);
    // Doubled because the bitmap's height counts the colour rows and the mask rows.
    putLittleEndian(out, static_cast<std::uint32_t>(height * 2), 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 32, 2);
    for (int i = 0; i < 6; ++i) putLittleEndian(out, 0, 4);
    for (int i = 0; i < width * height; ++i) putLittleEndian(out, 0xFF3366CCu, 4); // BGRA
    out.append(maskRow * height, '\0');
    return out;
}

} // namespace vellquin::testing
