#pragma once
// How vellquin-mcp knows the app runs while nothing listens on its socket:
// the app holds an exclusive lock (flock) on a file beside the socket,
// "running" in the socket's folder, for as long as it runs, and keeps in it
// whether assistants are turned on. The system lets the lock go when the
// app ends, however it ends, so a file left behind says nothing. A lock
// rather than a name on the session bus: the server links no D-Bus client,
// and a bare environment may not name the bus.
//
// Both sides only open the file: never through a symbolic link, and the
// reader takes it only when it is a regular file of the user's.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace vellquin::RunningMark {

inline constexpr std::string_view fileName = "running";

// The mark's path beside the socket at socketPath.
std::string besideSocket(std::string_view socketPath);

enum class Seen {
    notRunning,    // no file, or nobody holds it
    assistantsOff, // the app runs with assistants turned off
    assistantsOn,  // the app runs and means to listen
};

// What the mark at path says now.
Seen look(const std::string& path, uid_t uid);

// The app's side: the lock, held until this goes.
class Holder {
public:
    // Takes the mark in folder (made 0700 when missing, used only when
    // private); nothing when it cannot, or another copy holds it.
    static std::optional<Holder> take(const std::string& folder, uid_t uid);

    Holder(Holder&& other) noexcept;
    Holder& operator=(Holder&& other) noexcept;
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    ~Holder();

    // Writes whether assistants are on.
    void say(bool assistantsOn) const;
    // Whether the path still leads to the file this holds (the folder may
    // have been removed or replaced since).
    bool inPlace() const;

private:
    Holder(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::string path_;
};

} // namespace vellquin::RunningMark
