#pragma once
// The lists a finished run leaves behind, kept per thread for the next run to fill again. A
// group run, a parametric run or a script makes one mix object per formula, and a small
// formula's run otherwise spends a good part of its time taking and giving back the same
// blocks of memory. Each list has its own place (a block comes back to the list it came from,
// of about the size it needs); only small blocks are kept: a large programme's tableau goes back
// to the system as before.
#include <array>
#include <cstddef>
#include <utility>
#include <vector>

namespace vexa {

// The mix object's lists that are kept, one place each.
enum class SpareList {
    Tableau,
    Cost,
    ReducedCost,
    SavedReducedCost,
    LowPrice,
    HighPrice,
    ShareBelow,
    ShareAbove,
    StepDown,
    StepUp,
    Room,
    RoomColumns,
    RowSlack,
    Basis,
    IngredientCode,
    BasisRow,
    EnteringBelow,
    EnteringAbove,
    EnteringDown,
    EnteringUp,
    ColumnInfo,
    RowInfo,
    IngredientPrice,
    MarkBasis,
    MarkValues,
    MemoCosts,
    MemoRows,
    // the restriction lists and the run's working lists
    Ingredients,
    Nutrients,
    Order,
    WarmIngredients,
    WarmNutrients,
    IdentityColumn,
    Blocked,
    Retired,
    ValueCodes,
    ValueCells,
    Coefficients,
    RowValue,
    // the in-memory formula's indexes, values and content
    IngredientIndex,
    NutrientIndex,
    TableIndex,
    IngredientBounds,
    NutrientBounds,
    Values,
    IngredientSlot,
    NutrientSlot,
    Content,
    Count
};

template <class T>
class SpareBlocks {
public:
    // An empty list gets the block its place keeps, if any.
    static void take(std::vector<T>& v, SpareList list) {
        std::vector<T>* kept = place(list);
        if (kept && v.capacity() == 0 && kept->capacity() != 0) v.swap(*kept);
    }
    // The list's block is kept in its place when that is empty and the block small; the list
    // is left empty either way.
    static void giveBack(std::vector<T>& v, SpareList list) {
        v.clear();
        giveBackFilled(v, list);
    }
    // The same, the elements kept as they are: rows whose texts keep their room for the next
    // run to write over.
    static void giveBackFilled(std::vector<T>& v, SpareList list) {
        std::vector<T>* kept = place(list);
        if (kept && kept->capacity() == 0 && v.capacity() * sizeof(T) <= kMaxBytes) v.swap(*kept);
        std::vector<T>().swap(v);
    }

private:
    static constexpr size_t kMaxBytes = size_t(64) << 10;
    struct Places {
        std::array<std::vector<T>, static_cast<size_t>(SpareList::Count)> kept;
        ~Places() { gone() = true; }
    };
    // Set once this thread's places are destroyed (a mix object that outlives them, such as
    // one held by a static object at the program's end, gives its blocks back to the system).
    // A bool has nothing to destroy, so it can still be read then.
    static bool& gone() {
        thread_local bool g = false;
        return g;
    }
    static std::vector<T>* place(SpareList list) {
        if (gone()) return nullptr;
        thread_local Places places;
        return &places.kept[static_cast<size_t>(list)];
    }
};

}  // namespace vexa
