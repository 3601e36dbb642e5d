#pragma once
// The whole content of a file, for tests that check what a run left on disk.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vexa::testing {

inline std::string bytesOf(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace vexa::testing
