#pragma once
// Whether a process GIO started for a desktop entry ran the entry's
// program. GIO starts the program through its launcher (gio-launch-desktop),
// which execs it in the same process: GIO's own check ends with the
// launcher's start, so a program that cannot be run (a script whose
// interpreter is missing, a file no longer executable) ends the launcher at
// once while GIO says the launch went well.
//
// Linux tells a parent nothing when its child execs, so `ranProgram` looks
// at the child itself, every millisecond for at most `bound`: it ran its
// program once its image is no longer the launcher's, and failed when it
// ended as the launcher. Either takes a few milliseconds. A child that ends
// is reaped here; one still running is reaped when it ends (a child watch
// on the main context). Only for a child started with
// G_SPAWN_DO_NOT_REAP_CHILD, whose process is the caller's own child.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace vellquin::LaunchedChild {

enum class Outcome { ran, failed, unknown };

// Also failed: a program that runs another (env, a shell the system lists
// in /etc/shells) and ends with 126 or 127 within `bound`, as each does
// when what it was to run is missing or cannot be run; one still running
// at the bound ran what it was given.

Outcome ranProgram(pid_t child, std::chrono::milliseconds bound);

// Why the program at `program` (an absolute path, or a name looked up on
// PATH as the launcher looks it up) cannot be run, as the end of a
// sentence: "it is not marked as executable"; nothing when no reason shows.
std::optional<std::string> whyNotRunnable(const std::string& program);

// The program a command line runs in the end: through env's assignments
// and a shell's -c, the first word of what they run. The line's own first
// word when it runs nothing else; empty when it does not read.
std::string innerProgram(const std::string& commandLine);

} // namespace vellquin::LaunchedChild
