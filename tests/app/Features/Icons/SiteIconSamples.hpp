#pragma once
// Picture files for the icon tests, made in memory.

#include <cstddef>
#include <string>

namespace vellquin::testing {

// A PNG of the given size, filled with one opaque colour.
std::string pngBytes(int width, int height);
// The same PNG grown to exactly `size` bytes by a private chunk that
// decoders skip.
std::string pngOfSize(std::size_t size);
// An ICO holding one 32-bit bitmap of the given size.
std::string icoBytes(int width, int height);

} // namespace vellquin::testing
