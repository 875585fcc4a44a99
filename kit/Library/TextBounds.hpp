#pragma once
// How long a text the library keeps may be when it comes from outside: an
// assistant's call or a document. A longer one is refused with a sentence
// naming the field and the bound, before anything is reviewed or shown.
// What is stored already is read whatever its length: only new input is
// bounded, so a library written before still loads.

#include "Support/JSONReader.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vellquin::TextBounds {

// A shortcut's, group's, bar's or account's name; a proposal's title and
// source.
inline constexpr std::size_t name = 500;
// A web address, a link template, an icon's picture: what the common
// browsers and servers take whole.
inline constexpr std::size_t address = 8192;
// A file's or folder's path: the system's PATH_MAX.
inline constexpr std::size_t path = 4096;
// A desktop entry's id, or the app a file or page opens with.
inline constexpr std::size_t appID = 255;
// An icon's symbol name or its few letters.
inline constexpr std::size_t iconText = 100;
// A page's own browser identification.
inline constexpr std::size_t userAgent = 1024;

// Characters of UTF-8 text, counted as code points: every byte but a
// sequence's continuation bytes starts one.
std::size_t characters(std::string_view text);

// "name is 10485760 characters long; at most 500 are allowed."
std::string refusal(std::string_view field, std::size_t characters, std::size_t bound);

// Nothing while the text is within the bound, else its refusal.
std::optional<std::string> check(std::string_view field, std::string_view text, std::size_t bound);

// When the reader's member `key` is a string over the bound, fails there
// (DecodingError, dataCorrupted) with the refusal, the field named by its
// whole path ("shortcuts.3.name"). Anything else passes to the reader.
void checkMember(const JSONReader& reader, std::string_view key, std::size_t bound);

// checkMember(element, member, bound) for each element of the array under
// `key`, when there is one.
void checkEach(const JSONReader& reader, std::string_view key, std::string_view member, std::size_t bound);

// An icon's value under `key` ({"kind", "value"}): a picture's address
// within `address`, a symbol's name or text within `iconText`.
void checkIcon(const JSONReader& reader, std::string_view key);

} // namespace vellquin::TextBounds
