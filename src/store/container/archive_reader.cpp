/*
 * Reads an archive whose entries each hold their data as a chain of blocks, and every block is
 * prefixed by its signed length and a check value. The constructor checks the fixed header and
 * bounds every count and offset against the file size, and nextEntry then walks the entry headers
 * in order. A block with a positive length is compressed and inflated into raw_; a block with a
 * negative length is stored and handed out as read, with its check deferred. Data is pulled whole
 * through readData, streamed through EntrySource or probed with readFirstBlock, all on the
 * reader's single file position.
 */
#include "store/container/archive_reader.h"

#include <algorithm>
#include <cstring>

#include "store/container/block_check.h"

namespace vexa::vxf {

ArchiveReader::ArchiveReader(ByteSource& in, const std::string& displayName) : in_(in) {
    readHeader(displayName);
}

// in_ refers to the FileSource the reader owns, so it lives as long as the reader.
ArchiveReader::ArchiveReader(BinaryFile& in, const std::string& displayName)
    : ownSource_(std::make_unique<FileSource>(in)), in_(*ownSource_) {
    readHeader(displayName);
}

void ArchiveReader::readHeader(const std::string& displayName) {
    fileSize_ = in_.size();
    std::uint8_t fixed[kArchiveHeaderSize];
    std::size_t got = in_.seek(0) ? in_.readUpTo(fixed, sizeof fixed) : 0;
    // The signature is checked on whatever was read, so a short file that is not an archive
    // reports BadSignature rather than corruption.
    if (got < 4 || readU32(fixed) != kSignature)
        throw ContainerError(ContainerError::Kind::BadSignature,
                             "Firma Erronea: el archivo \"" + displayName + "\" no es valido");
    if (got < sizeof fixed || fileSize_ < kArchiveHeaderSize) failCorrupted();
    header_ = ArchiveHeader::parseFixed(fixed);
    if (header_.version > kVersion)
        throw ContainerError(ContainerError::Kind::UnknownVersion, "Versión desconocida");
    // The block size later sizes raw_ and bounds stored_, so 0 or an oversized value is refused
    // here.
    if (header_.blockSize == 0 || header_.blockSize > kLargestBlockSize) failCorrupted();
    // The data area starts after the fixed header and the comment, and endOffset must fall between
    // there and the end of the file.
    std::uint64_t dataStart = std::uint64_t(kArchiveHeaderSize) + header_.commentLength;
    if (dataStart > fileSize_ || header_.endOffset < dataStart || header_.endOffset > fileSize_)
        failCorrupted();
    // Every entry takes at least its fixed header, so a count can be checked against the
    // room there is; nothing is ever sized from a count.
    std::uint64_t room = (header_.endOffset - dataStart) / kEntryHeaderSize;
    // An entry area with room for 10 fixed headers refuses a count of 11.
    if (header_.fileCount > room || header_.segFileCount > room) failCorrupted();
    next_ = dataStart;
}

bool ArchiveReader::nextEntry(EntryView& entry) {
    std::uint64_t at = next_;
    std::uint64_t end = header_.endOffset;
    if (at >= end) return false;
    std::uint8_t lengthBytes[4];
    // Seeks every time, since reading an entry's data moves the shared position.
    if (end - at < kEntryHeaderSize || !in_.seek(at) || !in_.read(lengthBytes, 4)) failCorrupted();
    std::uint32_t nameLength = readU32(lengthBytes);
    if (nameLength > kLongestName || end - at < std::uint64_t(kEntryHeaderSize) + nameLength)
        failCorrupted();
    // nameLength is bounded by kLongestName and by the bytes left, so this allocation never
    // follows an unchecked length.
    std::vector<std::uint8_t> bytes(kEntryHeaderSize + nameLength);
    std::copy(lengthBytes, lengthBytes + 4, bytes.begin());
    if (!in_.read(bytes.data() + 4, bytes.size() - 4)) failCorrupted();
    entry.header = EntryHeader::parse(bytes.data(), nameLength);
    entry.dataStart = at + bytes.size();
    if (entry.header.offset > end) failCorrupted();
    if (entry.header.segCompressedSize > end - entry.dataStart) failCorrupted();
    // The next entry begins right after this entry's compressed data, whether or not that data was
    // read.
    next_ = entry.dataStart + entry.header.segCompressedSize;
    return true;
}

std::size_t ArchiveReader::readBlock(std::uint64_t remaining, const std::uint8_t** raw,
                                     std::uint64_t* consumed) {
    std::uint8_t prefix[kBlockPrefixSize];
    if (remaining < kBlockPrefixSize || !in_.read(prefix, sizeof prefix)) failCorrupted();
    std::int64_t length = std::int32_t(readU32(prefix));
    // The sign of the length gives the kind: -500 means 500 stored bytes, 500 means 500 compressed
    // bytes. The check below lets compressed data be up to 1% larger than a block (blockSize 65536
    // allows 66191 bytes) and never run past the entry's remaining bytes.
    std::uint64_t storedSize = std::uint64_t(length < 0 ? -length : length);
    // Buffers grow to what the blocks need, never past the limits of the header.
    if (storedSize == 0 || storedSize > header_.blockSize + header_.blockSize / 100 ||
        storedSize > remaining - kBlockPrefixSize)
        failCorrupted();
    // stored_ only grows, so later blocks reuse it.
    if (stored_.size() < storedSize) stored_.resize(storedSize);
    if (!in_.read(stored_.data(), storedSize)) failCorrupted();
    const std::uint32_t expected = readU32(prefix + 4);
    *consumed = storedSize + kBlockPrefixSize;
    if (length < 0) {
        // Stored bytes are the output itself, so they may not exceed one block.
        if (storedSize > header_.blockSize) failCorrupted();
        *raw = stored_.data();
        // A stored block is handed on at once and checked on the side (see DeferredChecks).
        if (deferChecks_) {
            if (!checks_.add(stored_, storedSize, expected)) failCorrupted();
        } else if (blockCheck(stored_.data(), storedSize) != expected) {
            failCorrupted();
        }
        return storedSize;
    }
    // Compressed blocks are checked before inflating, so the inflater never gets bytes that fail
    // their check.
    if (blockCheck(stored_.data(), storedSize) != expected) failCorrupted();
    raw_.resize(header_.blockSize);
    *raw = raw_.data();
    // Returns how many bytes were inflated into raw_, which may be 0.
    return inflater_.inflate(stored_.data(), storedSize, raw_.data(), raw_.size());
}

void ArchiveReader::beginData(const EntryView& entry) {
    checks_.settle();  // what an entry left unread was reported with that entry
    if (!in_.seek(entry.dataStart)) failCorrupted();
    dataRemaining_ = entry.header.segCompressedSize;
    dataProduced_ = 0;
    dataSize_ = entry.header.size;
}

std::size_t ArchiveReader::nextData(const std::uint8_t** raw) {
    // Blocks that produce nothing are passed over; output beyond the entry's size is refused as
    // soon as it appears.
    while (dataRemaining_ > 0) {
        std::uint64_t consumed = 0;
        std::size_t size = readBlock(dataRemaining_, raw, &consumed);
        dataRemaining_ -= consumed;
        dataProduced_ += size;
        if (dataProduced_ > dataSize_) failCorrupted();
        if (size > 0) return size;
    }
    // At the end every deferred check must pass and the output must match the entry's size
    // exactly.
    if (!checks_.settle()) failCorrupted();
    if (dataProduced_ != dataSize_) failCorrupted();
    return 0;
}

void ArchiveReader::readData(const EntryView& entry, const Sink& sink) {
    beginData(entry);
    const std::uint8_t* raw = nullptr;
    try {
        while (std::size_t size = nextData(&raw)) sink(raw, size);
    } catch (...) {
        // A damaged block is what went wrong, whatever its bytes made fail after it.
        if (!checks_.settle()) failCorrupted();
        throw;
    }
}

std::vector<std::uint8_t> ArchiveReader::readFirstBlock(const EntryView& entry) {
    // An entry with no data gives an empty vector without touching the file.
    if (entry.header.segCompressedSize == 0) return {};
    if (!in_.seek(entry.dataStart)) failCorrupted();
    const std::uint8_t* raw = nullptr;
    std::uint64_t consumed = 0;
    // Only one block is read, so its check runs at once; the flag is put back on both the normal
    // and the throwing path.
    deferChecks_ = false;
    std::size_t size = 0;
    try {
        size = readBlock(entry.header.segCompressedSize, &raw, &consumed);
    } catch (...) {
        deferChecks_ = true;
        throw;
    }
    deferChecks_ = true;
    // Copied out, since raw points into buffers that the next read reuses.
    return {raw, raw + size};
}

EntrySource::EntrySource(ArchiveReader& outer, const EntryView& entry)
    : outer_(outer), size_(entry.header.size) {
    // Starts the entry on the shared reader; another beginData on the same reader moves its
    // position elsewhere.
    outer_.beginData(entry);
}

std::size_t EntrySource::readUpTo(void* data, std::size_t size) {
    auto* out = static_cast<std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        if (blockLeft_ == 0) {
            // Once the entry's size is reached, no further block is asked for.
            if (position_ >= size_) break;
            blockLeft_ = outer_.nextData(&block_);
            if (blockLeft_ == 0) break;
        }
        std::size_t n = std::min(size - done, blockLeft_);
        // A null destination only skips bytes, which seek relies on.
        if (out) std::memcpy(out + done, block_, n);
        block_ += n;
        blockLeft_ -= n;
        done += n;
        position_ += n;
    }
    return done;
}

bool EntrySource::seek(std::uint64_t offset) {
    // Only forward: an offset behind the position or past the end gives false.
    if (offset < position_ || offset > size_) return false;
    while (position_ < offset) {
        std::uint64_t gap = offset - position_;
        // Skips at most 1 MiB per call; an entry that ends early stops the loop with false.
        if (readUpTo(nullptr, std::size_t(std::min<std::uint64_t>(gap, 1u << 20))) == 0)
            return false;
    }
    return true;
}

}  // namespace vexa::vxf
