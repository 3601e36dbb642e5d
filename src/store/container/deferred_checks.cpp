/*
 * Batches stored blocks and checks them on a worker thread. add moves each block into the filling
 * batch and lends the caller a spare buffer. Once the batch holds 2 MiB, add waits for the running
 * batch, recycles its buffers and starts the full batch with std::async. settle waits for the
 * worker, checks the rest on the calling thread and clears the failure, so each entry is judged
 * alone.
 */
#include "store/container/deferred_checks.h"

#include "store/container/block_check.h"

#include <algorithm>
#include <utility>

namespace vexa::vxf {

namespace {
constexpr std::size_t kBatchBytes = std::size_t(2) << 20;
}

DeferredChecks::~DeferredChecks() {
    // The task reads running_, a member, so it must end before the object goes.
    if (result_.valid()) result_.wait();
}

bool DeferredChecks::checkAll(const std::vector<Item>& items) {
    for (std::size_t i = 0; i < items.size(); i += 4) {
        const int count = static_cast<int>(std::min<std::size_t>(4, items.size() - i));
        const std::uint8_t* data[4];
        std::size_t size[4];
        std::uint32_t check[4];
        for (int b = 0; b < count; ++b) {
            data[b] = items[i + static_cast<std::size_t>(b)].bytes.data();
            size[b] = items[i + static_cast<std::size_t>(b)].size;
        }
        blockChecks(data, size, check, count);
        for (int b = 0; b < count; ++b)
            if (check[b] != items[i + static_cast<std::size_t>(b)].expected) return false;
    }
    return true;
}

void DeferredChecks::join() {
    // After get the future is no longer valid, so a second join neither waits nor counts that
    // batch again.
    if (result_.valid() && !result_.get()) failed_ = true;
    for (Item& item : running_) spare_.push_back(std::move(item.bytes));
    running_.clear();
}

bool DeferredChecks::add(std::vector<std::uint8_t>& bytes, std::size_t size,
                         std::uint32_t expected) {
    Item item;
    // The caller gets a recycled buffer back, or an empty one when none is spare.
    item.bytes.swap(bytes);
    item.size = size;
    item.expected = expected;
    if (!spare_.empty()) {
        bytes.swap(spare_.back());
        spare_.pop_back();
    }
    filling_.push_back(std::move(item));
    fillingBytes_ += size;
    if (fillingBytes_ >= kBatchBytes) {
        // join must come first: the task still reads running_, which the swap replaces.
        join();
        running_.swap(filling_);
        fillingBytes_ = 0;
        result_ = std::async(std::launch::async, [this] { return checkAll(running_); });
    }
    // Only finished batches count here; the batch just started is judged at a later add or at
    // settle.
    return !failed_;
}

bool DeferredChecks::settle() {
    join();
    const bool ok = !failed_ && checkAll(filling_);
    for (Item& item : filling_) spare_.push_back(std::move(item.bytes));
    filling_.clear();
    fillingBytes_ = 0;
    failed_ = false;
    return ok;
}

}  // namespace vexa::vxf
