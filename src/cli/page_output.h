#pragma once
// Pages that vexa-cli writes (catalogue reports, batch requirements, mixing sheets): text and
// web pages here, a PDF laid out by vexa-report-pdf, the small program installed beside this
// one, so that this program starts without the GUI toolkit.
#include <filesystem>
#include <string>

namespace vexa::cli {

// The decimal separator of the user's locale (LC_NUMERIC / LANG), for numbers on pages.
char localeDecimalPoint();
// Today as dd/mm/yyyy.
std::string today();
// ".pdf", ".txt"...: the extension in lower case.
std::string extensionOf(const std::filesystem::path& p);

struct PageHeader {
    std::string db;      // workspace title
    std::string report;  // caption
    std::string user;
    std::string date;
    std::string paper = "a4";
};

// Writes the page as a PDF through vexa-report-pdf; false with the cause printed.
bool writePdfPage(const std::string& html, const std::filesystem::path& out,
                  const PageHeader& header);

}  // namespace vexa::cli
