#include "shell/share_import.h"

#include <cstring>

namespace vexa {

bool ShareImport::create(std::uint32_t windowHandle) {
    if (memory_.isAttached()) memory_.detach();
    if (!memory_.create(kSize) && !memory_.attach()) return false;
    memory_.lock();
    auto* p = static_cast<unsigned char*>(memory_.data());
    std::memset(p, 0, kSize);
    std::memcpy(p + kHandleOffset, &windowHandle, 4);
    memory_.unlock();
    return true;
}

QString ShareImport::importedFile() const {
    if (!memory_.isAttached()) return {};
    auto* p = static_cast<const unsigned char*>(memory_.constData());
    int len = std::min<int>(p[kNameOffset], 102);
    // UTF-8: a Linux path is bytes, and folders with accents are common here.
    return QString::fromUtf8(reinterpret_cast<const char*>(p + kNameOffset + 1), len);
}

bool ShareImport::offerToOpen() const {
    if (!memory_.isAttached()) return false;
    return static_cast<const unsigned char*>(memory_.constData())[kFlagOffset] != 0;
}

void ShareImport::release() {
    if (memory_.isAttached()) memory_.detach();
}

bool ShareImport::writeAsConverter(const QString& key, const QString& file, bool offer) {
    // A name that does not fit whole is not handed over cut: it would name another file.
    const QByteArray name = file.toUtf8();
    if (name.size() > 102) return false;
    QSharedMemory m(key);
    if (!m.attach()) return false;
    m.lock();
    auto* p = static_cast<unsigned char*>(m.data());
    p[kNameOffset] = static_cast<unsigned char>(name.size());
    std::memcpy(p + kNameOffset + 1, name.constData(), name.size());
    p[kFlagOffset] = offer ? 1 : 0;
    m.unlock();
    m.detach();
    return true;
}

}  // namespace vexa
