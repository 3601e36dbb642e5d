#pragma once
// The workspaces opened last, newest first, as the "Sistema" menu lists them: kept in the
// settings file, section [Recientes], keys Archivo1 to Archivo8.
#include <filesystem>
#include <string>
#include <vector>

namespace vexa {

inline constexpr size_t kRecentFiles = 8;

// A missing file or section gives an empty list; empty keys are skipped.
std::vector<std::string> LoadRecentFiles(const std::filesystem::path& iniFile);
// The list with `file` first (once; an older entry of it goes), at most kRecentFiles long.
std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& file);
std::vector<std::string> withoutRecentFile(std::vector<std::string> list, const std::string& file);
// Writes every key of the section (unused ones empty) and leaves the rest of the file as it
// was. Throws std::runtime_error when the file cannot be written.
void SaveRecentFiles(const std::filesystem::path& iniFile, const std::vector<std::string>& files);

}  // namespace vexa
