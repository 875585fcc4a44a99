#include "Links/FolderOpener.hpp"

