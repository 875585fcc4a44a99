/*
 * Splits a capture request into single permissions and settles it from the answers stored under
 * those, so an entry stored under the combined value is never consulted.
 */
#include "Browsing/MediaPermission.hpp"

namespace vellquin {

std::string_view what(MediaPermission permission) {
    switch (permission) {
    case MediaPermission::camera: return "your camera";
    case MediaPermission::microphone: return "your microphone";
    case MediaPermission::cameraAndMicrophone: return "your camera and microphone";
    }
    return {};
}

std::set<MediaPermission> parts(MediaPermission permission) {
    if (permission == MediaPermission::cameraAndMicrophone)
        return {MediaPermission::camera, MediaPermission::microphone};
    return {permission};
}

std::optional<bool> settled(MediaPermission permission, const std::map<MediaPermission, bool>& answers) {
    std::set<MediaPermission> needed = parts(permission);
    bool all = true;
    for (MediaPermission part : needed) {
        auto answer = answers.find(part);
        // A missing answer outweighs a refusal: camera answered no with no microphone entry gives
        // nullopt, not false, whichever part the loop meets first.
        if (answer == answers.end()) return std::nullopt;
        all = all && answer->second;
    }
    return all;
}

} // namespace vellquin
