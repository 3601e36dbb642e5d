// Reading a formula from its JSON file. Every problem is reported as one line that says where
// (ingredient or nutrient, by position and code) and what is wrong.
#include "engine/memory_mix_object.h"
#include "engine/mix_math.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

namespace vexa {

namespace {

using nlohmann::json;

// Throws the one-line error every check in this file ends with; an empty where gives the bare
// text, otherwise "where: what", for example "ingredient 3 (code 12): negative \"price\"".
[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw FormulaFileError(where.empty() ? what : where + ": " + what);
}

// Names a JSON value's kind for error messages; every kind not listed, including integer, unsigned
// and floating values, reads as "a number".
const char* typeName(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return "a boolean";
        case json::value_t::string:
            return "a text";
        case json::value_t::array:
            return "a list";
        case json::value_t::object:
            return "an object";
        default:
            return "a number";
    }
}

// A required field: an absent key fails with its name. The returned reference points into obj.
const json& require(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) fail(where, std::string("missing field \"") + key + "\"");
    return *it;
}

// A required text field: absent gives "missing field", any other kind gives a message naming the
// kind found.
std::string text(const json& obj, const char* key, const std::string& where) {
    const json& v = require(obj, key, where);
    if (!v.is_string())
        fail(where, std::string("field \"") + key + "\" must be a text, not " + typeName(v));
    return v.get<std::string>();
}

// An absent or null field yields the fallback; at the price unit that fallback is the Formula's
// own default, so leaving the field out keeps it.
std::string optionalText(const json& obj, const char* key, const std::string& where,
                         const std::string& fallback) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return fallback;
    if (!it->is_string())
        fail(where, std::string("field \"") + key + "\" must be a text, not " + typeName(*it));
    return it->get<std::string>();
}

// An absent or null flag reads as false; only a JSON true or false is accepted otherwise.
bool flag(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return false;
    if (!it->is_boolean())
        fail(where,
             std::string("field \"") + key + "\" must be true or false, not " + typeName(*it));
    return it->get<bool>();
}

// Converts any JSON number to Fixed4; field is only the name used in messages, such as "values.7"
// or "min[2]".
Fixed4 asFixed(const json& v, const std::string& where, const std::string& field) {
    if (!v.is_number()) fail(where, "field \"" + field + "\" must be a number, not " + typeName(v));
    // Integers also go through double; a value that toFixed4 cannot hold yields an empty optional
    // and the range error below.
    const double d = v.get<double>();
    auto f = toFixed4(d);
    if (!f) fail(where, "field \"" + field + "\" is out of range");
    // A value the 4 decimals of the program would read as 0 is refused, never dropped: a
    // minimum of 0.00003 that vanished would call an unmet formula feasible.
    if (f->isZero() && d != 0.0)
        fail(where, "field \"" + field + "\" is " + v.dump() +
                        ", below 0.00005: with 4 decimals it would be read as 0; write it in a "
                        "smaller unit or as 0");
    return *f;
}

// A required numeric field, checked like any other number by asFixed.
Fixed4 number(const json& obj, const char* key, const std::string& where) {
    return asFixed(require(obj, key, where), where, key);
}

// A bound that may be null or absent (an empty field): nothing then.
std::optional<Fixed4> bound(const json& obj, const char* key, const std::string& where) {
    // Absent or null means no bound; zero is accepted, only negatives are refused.
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    Fixed4 v = asFixed(*it, where, key);
    if (v < Fixed4()) fail(where, std::string("negative bound \"") + key + "\"");
    return v;
}

// A code must be a JSON integer: 5.0 is a floating value and is refused. The range is 1 to
// INT32_MAX, so 0 and negatives fail and the narrowing cast below cannot lose digits.
int32_t code(const json& obj, const std::string& where) {
    const json& v = require(obj, "code", where);
    if (!v.is_number_integer())
        fail(where, std::string("field \"code\" must be a whole number, not ") + typeName(v));
    const int64_t c = v.get<int64_t>();
    if (c <= 0 || c > INT32_MAX) fail(where, "field \"code\" must be a positive whole number");
    return static_cast<int32_t>(c);
}

// Used only for the top-level lists, so messages carry no place.
const json& list(const json& obj, const char* key) {
    const json& v = require(obj, key, "");
    if (!v.is_array())
        fail("", std::string("field \"") + key + "\" must be a list, not " + typeName(v));
    return v;
}

// Follows the parser through the document, so that an error of the parser itself (a number
// out of range) can name the field it was reading: "ingredients[2].price".
class FieldTracker {
public:
    // Parser callback: each object or list start opens a frame, its end closes it and counts as
    // one element of the enclosing list. It always returns true, so no value is dropped from the
    // document. Trace for {"ingredients":[{...},{"price":1e999}]}: after the first element closes,
    // the list's count is 1; the error then hits with frames ingredients / list count 1 / key
    // price, giving "ingredients[2].price".
    bool operator()(int, json::parse_event_t event, json&) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                frames_.push_back({event == json::parse_event_t::array_start, 0, {}});
                break;
            case json::parse_event_t::key:
                break;  // the key's text comes with the value below
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!frames_.empty()) frames_.pop_back();
                next();
                break;
            case json::parse_event_t::value:
                next();
                break;
        }
        return true;
    }
    // Called by the callback just before the key event reaches operator(), so the open object's
    // frame holds the key its next value belongs to; ignored when no frame is open.
    void key(std::string k) {
        if (!frames_.empty()) frames_.back().key = std::move(k);
    }
    // List frames add their 1-based position; object frames add their current key, dot-separated;
    // an object that has not yet seen a key adds nothing.
    std::string where() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.array)
                out += "[" + std::to_string(f.count + 1) + "]";
            else if (!f.key.empty())
                out += (out.empty() ? "" : ".") + f.key;
        }
        return out;
    }

private:
    struct Frame {
        bool array;
        size_t count;
        std::string key;
    };
    // Only a list counts its elements; values inside an object move nothing, since the key names
    // them.
    void next() {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
    }
    // One frame per open container, outermost first.
    std::vector<Frame> frames_;
};

// The parser's own text without its error id ("[json.exception.out_of_range.406] ").
std::string parserText(const json::exception& e) {
    std::string msg = e.what();
    auto close = msg.find("] ");
    return close == std::string::npos ? msg : msg.substr(close + 2);
}

}  // namespace

// Parses the text and checks every field, building the Formula in the order the checks need:
// top-level fields, then nutrients, then ingredients whose values refer to nutrient codes, then
// ratios referring to both.
Formula parseFormulaJson(std::string_view textIn) {
    json doc;
    FieldTracker tracker;
    try {
        // A file that reads is read at full speed; only one that does not is read again with
        // every key followed, to say where it stops.
        try {
            // The second parse fails at the same point as the first, so its exception reaches the
            // handlers below with the tracker stopped at the offending field.
            doc = json::parse(textIn);
        } catch (const json::exception&) {
            // Keys reach the callback with the key event; record them for the path.
            doc = json::parse(textIn, [&](int depth, json::parse_event_t event, json& parsed) {
                if (event == json::parse_event_t::key && parsed.is_string())
                    tracker.key(parsed.get<std::string>());
                return tracker(depth, event, parsed);
            });
        }
    } catch (const json::parse_error& e) {
        const std::string field = tracker.where();
        fail("", "not valid JSON (" + parserText(e) +
                     (field.empty() ? std::string() : ", in field \"" + field + "\"") + ")");
    } catch (const json::exception& e) {
        const std::string field = tracker.where();
        fail("", (field.empty() ? std::string("the file") : "field \"" + field + "\"") + ": " +
                     parserText(e));
    }
    // A top-level list, text or number is refused before any field is read.
    if (!doc.is_object()) fail("", "the file must hold a JSON object");

    Formula f;
    f.name = text(doc, "name", "");
    // useDryMatter must be known before the ingredient loop, which requires dry matter only when
    // it is set.
    f.useDryMatter = flag(doc, "use_dry_matter", "");
    f.asFed = flag(doc, "as_fed", "");
    f.priceUnit = optionalText(doc, "price_unit", "", f.priceUnit);
    // Absent or null keeps the Formula's default weight; zero is accepted, negative is refused.
    if (auto it = doc.find("feed_weight"); it != doc.end() && !it->is_null()) {
        f.feedWeight = asFixed(*it, "", "feed_weight");
        if (f.feedWeight < Fixed4()) fail("", "negative \"feed_weight\"");
    }

    const json& nutrients = list(doc, "nutrients");
    std::set<int32_t> nutrientCodes;
    for (size_t i = 0; i < nutrients.size(); ++i) {
        const json& n = nutrients[i];
        // Positions are 1-based; the code is appended only once read, so a bad code is reported by
        // position alone.
        std::string where = "nutrient " + std::to_string(i + 1);
        if (!n.is_object()) fail(where, std::string("must be an object, not ") + typeName(n));
        FormulaNutrient fn;
        fn.code = code(n, where);
        where += " (code " + std::to_string(fn.code) + ")";
        // insert reports false for a code already seen.
        if (!nutrientCodes.insert(fn.code).second) fail(where, "the code is listed twice");
        fn.name = text(n, "name", where);
        fn.unit = optionalText(n, "unit", where, "");
        // An absent bound reads as 0, and a max of 0 means no maximum: the order check runs only
        // when max is above 0. Example: min 5 with max absent passes; min 5 with max 3 fails.
        fn.min = bound(n, "min", where).value_or(Fixed4());
        fn.max = bound(n, "max", where).value_or(Fixed4());
        if (fn.max > Fixed4() && fn.min > fn.max)
            fail(where, "min " + fn.min.toString() + " is above max " + fn.max.toString());
        f.nutrients.push_back(std::move(fn));
    }

    const json& ingredients = list(doc, "ingredients");
    std::set<int32_t> ingredientCodes;
    const Fixed4 hundred = Fixed4::fromInt(100);
    for (size_t i = 0; i < ingredients.size(); ++i) {
        const json& g = ingredients[i];
        std::string where = "ingredient " + std::to_string(i + 1);
        if (!g.is_object()) fail(where, std::string("must be an object, not ") + typeName(g));
        FormulaIngredient fi;
        fi.code = code(g, where);
        where += " (code " + std::to_string(fi.code) + ")";
        if (!ingredientCodes.insert(fi.code).second) fail(where, "the code is listed twice");
        fi.name = text(g, "name", where);
        fi.min = bound(g, "min", where).value_or(Fixed4());
        // Ingredient bounds are shares out of 100; an absent max means 100, so min 30 alone gives
        // 30 to 100, while min 30 with max 20 fails.
        fi.max = bound(g, "max", where).value_or(hundred);
        if (fi.min > hundred) fail(where, "min " + fi.min.toString() + " is above 100");
        if (fi.max > hundred) fail(where, "max " + fi.max.toString() + " is above 100");
        if (fi.min > fi.max)
            fail(where, "min " + fi.min.toString() + " is above max " + fi.max.toString());
        // A price is required for every ingredient; 0 is accepted.
        fi.price = number(g, "price", where);
        if (fi.price < Fixed4()) fail(where, "negative \"price\"");
        // Dry matter must lie within 0 to 100; when the formula does not use dry matter, 0 or an
        // absent field is accepted.
        if (auto it = g.find("dry_matter"); it != g.end() && !it->is_null()) {
            fi.dryMatter = asFixed(*it, where, "dry_matter");
            if (fi.dryMatter < Fixed4() || fi.dryMatter > hundred)
                fail(where, "\"dry_matter\" must lie between 0 and 100");
            // Every share is divided by it: a formula on dry matter needs some.
            if (f.useDryMatter && fi.dryMatter.isZero())
                fail(where, "\"dry_matter\" must be above 0 (the formula uses dry matter)");
        } else if (f.useDryMatter) {
            fail(where, "missing field \"dry_matter\" (the formula uses dry matter)");
        }
        if (auto it = g.find("values"); it != g.end() && !it->is_null()) {
            if (!it->is_object())
                fail(where,
                     std::string("field \"values\" must be an object, not ") + typeName(*it));
            // Each key must be the code of a nutrient listed above. At most 9 digits keeps stoi
            // within int; leading zeros are read, so "007" is code 7, and when two keys name one
            // code the one read later replaces the value.
            for (const auto& [key, val] : it->items()) {
                // Digits only: std::stoi would take " 5" (spaces, a sign) as 5.
                int32_t nc = 0;
                size_t used = 0;
                const bool digits = !key.empty() && key.size() <= 9 &&
                                    std::all_of(key.begin(), key.end(), [](unsigned char c) {
                                        return c >= '0' && c <= '9';
                                    });
                if (digits) nc = std::stoi(key, &used);
                if (!digits || used != key.size())
                    fail(where, "value key \"" + key + "\" is not a nutrient code");
                if (!nutrientCodes.count(nc))
                    fail(where, "unknown nutrient code " + key + " in \"values\"");
                fi.values[nc] = asFixed(val, where, "values." + key);
            }
        }
        f.ingredients.push_back(std::move(fi));
    }

    // "min"/"max": [n1, n2]; a missing or null max means none.
    auto terms = [&](const json& r, const char* key, const std::string& where, Fixed4& n1,
                     Fixed4& n2) {
        auto it = r.find(key);
        if (it == r.end() || it->is_null()) return false;
        if (!it->is_array() || it->size() != 2)
            fail(where,
                 std::string("field \"") + key + "\" must be a list of two numbers [n1, n2]");
        const std::string field = key;
        n1 = asFixed((*it)[0], where, field + "[1]");
        n2 = asFixed((*it)[1], where, field + "[2]");
        if (n1 < Fixed4() || n2 < Fixed4()) fail(where, "negative term in \"" + field + "\"");
        return true;
    };
    // Ratios are optional; absent or null leaves the formula without any.
    if (auto it = doc.find("ratios"); it != doc.end() && !it->is_null()) {
        if (!it->is_array())
            fail("", std::string("field \"ratios\" must be a list, not ") + typeName(*it));
        std::set<int32_t> ratioCodes;
        for (size_t i = 0; i < it->size(); ++i) {
            const json& r = (*it)[i];
            std::string where = "ratio " + std::to_string(i + 1);
            if (!r.is_object()) fail(where, std::string("must be an object, not ") + typeName(r));
            FormulaRatio fr;
            fr.code = code(r, where);
            where += " (code " + std::to_string(fr.code) + ")";
            if (!ratioCodes.insert(fr.code).second) fail(where, "the code is listed twice");
            fr.name = text(r, "name", where);
            for (const char* key : {"nut1", "nut2"}) {
                const json& v = require(r, key, where);
                // Each of nut1 and nut2 must be an integer naming a nutrient listed in the
                // formula.
                if (!v.is_number_integer() || !nutrientCodes.count(v.get<int32_t>()))
                    fail(where, std::string("field \"") + key +
                                    "\" must be the code of a nutrient of the formula");
                (key[3] == '1' ? fr.nut1 : fr.nut2) = v.get<int32_t>();
            }
            // min is required, max optional; without max the ratio's max terms keep their
            // defaults.
            if (!terms(r, "min", where, fr.minN1, fr.minN2)) fail(where, "missing field \"min\"");
            terms(r, "max", where, fr.maxN1, fr.maxN2);
            // compare n1/n2 without rounding: min1·max2 against max1·min2 (0 counts as 1)
            auto second = [](Fixed4 v) { return v.isZero() ? 1.0L : (long double)v.toDouble(); };
            // Checked only when the max has n1 above 0. Example: min [1,2], max [1,4]: 1·4 = 4
            // exceeds 1·2 = 2, so min 0.5 lies above max 0.25 and fails. With max [1,0], n2 counts
            // as 1.
            if (fr.maxN1 > Fixed4() &&
                fr.minN1.toDouble() * second(fr.maxN2) > fr.maxN1.toDouble() * second(fr.minN2))
                fail(where, "min is above max");
            f.ratios.push_back(std::move(fr));
        }
    }
    return f;
}

// Reads the whole file as bytes, then parses it. An open failure names the full path; a parse
// error is prefixed with the file name only, as in "feed.json: ingredient 2 (code 40): negative
// \"price\"".
Formula loadFormulaFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FormulaFileError(path.string() + ": cannot open the file");
    std::ostringstream ss;
    ss << in.rdbuf();
    try {
        return parseFormulaJson(ss.str());
    } catch (const FormulaFileError& e) {
        throw FormulaFileError(path.filename().string() + ": " + e.what());
    }
}

}  // namespace vexa
