#pragma once
// A column's mapping as the command line writes it: COLUMN=TARGET[@UNIT][#seca|#fresca] (the
// values' basis: dry matter or as fed; the workspace's own when not said), with COLUMN
// a 1-based number or the header's text, and TARGET "codigo", "nombre", "precio", "ms",
// "ignorar", a nutrient of the workspace by name, or "nuevo:NOMBRE:UNIDAD".
#include "importer/column_mapping.h"

#include <optional>
#include <string>

namespace vexa::importer {

struct MappingArg {
    std::optional<size_t> column;  // 0-based
    std::string header;            // when given by name
    ColumnMap map;
};

// Throws ImportError with the reason when the text cannot be read.
MappingArg parseMappingArg(const std::string& text, const std::vector<CatalogNutrient>& nutrients,
                           int32_t priceItem, int32_t dryMatterItem,
                           bool workspaceOnDryBasis = false);

}  // namespace vexa::importer
