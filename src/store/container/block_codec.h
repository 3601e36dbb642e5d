#pragma once
// zlib streams for single blocks, written and read whole by libdeflate: a compressor and a
// decompressor kept for the whole archive, so that a folder of many blocks does not pay for a
// new one each time. libdeflate reads a whole block two to three times faster than zlib's
// streaming inflate, and checks the stream's own Adler-32 as zlib does.
struct libdeflate_compressor;
struct libdeflate_decompressor;

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa::vxf {

class BlockDeflater {
public:
    BlockDeflater();  // throws DeflateFailed when zlib cannot start
    ~BlockDeflater();
    BlockDeflater(const BlockDeflater&) = delete;
    BlockDeflater& operator=(const BlockDeflater&) = delete;

    // One finished zlib stream of `size` bytes into `out`: libdeflate's level 1, whose speed
    // a save of a large workspace needs and whose size stays within a few percent of zlib's
    // usual level 6. Throws DeflateFailed.
    void compress(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

private:
    libdeflate_compressor* compressor_ = nullptr;
};

class BlockInflater {
public:
    BlockInflater();  // throws InflateFailed when the decompressor cannot start
    ~BlockInflater();
    BlockInflater(const BlockInflater&) = delete;
    BlockInflater& operator=(const BlockInflater&) = delete;

    // Inflates one whole zlib stream into `out`, which never grows past `limit` bytes:
    // a stream that does not end within `limit` bytes of output, or is damaged, throws
    // InflateFailed. Returns the number of bytes produced.
    std::size_t inflate(const std::uint8_t* data, std::size_t size, std::uint8_t* out,
                        std::size_t limit);

private:
    libdeflate_decompressor* decompressor_ = nullptr;
};

}  // namespace vexa::vxf
