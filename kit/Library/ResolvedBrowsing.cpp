#include "Library/ResolvedBrowsing.hpp"

