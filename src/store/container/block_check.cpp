/*
 * Computes the block check from a table built once on first use. The 256 words of the reflected
 * CRC-32 table are written into a byte image, and each entry of the table actually used is the
 * four bytes starting at that byte offset. blockCheck runs one chain of table steps over a block.
 * blockChecks steps four chains together over the bytes all four blocks share, then finishes each
 * block's tail on its own.
 */
#include "store/container/block_check.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vexa::vxf {

namespace {

struct CheckTable {
    std::array<std::uint32_t, 256> at{};
    CheckTable() {
        std::array<std::uint8_t, 1024> image{};
        for (std::uint32_t k = 0; k < 256; ++k) {
            std::uint32_t c = k;
            for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            // Each word goes in low byte first, so offset 5 reads bytes 5 to 8: the upper three
            // bytes of word 1 and the low byte of word 2.
            for (int b = 0; b < 4; ++b) image[4 * k + b] = static_cast<std::uint8_t>(c >> (8 * b));
        }
        // Offsets 0..255 read bytes 0..258, always inside the 1024-byte image.
        for (std::size_t i = 0; i < 256; ++i)
            at[i] = std::uint32_t(image[i]) | std::uint32_t(image[i + 1]) << 8 |
                    std::uint32_t(image[i + 2]) << 16 | std::uint32_t(image[i + 3]) << 24;
    }
};

const CheckTable& checkTable() {
    // A function-local static is built once, and the language makes its initialization
    // thread-safe; checks also run on the worker thread that DeferredChecks starts.
    static const CheckTable table;
    return table;
}

}  // namespace

std::uint32_t blockCheck(const std::uint8_t* data, std::size_t size) {
    const auto& at = checkTable().at;
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t n = 0; n < size; ++n) r = (r >> 8) ^ at[(r ^ data[n]) & 0xFF];
    // The state starts at all ones and is inverted at the end, so an empty block gives 0.
    return ~r;
}

void blockChecks(const std::uint8_t* const* data, const std::size_t* size, std::uint32_t* check,
                 int count) {
    const auto& at = checkTable().at;
    std::uint32_t r[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const std::uint8_t* p[4] = {};
    std::size_t common = count > 0 ? SIZE_MAX : 0;
    for (int b = 0; b < count && b < 4; ++b) {
        p[b] = data[b];
        common = std::min(common, size[b]);
    }
    // Only a full set of four takes the interleaved loop; with fewer, common is reset to 0 and
    // each block is checked whole below. Sizes 100, 80, 120 and 90 step together for 80 bytes,
    // then finish 20, 0, 40 and 10 bytes alone.
    if (count == 4) {
        for (std::size_t n = 0; n < common; ++n) {
            r[0] = (r[0] >> 8) ^ at[(r[0] ^ p[0][n]) & 0xFF];
            r[1] = (r[1] >> 8) ^ at[(r[1] ^ p[1][n]) & 0xFF];
            r[2] = (r[2] >> 8) ^ at[(r[2] ^ p[2][n]) & 0xFF];
            r[3] = (r[3] >> 8) ^ at[(r[3] ^ p[3][n]) & 0xFF];
        }
    } else {
        common = 0;
    }
    for (int b = 0; b < count && b < 4; ++b) {
        std::uint32_t c = r[b];
        for (std::size_t n = common; n < size[b]; ++n) c = (c >> 8) ^ at[(c ^ p[b][n]) & 0xFF];
        check[b] = ~c;
    }
}

}  // namespace vexa::vxf
