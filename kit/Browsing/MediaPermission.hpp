#pragma once
// What a page asks to capture, and how the answers the browser keeps per
// single permission settle a request.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace vellquin {

enum class MediaPermission { camera, microphone, cameraAndMicrophone };

inline constexpr std::array<MediaPermission, 3> allMediaPermissions{
    MediaPermission::camera, MediaPermission::microphone, MediaPermission::cameraAndMicrophone};

// The words for the question put to the person: "your camera", ...
std::string_view what(MediaPermission permission);
// The single permissions it is made of.
std::set<MediaPermission> parts(MediaPermission permission);

// The stored answer to a request: true when every part is answered yes,
// false when any is answered no, nothing when a part has no answer yet and
// the person must be asked.
std::optional<bool> settled(MediaPermission permission, const std::map<MediaPermission, bool>& answers);

} // namespace vellquin
