/*
 * Keeps the recent workspaces in the settings file, one key per position with Archivo1 first.
 * Entries are compared as files, not as text, so a path given twice in different forms counts
 * once.
 */
#include "store/recent_files.h"

#include "store/ini_file.h"

#include <algorithm>

namespace vexa {

namespace {
constexpr const char* kSection = "Recientes";

std::string keyOf(size_t i) {
    return "Archivo" + std::to_string(i + 1);
}

// Two names of one file: the same path once made absolute and normal.
bool sameFile(const std::string& a, const std::string& b) {
    // Relative paths resolve against the current directory; lexically_normal drops "." and ".."
    // without following links.
    return std::filesystem::absolute(a).lexically_normal() ==
           std::filesystem::absolute(b).lexically_normal();
}
}  // namespace

std::vector<std::string> LoadRecentFiles(const std::filesystem::path& iniFile) {
    const IniFile ini = IniFile::load(iniFile);
    std::vector<std::string> out;
    for (size_t i = 0; i < kRecentFiles; ++i) {
        std::string f = ini.readString(kSection, keyOf(i));
        // A later key wins over an earlier one that names the same file: Archivo1=a, Archivo2=b,
        // Archivo3=./a loads as [b, ./a].
        if (!f.empty()) out = withoutRecentFile(std::move(out), f), out.push_back(f);
    }
    return out;
}

std::vector<std::string> withoutRecentFile(std::vector<std::string> list, const std::string& file) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::string& f) { return sameFile(f, file); }),
               list.end());
    return list;
}

std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& file) {
    list = withoutRecentFile(std::move(list), file);
    list.insert(list.begin(), file);
    if (list.size() > kRecentFiles) list.resize(kRecentFiles);
    return list;
}

void SaveRecentFiles(const std::filesystem::path& iniFile, const std::vector<std::string>& files) {
    IniFile ini = IniFile::load(iniFile);
    for (size_t i = 0; i < kRecentFiles; ++i)
        ini.writeString(kSection, keyOf(i), i < files.size() ? files[i] : std::string());
    ini.save(iniFile);
}

}  // namespace vexa
