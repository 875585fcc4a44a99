/*
 * Answers the server's two tools by running the shortcuts and open programs through a command
 * runner it is handed. Creation checks the arguments and builds the file's bytes, then makes sure
 * of the folders, writes, signs and opens; an exception at one step keeps the later ones from
 * running. Listing is more lenient and turns a runner's exception into a log line and an empty
 * list. The command runner is held by reference and has to outlive the object.
 */
#include "Tools/Server/ServerToolRunner.hpp"

#include "Support/PrivateFolder.hpp"
#include "Support/Unicode.hpp"
#include "Tools/Server/ServerTools.hpp"
#include "Tools/Common/ToolError.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vellquin {

namespace {

// The error number is a parameter because cleanup calls made before the message is built may
// change errno.
std::runtime_error fileError(const std::string& what, const std::string& path, int error) {
    return std::runtime_error("\u201C" + path + "\u201D " + what + ": " + std::strerror(error) + ".");
}

// A whole new file replaces any earlier one: written beside it under a
// fresh name (never following a link), synced, then renamed over it.
void writeAtomically(const std::string& folder, const std::string& path, const std::string& bytes) {
    // The temporary name lies in the target's folder because rename cannot cross file systems.
    // mkostemp replaces the X's in place, so the string then holds the real name.
    std::string temporary = folder + "/.write-XXXXXX";
    int fd = mkostemp(temporary.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) throw fileError("could not be written", path, errno);
    std::size_t written = 0;
    // write may take fewer bytes than offered: if it takes 4 of 10, the next round offers the
    // other 6. An interrupted call is simply repeated.
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = errno;
            close(fd);
            unlink(temporary.c_str());
            throw fileError("could not be written", path, error);
        }
        written += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temporary.c_str());
        throw fileError("could not be written", path, error);
    }
}

// lstat looks at the path itself, so a symbolic link does not pass as a file, even one that leads
// to a regular file.
bool isFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// The description reads said_, not the moved-from parameter, and relies on said_ being declared
// first. Building it here lets the noexcept what() just return a pointer.
ServerToolRunner::SigningFailed::SigningFailed(std::string said)
    : said_(std::move(said)),
      description_("The Shortcut could not be signed: " + Unicode::trimWhitespaceAndNewlines(said_)) {}

ServerToolRunner::ServerToolRunner(ShortcutCommandRunner& commands, LogLine log, std::string temporaryDirectory,
                                   uid_t uid, ServerTools::NameMatch matches)
    : commands_(commands), log_(std::move(log)), temporaryDirectory_(std::move(temporaryDirectory)), uid_(uid),
      matches_(matches) {}

std::string ServerToolRunner::call(const std::string& name, const ToolProtocol::Arguments& arguments) {
    if (name == ServerTools::createName) return createAppleShortcut(arguments);
    if (name == ServerTools::listName) return ServerTools::appleShortcuts(appleShortcutNames(), arguments, matches_);
    throw ToolError::unknownTool(name);
}

std::string ServerToolRunner::appleShortcutNames() {
    try {
        ShortcutCommandRunner::Result result = commands_.run(std::string(shortcutsProgram), {"list"},
                                                             ShortcutCommandRunner::Stream::standardOutput);
        return UTF8::makeValid(result.text);
    } catch (const std::exception& error) {
        log_(std::string("shortcuts list could not run: ") + error.what());
        return {};
    }
}

// With /tmp and uid 501 this is /tmp/Vellquin-501/vellquin-mcp-shortcuts.
std::string ServerToolRunner::workingFolder() const {
    return temporaryDirectory_ + "/Vellquin-" + std::to_string(uid_) + "/vellquin-mcp-shortcuts";
}

std::string ServerToolRunner::createAppleShortcut(const ToolProtocol::Arguments& arguments) {
    const ServerTools::CreateArguments parsed = ServerTools::createArguments(arguments);
    const std::string bytes = ServerTools::shortcutFile(parsed);
    if (!commands_.available()) throw std::runtime_error(std::string(unavailableSentence));

    const std::string folder = workingFolder();
    const std::string parent = folder.substr(0, folder.rfind('/'));
    // The parent comes first because the folder is made inside it.
    for (const std::string& path : {parent, folder}) {
        if (!PrivateFolder::ensure(path, uid_)) {
            throw std::runtime_error("\u201C" + path + "\u201D is not a private folder of this user, so no Shortcut "
                                     "was written there.");
        }
    }
    // A slash in the name would be read as a folder boundary, so "Work/Home" becomes
    // Work-Home.shortcut. The answer still carries the name as given.
    std::string stem = parsed.name;
    std::replace(stem.begin(), stem.end(), '/', '-');
    const std::string unsignedFile = folder + "/" + stem + ".unsigned.shortcut";
    const std::string signedFile = folder + "/" + stem + ".shortcut";

    writeAtomically(folder, unsignedFile, bytes);
    // Removes a signed file left from an earlier run; otherwise the check after signing could take
    // the old one for the new. Having nothing to remove is fine, so the result is ignored.
    unlink(signedFile.c_str());

    ShortcutCommandRunner::Result signing =
        commands_.run(std::string(shortcutsProgram), {"sign", "-m", "anyone", "-i", unsignedFile, "-o", signedFile},
                      ShortcutCommandRunner::Stream::standardError);
    // Both tests are needed: the command may report success without leaving a file. What it
    // printed to standard error becomes the failure's text.
    if (signing.status != 0 || !isFile(signedFile)) throw SigningFailed(UTF8::makeValid(signing.text));

    ShortcutCommandRunner::Result opening = commands_.run(std::string(openProgram), {signedFile}, std::nullopt);

    ServerTools::CreatedAnswer answer;
    answer.name = parsed.name;
    answer.address = ServerTools::runAddress(parsed.name);
    // A failure status from open does not throw, since the signed file already exists; it is
    // reported in this field.
    answer.opened = opening.status == 0;
    answer.message = "Shortcuts is showing \u201C" + parsed.name +
                     "\u201D and asking the person to add it. Nothing is installed until they do. Once they have, "
                     "propose a Vellquin link that runs it: add_shortcuts with a url target of " +
                     answer.address + " and openMode system.";
    return answer.encoded();
}

} // namespace vellquin
