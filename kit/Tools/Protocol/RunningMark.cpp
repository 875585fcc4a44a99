/*
 * Tells other processes whether the app runs and whether assistants are on, through one small
 * file: an exclusive flock says running, the text says on or off. Holder::take() gets the lock and
 * keeps its descriptor open, say() writes the word, and look() tests the lock before it reads the
 * word. The lock ends when its last descriptor closes, even if the process dies, so a leftover
 * file alone does not count as running.
 */
#include "Tools/Protocol/RunningMark.hpp"

#include "Support/PrivateFolder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <utility>

namespace vellquin::RunningMark {

namespace {

// The same length, so a reader never sees half of a change.
constexpr std::string_view onText = "on \n";
constexpr std::string_view offText = "off\n";

} // namespace

std::string besideSocket(std::string_view socketPath) {
    const std::size_t slash = socketPath.rfind('/');
    // /a/b.sock gives the folder /a, /b.sock gives an empty one and so a path under the root, and
    // a bare b.sock gives the current folder.
    const std::string_view folder = slash == std::string_view::npos ? std::string_view(".") : socketPath.substr(0, slash);
    return std::string(folder) + "/" + std::string(fileName);
}

Seen look(const std::string& path, uid_t uid) {
    // O_NONBLOCK keeps the open from waiting on a FIFO, and O_NOFOLLOW refuses a symbolic link at
    // the name itself.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return Seen::notRunning;
    struct stat info {};
    Seen seen = Seen::notRunning;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == uid) {
        int locked;
        do {
            locked = flock(fd, LOCK_SH | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        // Getting the shared lock means there is no holder, so notRunning stands and close() drops
        // the lock again.
        if (locked != 0 && errno == EWOULDBLOCK) {
            char text[8] = {};
            const ssize_t n = pread(fd, text, sizeof text, 0);
            // Short or other text counts as on, as with a new file before the first say().
            seen = n >= 3 && std::string_view(text, 3) == offText.substr(0, 3) ? Seen::assistantsOff : Seen::assistantsOn;
        }
    }
    close(fd);
    return seen;
}

std::optional<Holder> Holder::take(const std::string& folder, uid_t uid) {
    if (!PrivateFolder::ensure(folder, uid)) return std::nullopt;
    std::string path = folder + "/" + std::string(fileName);
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != uid) {
        close(fd);
        return std::nullopt;
    }
    // A reader holds its shared lock for a moment only; another copy of the
    // app holds it for good.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Up to 20 tries with 1 ms pauses outlast a passing reader, about 20 ms in all.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return Holder(fd, std::move(path));
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        const timespec pause{0, 1'000'000};
        nanosleep(&pause, nullptr);
    }
    close(fd);
    return std::nullopt;
}

// The moved-from holder gets -1, so its destructor does not close the descriptor and end the lock.
Holder::Holder(Holder&& other) noexcept : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Holder& Holder::operator=(Holder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

Holder::~Holder() {
    if (fd_ >= 0) close(fd_);
}

void Holder::say(bool assistantsOn) const {
    const std::string_view text = assistantsOn ? onText : offText;
    // A full disk or the like leaves the last word; the lock still tells.
    (void)!pwrite(fd_, text.data(), text.size(), 0);
}

// Compares device and inode, since the file may be removed or replaced at its path while the lock
// stays on the old one, where look() would not find it.
bool Holder::inPlace() const {
    struct stat held {}, named {};
    return fstat(fd_, &held) == 0 && lstat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

} // namespace vellquin::RunningMark
