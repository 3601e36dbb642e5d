/*
 * Reads and writes the mixer settings in the Lotexa section of an INI file. Loading starts from
 * MixerSettings' defaults and replaces a value only when its key parses as a positive number, so a
 * missing file, a missing key or a bad value keeps the default. Saving loads the existing file,
 * sets this section's keys and saves it back.
 */
#include "lotexa/logic/lotexa_settings.h"

#include "store/ini_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace vexa::lotexa {

namespace {

constexpr const char* kSection = "Lotexa";

std::string plain(double v) {
    // Never the locale's separator: the file is read back under any locale.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 4);
    std::string s(buf, r.ptr);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

void readPositive(const IniFile& ini, const std::string& key, double& target) {
    if (std::optional<double> v = parseDecimal(ini.readString(kSection, key)); v && *v > 0)
        target = *v;
}

}  // namespace

// Spaces are dropped and a comma counts as the point, so "1 234,5" reads as 1234.5. The text may
// hold only an optional sign, digits and at most one point, with at least one digit.
std::optional<double> parseDecimal(const std::string& text) {
    std::string t;
    for (char c : text) {
        if (c == ' ') continue;
        t += c == ',' ? '.' : c;
    }
    if (t.empty()) return std::nullopt;
    size_t i = 0, digits = 0, points = 0;
    if (t[0] == '-' || t[0] == '+') ++i;
    for (; i < t.size(); ++i) {
        if (t[i] == '.')
            ++points;
        else if (t[i] >= '0' && t[i] <= '9')
            ++digits;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;
    double v = 0;
    // from_chars rejects a leading '+', so it is skipped here; a leading '-' is passed on.
    const char* first = t.c_str() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.c_str() + t.size(), v);
    // Fails on a value out of a double's range as well as on anything left unread.
    if (r.ec != std::errc() || r.ptr != t.c_str() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

MixerSettings LoadMixerSettings(const std::filesystem::path& iniFile) {
    MixerSettings s;
    IniFile ini;
    try {
        ini = IniFile::load(iniFile);
    } catch (const std::exception&) {
        // An unreadable or missing file gives the defaults unchanged.
        return s;
    }
    readPositive(ini, "Capacidad", s.capacity);
    readPositive(ini, "AMano", s.handAddBelow);
    readPositive(ini, "Paso", s.defaultStep);
    // Any Division value other than "Completas", including a missing key, means equal mixes.
    s.split = ini.readString(kSection, "Division") == "Completas" ? MixSplit::FullAndRemainder
                                                                  : MixSplit::Equal;
    // Per-type steps are read for types 0 through 64 only, as keys Paso0 to Paso64; a type without
    // a positive step gets no entry.
    for (int tipo = 0; tipo <= 64; ++tipo) {
        double step = 0;
        readPositive(ini, "Paso" + std::to_string(tipo), step);
        if (step > 0) s.stepByType[tipo] = step;
    }
    return s;
}

void SaveMixerSettings(const std::filesystem::path& iniFile, const MixerSettings& s) {
    IniFile ini = IniFile::load(iniFile);
    ini.writeString(kSection, "Capacidad", plain(s.capacity));
    ini.writeString(kSection, "Division",
                    s.split == MixSplit::FullAndRemainder ? "Completas" : "Iguales");
    ini.writeString(kSection, "AMano", plain(s.handAddBelow));
    ini.writeString(kSection, "Paso", plain(s.defaultStep));
    // Only the types present in stepByType are written here.
    for (const auto& [tipo, step] : s.stepByType)
        ini.writeString(kSection, "Paso" + std::to_string(tipo), plain(step));
    ini.save(iniFile);
}

}  // namespace vexa::lotexa
