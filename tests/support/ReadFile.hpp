#pragma once
// A whole file's bytes, for tests that check what a program wrote.

#include <fstream>
#include <sstream>
#include <string>

namespace vellquin::testing {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace vellquin::testing
