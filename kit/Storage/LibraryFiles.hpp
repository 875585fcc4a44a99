#pragma once
// What the library store reads from the support folder directly, without a
// file store: which names a library file may have, the bars that the
// library files in the folder stand for, and the accounts that the bars'
// library files name. Nothing here writes, copies or logs.
//
// Library file names. The store makes only "library.json" (the first bar)
// and "library-" + 8 lower-case hexadecimal digits + ".json". A bar's "file"
// is used as a path only when it has one of these forms and no other bar
// lists the same file; anything else ("../x.json", "sessions.json", a name
// two bars share) is never read, written, copied aside or deleted.

#include "Library/Bar.hpp"
#include "Library/BarIndex.hpp"
#include "Library/Session.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace vellquin::LibraryFiles {

// "library.json", or "library-" + 8 lower-case hexadecimal digits + ".json".
bool isSystemName(std::string_view name);

// Whether the bar's file may be used as a path: a system name that no other
// bar of the list names.
bool isUsable(const std::vector<Bar>& bars, const Bar& bar);

// "bars.json" as it was last read or written whole, kept beside it: while
// "bars.json" cannot be read, the bars keep their names and ids from it.
inline constexpr std::string_view lastGoodIndexName = "bars.json.last-good";

struct FolderIndex {
    BarIndex index;
    // The names of the bars that are shown under a name made from their
    // file ("Shortcuts" for "library.json"), not their own.
    std::vector<std::string> namedByFile;
};

// An index of the entries in the folder with system names (links left
// out), for when "bars.json" is missing, damaged, empty or cannot be read.
// First the bars of the last good index whose files are in the folder, in
// its order, with their ids, names and other keys; then the files it does
// not list: "library.json" first, named "Shortcuts", then the others in name
// order, each named after its file, with ids made from the file names, the
// same at every start. The last good index's shown bar is shown when it is
// there, else the first. With no such file: the standard index.
FolderIndex indexFromFolder(const std::filesystem::path& folder, const BarIndex* lastGood = nullptr);

// The accounts for when "sessions.json" is missing, damaged or cannot be
// read: first the accounts that the bars' files list under the older
// "sessions" key, in bar order and their own order; then every other
// account id that a web target of those files names, in bar order and
// pre-order, with an empty name. An id met before is passed over. Files
// that are not JSON add nothing; bars whose file is not usable are skipped.
// The files are scanned, not decoded (AccountMentions): a file that is JSON
// but not a library that reads still gives the accounts it names.
std::vector<Session> gatherSessions(const std::vector<Bar>& bars, const std::filesystem::path& folder);

} // namespace vellquin::LibraryFiles
