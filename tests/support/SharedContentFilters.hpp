#pragma once
// Whole-program runs start on fresh homes, and compiling the blocking rules
// costs seconds of CPU and much memory each time. Where the build names a
// shared folder (VELLQUIN_TEST_CONTENT_FILTERS), a home's compiled-filter
// folder is a link to it: the build fills it (prepare_content_filters) and
// runs load from it, or the first run compiles when nothing filled it.
//
// WebKit writes a compiled list to a temporary file and moves it into
// place, and a list that does not load is compiled again, so runs side by
// side or killed halfway leave nothing that fails a later run.

#include <filesystem>
#include <system_error>

namespace vellquin::testing {

// Links <cacheHome>/Vellquin/ContentFilters to the shared folder, unless
// the home has that folder already or the build names none.
inline void shareContentFilters([[maybe_unused]] const std::filesystem::path& cacheHome) {
#ifdef VELLQUIN_TEST_CONTENT_FILTERS
    const std::filesystem::path shared(VELLQUIN_TEST_CONTENT_FILTERS);
    std::error_code error;
    std::filesystem::create_directories(shared, error);
    std::filesystem::create_directories(cacheHome / "Vellquin", error);
    std::filesystem::create_directory_symlink(shared, cacheHome / "Vellquin" / "ContentFilters", error);
#endif
}

} // namespace vellquin::testing
