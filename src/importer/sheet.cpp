/*
 * Answers shape queries on a Sheet: its width is its longest row, and cell lookup tolerates short
 * rows and indices past the end.
 */
#include "importer/sheet.h"

#include <algorithm>

namespace vexa::importer {

size_t Sheet::columns() const {
    size_t n = 0;
    for (const auto& r : rows) n = std::max(n, r.size());
    return n;
}

const Cell& Sheet::at(size_t row, size_t column) const {
    static const Cell empty;
    if (row >= rows.size() || column >= rows[row].size()) return empty;
    return rows[row][column];
}

}  // namespace vexa::importer
