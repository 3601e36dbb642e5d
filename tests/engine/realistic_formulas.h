#pragma once
// Formulas built the way nutritionists build them, from the public feed-composition table
// (data/feed/ingredients.csv): most ingredients carry a minimum or a maximum (about two thirds
// of them), one premix is fixed, 5 to 30 nutrients with minimums, some maximums and one
// equality, and a calcium : available phosphorus ratio. Larger formulas take several lots of
// each feed, each with its own analysis and price. Every formula is feasible: its bounds are
// laid around a reference ration. Shared by the engine's benchmark and its cross-checks.
#include "engine/memory_mix_object.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vexa::realistic {

struct FeedRow {
    std::string name;
    std::vector<double> values;  // the table's nutrient columns, in order
    double price = 0.0;          // per kg
};

struct FeedTable {
    std::vector<std::string> nutrients;  // column names
    std::vector<FeedRow> feeds;
};

// Reads ingredients.csv: name, nutrient columns…, price_usd_per_kg, source.
inline FeedTable readFeedTable(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    auto split = [](const std::string& line) {
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (char ch : line) {
            if (ch == '"')
                quoted = !quoted;
            else if (ch == ',' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else
                cell += ch;
        }
        cells.push_back(cell);
        return cells;
    };
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> head = split(line);
    FeedTable t;
    size_t priceCol = 0;
    for (size_t c = 1; c < head.size(); ++c) {
        if (head[c] == "price_usd_per_kg") {
            priceCol = c;
            break;
        }
        t.nutrients.push_back(head[c]);
    }
    auto number = [](const std::string& cell) { return cell.empty() ? 0.0 : std::stod(cell); };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::vector<std::string> cells = split(line);
        FeedRow row;
        row.name = cells[0];
        for (size_t c = 1; c < priceCol; ++c) row.values.push_back(number(cells[c]));
        row.price = number(cells[priceCol]);
        t.feeds.push_back(std::move(row));
    }
    return t;
}

// Nutrients for a formula of n ingredients: 5 at 10, growing to 30 at 1,000.
inline int nutrientsFor(int n) {
    const int m = 5 + static_cast<int>(std::lround(25.0 * std::log10(n / 10.0) / 2.0));
    return std::max(5, std::min(30, m));
}

// A formula of n ingredients drawn from the table with the given seed.
// `nutrients`: how many, where not the usual number for n ingredients.
inline Formula makeFormula(const FeedTable& table, int n, uint64_t seed, int nutrients = 0) {
    std::mt19937_64 rng(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<>(lo, hi)(rng);
    };
    auto fixed = [](double v) {
        return Fixed4::fromRaw(static_cast<int64_t>(std::llround(v * 1e4)));
    };
    const int columns = static_cast<int>(table.nutrients.size());
    const int m = nutrients > 0 ? nutrients : nutrientsFor(n);
    Formula f;
    f.name = "realista";
    // The first nutrients are the table's own columns (energy first); past them, variants of
    // the same analyses (another species' energy, digestible amino acids, …).
    std::vector<double> factor(static_cast<size_t>(m), 1.0);
    for (int j = 0; j < m; ++j) {
        FormulaNutrient nut;
        nut.code = 100 + j;
        const std::string& base = table.nutrients[static_cast<size_t>(j % columns)];
        nut.name = j < columns ? base : base + "_" + std::to_string(j / columns);
        nut.unit = base.find("kcal") != std::string::npos ? "kcal/kg" : "%";
        f.nutrients.push_back(nut);
    }
    // The reference ration: a few cereals and protein meals carry most of it.
    std::vector<double> x(static_cast<size_t>(n));
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const double big = k % static_cast<int>(table.feeds.size()) < 4 ? 8.0 : 1.0;
        sum += x[static_cast<size_t>(k)] = uniform(0.05, 1.0) * big;
    }
    for (auto& v : x) v *= 100.0 / sum;
    for (int k = 0; k < n; ++k) {
        const FeedRow& feed = table.feeds[static_cast<size_t>(k) % table.feeds.size()];
        FormulaIngredient ing;
        ing.code = k + 1;
        ing.name = feed.name + "_" + std::to_string(k / static_cast<int>(table.feeds.size()) + 1);
        ing.price = fixed(feed.price * uniform(0.8, 1.25));
        if (ing.price.isZero()) ing.price = Fixed4::fromRaw(10);
        for (int j = 0; j < m; ++j) {
            const double base = feed.values[static_cast<size_t>(j % columns)];
            const double v = base * (j < columns ? uniform(0.92, 1.08) : uniform(0.75, 1.25));
            const Fixed4 stored = fixed(v);
            if (!stored.isZero()) ing.values[100 + j] = stored;
        }
        const double xk = x[static_cast<size_t>(k)];
        const double kind = uniform(0, 1);
        if (k == 0 || kind < 0.40) {
            ing.max = fixed(std::ceil(xk * uniform(1.15, 2.0) * 100) / 100);
        } else if (kind < 0.58) {
            ing.min = fixed(std::floor(xk * uniform(0.3, 0.85) * 100) / 100);
        } else if (kind < 0.67) {
            ing.min = fixed(std::floor(xk * uniform(0.3, 0.85) * 100) / 100);
            ing.max = fixed(std::ceil(xk * uniform(1.15, 2.0) * 100) / 100);
        }
        f.ingredients.push_back(std::move(ing));
    }
    // One premix fixed at its share of the reference ration.
    {
        FormulaIngredient& premix = f.ingredients[static_cast<size_t>(n - 1)];
        premix.min = premix.max = fixed(std::round(x[static_cast<size_t>(n - 1)] * 100) / 100);
        x[static_cast<size_t>(n - 1)] = premix.min.toDouble();
    }
    std::vector<double> level(static_cast<size_t>(m), 0.0);
    for (int j = 0; j < m; ++j)
        for (int k = 0; k < n; ++k)
            if (auto it = f.ingredients[static_cast<size_t>(k)].values.find(100 + j);
                it != f.ingredients[static_cast<size_t>(k)].values.end())
                level[static_cast<size_t>(j)] +=
                    programmeCoefficient(it->second) * x[static_cast<size_t>(k)];
    for (int j = 0; j < m; ++j) {
        FormulaNutrient& nut = f.nutrients[static_cast<size_t>(j)];
        const double v = level[static_cast<size_t>(j)];
        if (v <= 0) continue;
        nut.min = fixed(std::floor(v * uniform(0.9, 0.99) * 1e3) / 1e3);
        if (j % 3 == 2) nut.max = fixed(std::ceil(v * uniform(1.03, 1.2) * 1e3) / 1e3);
    }
    // One equality: crude protein (or the second nutrient) at the reference ration's level.
    if (m > 3 && level[3] > 0) f.nutrients[3].min = f.nutrients[3].max = fixed(level[3]);
    // Calcium : available phosphorus within 10 % of the reference ration's.
    int ca = -1, ap = -1;
    for (int j = 0; j < m && j < columns; ++j) {
        if (table.nutrients[static_cast<size_t>(j)] == "calcium_pct") ca = j;
        if (table.nutrients[static_cast<size_t>(j)] == "avail_p_pct") ap = j;
    }
    if (ca >= 0 && ap >= 0 && level[static_cast<size_t>(ap)] > 0) {
        const double r = level[static_cast<size_t>(ca)] / level[static_cast<size_t>(ap)];
        FormulaRatio ratio;
        ratio.code = 1;
        ratio.name = "Ca:P disp";
        ratio.nut1 = 100 + ca;
        ratio.nut2 = 100 + ap;
        ratio.minN1 = fixed(std::floor(r * 0.9 * 100) / 100);
        ratio.minN2 = Fixed4::fromInt(1);
        ratio.maxN1 = fixed(std::ceil(r * 1.1 * 100) / 100);
        ratio.maxN2 = Fixed4::fromInt(1);
        f.ratios.push_back(ratio);
    }
    return f;
}

// How many of the formula's ingredients carry a minimum or a maximum.
inline int limitedIngredients(const Formula& f) {
    int count = 0;
    for (const auto& ing : f.ingredients)
        if (!ing.min.isZero() || ing.max < Fixed4::fromInt(100)) ++count;
    return count;
}

}  // namespace vexa::realistic
