#pragma once
// Comma-, semicolon- or tab-separated text files: the separator found from the file itself,
// RFC 4180 quoting (fields in double quotes may hold separators, line breaks and doubled
// quotes), UTF-8 with or without its byte-order mark, or Windows code page 1252 when the bytes
// are not UTF-8. Every cell is text: numbers are read later, column by column.
#include "importer/sheet.h"

#include <filesystem>
#include <string_view>

namespace vexa::importer {

// ';', ',' or '\t': the one that splits the first lines into the same number of fields most
// often (quoted text ignored); ';' over ',' on a tie, as files with decimal commas use it.
char detectSeparator(std::string_view utf8Text);

// Throws ImportError (a field or a file past the limits, a quote never closed).
Sheet parseCsv(std::string_view bytes, const ReadLimits& limits = {}, char separator = 0);
Sheet readCsvFile(const std::filesystem::path& file, const ReadLimits& limits = {},
                  char separator = 0);

}  // namespace vexa::importer
