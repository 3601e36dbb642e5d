#pragma once
// The checks of a workspace file's stored blocks, computed on a second thread while the next
// blocks are read and written: the check goes a byte at a time (its table is not the standard
// CRC's, so no wider table gives the same values) and on its own costs as much as reading the
// whole file. A block's bytes are handed on before its check is known; the reader settles the
// checks at the end of every entry and before any other error of the entry is let through, so
// a damaged block is still reported as damaged, for the entry it belongs to. Memory stays
// bounded: at most two batches of a few megabytes are held.
#include <cstddef>
#include <cstdint>
#include <future>
#include <vector>

namespace vexa::vxf {

class DeferredChecks {
public:
    DeferredChecks() = default;
    ~DeferredChecks();
    DeferredChecks(const DeferredChecks&) = delete;
    DeferredChecks& operator=(const DeferredChecks&) = delete;

    // Takes the first `size` bytes of `bytes` to check against `expected`; `bytes` gets
    // another buffer back (its data pointer stays valid, in this object, until the next
    // batch after the one it joins has been checked). False when a check of an earlier batch
    // already failed.
    bool add(std::vector<std::uint8_t>& bytes, std::size_t size, std::uint32_t expected);
    // Waits for every check taken so far; false when any of them failed. Resets the outcome.
    bool settle();

private:
    struct Item {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
        std::uint32_t expected = 0;
    };
    static bool checkAll(const std::vector<Item>& items);
    // Waits for the running batch and gives its buffers back for reuse.
    void join();

    std::vector<Item> filling_, running_;
    std::size_t fillingBytes_ = 0;
    std::future<bool> result_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool failed_ = false;
};

}  // namespace vexa::vxf
