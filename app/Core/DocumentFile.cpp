/*
 * Reads a file through FileContents and words the failures for a person. read() folds the three
 * possible outcomes into one Result, whose error can go straight to explain() with the file's
 * name.
 */
#include "Core/DocumentFile.hpp"

#include "Support/FileContents.hpp"

#include <algorithm>

namespace vellquin::DocumentFile {

Result read(const std::filesystem::path& file, std::size_t cap) {
    FileContents::Result read = FileContents::read(file, cap);
    Result result;
    // For bytes the error keeps its empty default; a missing file gets the very code explain()
    // tests for first.
    switch (read.kind) {
    case FileContents::Result::Kind::bytes: result.bytes = std::move(read.bytes); break;
    case FileContents::Result::Kind::missing: result.error = std::make_error_code(std::errc::no_such_file_or_directory); break;
    case FileContents::Result::Kind::failed: result.error = read.error; break;
    }
    return result;
}

std::string explain(const std::string& fileName, std::error_code error) {
    const std::string name = "\u201C" + fileName + "\u201D";
    // Comparing with std::errc matches by condition, so a system-category ENOENT counts as well as
    // the generic one.
    if (error == std::errc::no_such_file_or_directory) {
        return "The file " + name + " couldn\u2019t be opened because there is no such file.";
    }
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return "The file " + name + " couldn\u2019t be opened because you don\u2019t have permission to view it.";
    }
    if (error == std::errc::file_too_large) {
        return "The file " + name + " couldn\u2019t be opened because it is too large.";
    }
    if (FileContents::isNotRegular(error)) {
        return "The file " + name + " couldn\u2019t be opened because it isn\u2019t a regular file.";
    }
    // A code with no wording of its own ends here, without a reason.
    return "The file " + name + " couldn\u2019t be opened.";
}

} // namespace vellquin::DocumentFile
