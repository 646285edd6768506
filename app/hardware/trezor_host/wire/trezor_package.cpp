#include "hardware/trezor_host/wire/trezor_package.h"

namespace qvtrezor {

ThpHeaders ThpHeaders::read(ByteReader& reader) {
    ThpHeaders headers;
    headers.rawControlByte = reader.readUint8();
    headers.channel = reader.readUint16();
    headers.length = reader.readUint16();
    return headers;
}

void ThpHeaders::writeTo(ByteWriter& writer) const {
    writer.writeUint8(rawControlByte);
    writer.writeUint16(channel);
    writer.writeUint16(length);
}

qvcommon::Bytes ThpHeaders::asUint8List() const {
    ByteWriter writer;
    writeTo(writer);
    return writer.take();
}

qvcommon::Bytes TrezorPackageV1::asUint8List() const {
    ByteWriter writer;
    writer.writeUint8(0x3F);
    writer.writeUint8(0x23);
    writer.writeUint8(0x23);
    writer.writeUint16(messageType);
    writer.writeUint32(declaredLength);
    writer.writeBytes(data);
    return writer.take();
}

qvcommon::Bytes TrezorPackageV2::asUint8List() const {
    ByteWriter writer;
    headers.writeTo(writer);
    writer.writeBytes(data);
    if (crc)
        writer.writeUint32(*crc);
    return writer.take();
}

const qvcommon::Bytes& packageData(const TrezorPackage& package) {
    return std::visit([](const auto& p) -> const qvcommon::Bytes& { return p.data; }, package);
}

bool isComplete(const TrezorPackage& package) {
    if (const auto* v1 = std::get_if<TrezorPackageV1>(&package))
        return v1->isComplete();
    if (const auto* v2 = std::get_if<TrezorPackageV2>(&package))
        return v2->isComplete();
    return false;
}

} // namespace qvtrezor
