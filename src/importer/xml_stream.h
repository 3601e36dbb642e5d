#pragma once
// A streaming XML reader over expat for the sheets inside spreadsheet files: elements and
// text reach the handlers as the bytes are fed, so a sheet is never held whole. A document
// with a DTD or entity declarations is refused (entity expansion is how an XML file of a few
// kilobytes asks for gigabytes).
#include "importer/sheet.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vexa::importer {

class XmlStream {
public:
    using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;
    // Names arrive as written ("c", "table:table-cell"); attributes likewise.
    std::function<void(std::string_view name, const Attributes& attributes)> onStart;
    std::function<void(std::string_view name)> onEnd;
    std::function<void(std::string_view text)> onText;

    explicit XmlStream(std::string what);  // what is read, for messages ("la hoja Hoja1")
    ~XmlStream();
    XmlStream(const XmlStream&) = delete;
    XmlStream& operator=(const XmlStream&) = delete;

    // Throws ImportError for XML that is not well formed, a DTD or an entity declaration, or
    // whatever a handler throws.
    void feed(std::string_view bytes, bool last = false);

    static std::string_view attribute(const Attributes& a, std::string_view name);

    struct Impl;  // the parser and its state, behind expat's callbacks

private:
    Impl* impl_;
};

}  // namespace vexa::importer
