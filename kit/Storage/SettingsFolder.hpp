#pragma once
// The folder that holds the preferences file ($XDG_CONFIG_HOME/Vellquin),
// made before the file is read. Something in its place that is no folder
// the app can use (a file, a named pipe, a link to nothing, a folder it may
// not open or write in) is set aside under a damaged copy's name
// ("Vellquin.corrupt", numbered when taken) and a fresh folder made, as the
// data folder's is: otherwise no setting is ever kept and every start is a
// first start.

#include <filesystem>
#include <optional>
#include <string>

namespace vellquin::SettingsFolder {

// Makes the file's folder; the sentence for the person when something was
// set aside, nothing otherwise (also when it could not be).
std::optional<std::string> prepare(const std::filesystem::path& file);

} // namespace vellquin::SettingsFolder
