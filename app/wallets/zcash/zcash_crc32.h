#pragma once
// The standard CRC-32 (reflected, polynomial 0xEDB88320, initial and final value all ones: the checksum of
// zlib and IEEE 802.3) of a text's UTF-8 bytes. It tags synchronisation runs in the diagnostics and names
// rotation accounts, so its values must never change.

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace qv::zcashwallet {

class CRC32 {
public:
    static std::uint32_t compute(const QString& text);
    static std::uint32_t compute(QByteArrayView bytes);
};

} // namespace qv::zcashwallet
