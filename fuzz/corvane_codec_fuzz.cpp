// Returned data of the product's contracts from hostile bytes, decoded for the output list of every
// function the chain client's codec knows. Only the ABI codec's own errors may come out.

#include "corvane/corvane_codec.h"

#include "qvcommon/encoding.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qv::CorvaneCodec codec;
    const QString hex =
        QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(qvcommon::ByteView(data, size)));
    QStringList names;
    for (const QJsonValue& entry : codec.definitions())
        if (entry[QStringLiteral("type")] == QStringLiteral("function") &&
            !entry[QStringLiteral("outputs")].toArray().isEmpty())
            names << entry[QStringLiteral("name")].toString();
    names.removeDuplicates();
    for (const QString& name : names) {
        try {
            codec.decode(name, hex);
        } catch (const qvcommon::abi::AbiError&) {
        }
    }
    return 0;
}
