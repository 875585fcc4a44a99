#pragma once
// The file name a download lands under, from the name a page suggests
// (its Content-Disposition, its address's last part): a web server picks
// it, so it may hold anything.
//
// A name is one component: no "/", no NUL, never "." or "..", never empty,
// and at most maxBytes bytes, shortened before its extension and never
// inside a UTF-8 sequence. The web engine first writes a download under the
// name with its own suffix and renames it when done, so the name leaves
// room for that suffix within what one name in a Linux folder may hold.

#include <cstddef>
#include <string>
#include <string_view>

namespace vellquin::DownloadName {

inline constexpr std::size_t folderNameMaxBytes = 255;
inline constexpr std::string_view engineSuffix = ".wkdownload";
inline constexpr std::size_t maxBytes = folderNameMaxBytes - engineSuffix.size();

// The suggested name's last component, NUL bytes made "_", cut to
// maxBytes; "download" when nothing is left.
std::string base(std::string_view suggested);

// The name with a counter for when it is taken: the stem, a space, the
// counter and the extension ("report 2.pdf"); only the part after the last
// dot is the extension, and a leading dot starts a name, not an
// extension. The stem is shortened so the whole stays within maxBytes.
std::string numbered(std::string_view name, unsigned counter);

} // namespace vellquin::DownloadName
