#pragma once
// The check stored with every block. It is not the standard CRC-32: the table of the
// standard reflected CRC-32 is addressed by byte offset instead of by entry, so each
// step reads four bytes straddling two table entries.
#include <cstddef>
#include <cstdint>

namespace vexa::vxf {

std::uint32_t blockCheck(const std::uint8_t* data, std::size_t size);

// The checks of up to four blocks at once: each check is a chain of dependent steps, and four
// chains run side by side in one processor about three times as fast as one after another.
// Gives exactly the values blockCheck gives each block.
void blockChecks(const std::uint8_t* const* data, const std::size_t* size, std::uint32_t* check,
                 int count);

}  // namespace vexa::vxf
