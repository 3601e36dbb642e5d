#pragma once
// A sheet as the importer reads it from any spreadsheet or text file: rows of cells, each
// with the text the file shows and, for numbers, the number the file stores. Nothing here is
// interpreted yet (which row is the header, which separator a text column uses).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::importer {

struct Cell {
    enum class Kind {
        Empty,
        Text,     // as written (CSV cells are all text)
        Number,   // a stored number (dates are kept as their serial number)
        Bool,     // "VERDADERO"/"FALSO" in text
        Error,    // "#DIV/0!" and the like
        NoValue,  // a formula the file keeps no computed value for
    };
    Kind kind = Kind::Empty;
    std::string text;   // what the user sees (for Number: the number written plainly)
    double number = 0;  // Number and Bool
    bool empty() const { return kind == Kind::Empty; }
};

struct Sheet {
    std::string name;
    std::vector<std::vector<Cell>> rows;  // rows may be shorter than the widest one
    size_t columns() const;
    const Cell& at(size_t row, size_t column) const;  // an empty cell past the end
};

// What a file may make us read before it is refused: an archive that expands past
// `maxExpanded` bytes or past `maxRatio` × its own size, a sheet past `maxCells` cells, a
// text field past `maxField` bytes.
struct ReadLimits {
    uint64_t maxExpanded = 200ull * 1000 * 1000;
    double maxRatio = 100;
    uint64_t maxCells = 1000 * 1000;
    uint64_t maxField = 1000 * 1000;
};

// Every refusal of a file, with the message for the user (Spanish).
class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vexa::importer
