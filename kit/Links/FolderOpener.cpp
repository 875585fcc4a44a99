#include "Links/FolderOpener.hpp"

#include "Support/Hashing.hpp"

std::size_t std::hash<vellquin::FolderOpener>::operator()(const vellquin::FolderOpener& opener) const noexcept {
    std::size_t seed = 0;
    vellquin::hashField(seed, opener.bundleID);
    vellquin::hashField(seed, opener.name);
    vellquin::hashField(seed, std::string(vellquin::rawValue(opener.kind)));
    return seed;
}
