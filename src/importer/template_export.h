#pragma once
// "Exportar plantilla": the workspace's ingredients × nutrients as a workbook (code, name, one
// column per nutrient headed by its own name, values as stored) that a laboratory or a
// supplier fills in and that imports back unchanged.
#include "store/catalog_import.h"
#include "store/workbook_file.h"

#include <filesystem>
#include <string>

namespace vexa::importer {

SheetTable CatalogTemplate(const CatalogSnapshot& catalog);
// Empty on success, else the cause.
std::string ExportTemplate(const std::filesystem::path& file, const CatalogSnapshot& catalog);

}  // namespace vexa::importer
