/*
 * parseMappingArg reads one COLUMN=TARGET argument. It splits at the first '=', reads the column
 * as a 1-based number or as header text, then takes a basis suffix and after it an @unit off the
 * end of the target. What remains is matched, by normalised name, against keywords, "nuevo:" and
 * the workspace's nutrients. Any text it cannot read throws ImportError with its reason.
 */
#include "importer/mapping_args.h"

#include "importer/spreadsheet.h"

namespace vexa::importer {

MappingArg parseMappingArg(const std::string& text, const std::vector<CatalogNutrient>& nutrients,
                           int32_t priceItem, int32_t dryMatterItem, bool workspaceOnDryBasis) {
    const size_t eq = text.find('=');
    // A missing '=' or an empty column part is rejected.
    if (eq == std::string::npos || eq == 0)
        throw ImportError("La asignación '" + text + "' debe ser COLUMNA=DESTINO.");
    MappingArg a;
    const std::string column = text.substr(0, eq);
    // Only a whole number of at least 1 is a column number: "3" gives index 2, while "0" or "2.5"
    // are taken as header text.
    if (auto n = plainNumber(column); n && *n >= 1 && *n == double(size_t(*n)))
        a.column = size_t(*n) - 1;
    else
        a.header = column;
    std::string target = text.substr(eq + 1);
    // The suffix is stripped before the unit, so it must be written last, as in
    // "4=Calcio@g/kg#seca". The length test needs at least one character before it.
    if (target.size() > 5 && target.compare(target.size() - 5, 5, "#seca") == 0) {
        a.map.dryBasis = true;
        target.resize(target.size() - 5);
    } else if (target.size() > 7 && target.compare(target.size() - 7, 7, "#fresca") == 0) {
        a.map.dryBasis = false;
        target.resize(target.size() - 7);
    } else {
        a.map.dryBasis = workspaceOnDryBasis;
    }
    // The last '@' splits off the unit, so a name may itself contain '@'.
    if (const size_t at = target.rfind('@'); at != std::string::npos) {
        const auto unit = unitFromText(target.substr(at + 1));
        if (!unit)
            throw ImportError("La unidad '" + target.substr(at + 1) +
                              "' no se conoce (%, g/kg, mg/kg, ppm, kcal/kg, Mcal/kg, MJ/kg).");
        a.map.unit = *unit;
        target.resize(at);
    }
    const std::string t = normalizeName(target);
    if (t == "ignorar") {
        a.map.target = Target::Ignore;
    } else if (t == "codigo") {
        a.map.target = Target::Code;
    } else if (t == "nombre") {
        a.map.target = Target::Name;
    } else if (t == "precio") {
        a.map.target = Target::Price;
        a.map.nutrient = priceItem;
    } else if (t == "ms") {
        a.map.target = Target::DryMatter;
        a.map.nutrient = dryMatterItem;
    } else if (t.rfind("nuevo:", 0) == 0) {
        // The name and unit come from the raw text, keeping their case: "nuevo:Calcio:g/kg" gives
        // "Calcio" and "g/kg". This unit is not checked against the known ones.
        const std::string rest = target.substr(target.find(':') + 1);
        const size_t colon = rest.find(':');
        a.map.target = Target::NewNutrient;
        a.map.newNutrient.Nombre = rest.substr(0, colon);
        a.map.newNutrient.Unidad = colon == std::string::npos ? "" : rest.substr(colon + 1);
        if (a.map.newNutrient.Nombre.empty())
            throw ImportError("Un nutriente nuevo necesita un nombre (nuevo:NOMBRE:UNIDAD).");
    } else {
        // If several nutrients share a normalised name, the last one wins.
        for (const CatalogNutrient& n : nutrients)
            if (normalizeName(n.Nombre) == t)
                a.map.target = Target::Nutrient, a.map.nutrient = n.Codigo;
        if (a.map.target != Target::Nutrient)
            throw ImportError("No existe el nutriente '" + target + "' en el espacio de trabajo.");
        // Naming the workspace's price or dry-matter item as a nutrient maps it to that role.
        if (a.map.nutrient == priceItem) a.map.target = Target::Price;
        if (a.map.nutrient == dryMatterItem) a.map.target = Target::DryMatter;
    }
    // An item number of 0 means the workspace has no such default item.
    if ((a.map.target == Target::Price || a.map.target == Target::DryMatter) && a.map.nutrient == 0)
        throw ImportError("El espacio de trabajo no tiene ítem de " +
                          std::string(a.map.target == Target::Price ? "precio" : "materia seca") +
                          " por defecto.");
    return a;
}

}  // namespace vexa::importer
