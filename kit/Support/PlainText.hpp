#pragma once
// Names that arrive from outside (assistants, documents, other people's
// bars) shown as plain text. Bidirectional embedding, override and isolate
// controls (U+202A to U+202E, U+2066 to U+2069) can make a name read
// differently from what it holds, or reorder the text around it, so they
// are left out of anything displayed. The stored names keep them.

#include <string>
#include <string_view>

namespace vellquin::PlainText {

// The text without the bidirectional controls; valid UTF-8 in and out.
std::string forDisplay(std::string_view text);
// forDisplay, with the five markup characters (& < > " ') escaped as
// entities, for fields a reader may take as markup.
std::string forMarkup(std::string_view text);

} // namespace vellquin::PlainText
