#include "store/container/block_codec.h"

#include "store/container/archive_layout.h"

#include <libdeflate.h>

namespace vexa::vxf {

BlockDeflater::BlockDeflater() : compressor_(libdeflate_alloc_compressor(1)) {
    if (!compressor_) failDeflate();
}

BlockDeflater::~BlockDeflater() {
    if (compressor_) libdeflate_free_compressor(compressor_);
}

void BlockDeflater::compress(const std::uint8_t* data, std::size_t size,
                             std::vector<std::uint8_t>& out) {
    out.resize(libdeflate_zlib_compress_bound(compressor_, size));
    const std::size_t written =
        libdeflate_zlib_compress(compressor_, data, size, out.data(), out.size());
    if (written == 0) failDeflate();
    out.resize(written);
}

BlockInflater::BlockInflater() : decompressor_(libdeflate_alloc_decompressor()) {
    if (!decompressor_) failInflate();
}

BlockInflater::~BlockInflater() {
    if (decompressor_) libdeflate_free_decompressor(decompressor_);
}

std::size_t BlockInflater::inflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                                   std::size_t limit) {
    // The whole stream at once: anything but a complete stream within `limit` bytes of output
    // (damaged data, missing data, a wrong check, more output than a block may hold) fails.
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(decompressor_, data, size, out, limit, &produced) !=
        LIBDEFLATE_SUCCESS)
        failInflate();
    return produced;
}

}  // namespace vexa::vxf
