// Trezor answers as a transport receives them: packets of one size decoded and collected into messages as
// the transports do, both reassemblies, both transformers, and the version-1 read after them. Only the
// readers' own errors may come out; what decodes reads back to the bytes it came from.

#include "hardware/trezor_host/device/trezor_device_type.h"
#include "hardware/trezor_host/messages/common_messages.h"
#include "hardware/trezor_host/messages/management_messages.h"
#include "hardware/trezor_host/messages/trezor_exception.h"
#include "hardware/trezor_host/operations/thp_state.h"
#include "hardware/trezor_host/wire/byte_io.h"
#include "hardware/trezor_host/wire/trezor_decoder.h"
#include "hardware/trezor_host/wire/trezor_message_type.h"
#include "hardware/trezor_host/wire/trezor_package.h"
#include "hardware/trezor_host/wire/trezor_response.h"
#include "hardware/trezor_host/wire/trezor_transformer.h"

#include <QJsonDocument>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

using namespace qvtrezor;
using qvcommon::Bytes;

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

// Runs `step`, letting through only the errors a hostile answer may cause.
template <typename Step> void guarded(Step&& step) {
    try {
        step();
    } catch (const ByteReaderError&) {
    } catch (const TrezorReassemblyError&) {
    } catch (const CrcMismatchError&) {
    } catch (const UnknownMessageTypeError&) {
    } catch (const TrezorException&) {
    }
}

Bytes join(const std::vector<Bytes>& chunks) {
    Bytes joined;
    for (const auto& chunk : chunks)
        joined.insert(joined.end(), chunk.begin(), chunk.end());
    return joined;
}

// As the USB transport reads the features of a newly seen device.
void readFeatures(qvcommon::ByteView payload) {
    const Features features = Features::fromBuffer(payload);
    (void)deviceTypeFromInternalModel(features.internalModel.value_or(""));
}

void transform(const std::vector<Bytes>& chunks) {
    const Bytes joined = join(chunks);
    guarded([&] { check(CrcValidator().onTransform(chunks) == joined); });
    guarded([&] {
        const Bytes checked = V1Transformer().onTransform(chunks);
        check(checked == joined);
        // The version-1 operation reads the header again and takes exactly the announced bytes.
        ByteReader reader(checked);
        reader.skip(3);
        TrezorResponse response;
        response.messageType = reader.readUint16();
        response.payload = reader.readBytes(reader.readUint32());
        if (messageTypeFromRaw(response.messageType) == TrezorMessageType::features)
            readFeatures(response.payload);
    });
}

void checkDecoded(const TrezorPackage& package, qvcommon::ByteView packet) {
    if (const auto* v1 = std::get_if<TrezorPackageV1>(&package)) {
        check(v1->data.size() <= v1->declaredLength && v1->data.size() + 9 <= packet.size());
        const Bytes frame = v1->asUint8List();
        check(std::equal(frame.begin(), frame.end(), packet.begin()));
    } else if (const auto* v2 = std::get_if<TrezorPackageV2>(&package)) {
        check(v2->headers.length >= 4);
        const Bytes frame = v2->asUint8List();
        check(frame.size() <= packet.size() && std::equal(frame.begin(), frame.end(), packet.begin()));
        check(v2->isComplete() ? frame.size() == 5u + v2->headers.length
                               : v2->data.size() + 5 == packet.size());
        (void)v2->headers.controlByte();
    } else {
        check(packageData(package).size() < packet.size());
    }
}

void finish(const TrezorPackage& package, const std::vector<Bytes>& chunks) {
    transform(chunks);
    if (const auto* v1 = std::get_if<TrezorPackageV1>(&package))
        transform({v1->asUint8List()});
    else if (const auto* v2 = std::get_if<TrezorPackageV2>(&package))
        transform({v2->asUint8List()});
    else
        transform({packageData(package)});
}

// Collects packets into messages as the transports do: a first packet opens a message, later packets are
// merged with the reassembly of the first one's version until the message is complete; a continuation
// with no open message goes to the transformers bare; a packet that fails to decode is dropped.
void collect(const std::vector<Bytes>& packets) {
    std::vector<TrezorPackage> open;
    std::vector<Bytes> chunks;
    for (const auto& packet : packets) {
        std::optional<TrezorPackage> decoded;
        guarded([&] { decoded = TrezorDecoder::decodePackage(packet); });
        if (!decoded)
            continue;
        checkDecoded(*decoded, packet);
        const bool first = std::holds_alternative<TrezorPackageV1>(*decoded) ||
                           std::holds_alternative<TrezorPackageV2>(*decoded);
        if (open.empty() && !first) {
            finish(*decoded, {packet});
            continue;
        }
        open.push_back(*decoded);
        chunks.push_back(packet);
        std::optional<TrezorPackage> merged;
        if (std::holds_alternative<TrezorPackageV1>(open.front())) {
            const auto whole = TrezorDecoder::reconstructV1Payload(open);
            std::size_t total = 0;
            for (const auto& p : open)
                total += packageData(p).size();
            check(whole.data.size() == total);
            merged = whole;
        } else {
            guarded([&] {
                const auto whole = TrezorDecoder::reconstructV2Payload(open);
                check(!whole.isComplete() || whole.data.size() + 4 == whole.headers.length);
                merged = whole;
            });
        }
        if (merged && isComplete(*merged)) {
            finish(*merged, chunks);
            open.clear();
            chunks.clear();
        }
    }
}

// A stored pairing state: what restores starts a fresh channel, and its saved form restores to the same
// properties and autoconnect credentials.
void restoreState(std::string_view text) {
    try {
        const ThpState state = ThpState::fromJson(text);
        check(state.channel == ThpState::kBroadcastChannel && state.sendNonce == 0 && state.recvNonce == 1);
        const QByteArray saved = QJsonDocument(state.toMap()).toJson(QJsonDocument::Compact);
        const ThpState again =
            ThpState::fromJson(std::string_view(saved.constData(), std::size_t(saved.size())));
        check(again.properties == state.properties);
        std::vector<ThpCredentials> kept;
        for (const auto& credential : state.credentials)
            if (credential.autoconnect.value_or(false))
                kept.push_back(credential);
        check(again.credentials == kept);
    } catch (const ThpStateTypeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    // The packet sizes of USB and Bluetooth, or any other.
    const std::size_t sizes[] = {64, 244, provider.ConsumeIntegralInRange<std::size_t>(1, 300)};
    const std::size_t packetSize = sizes[provider.ConsumeIntegralInRange<std::size_t>(0, 2)];
    const Bytes rest = provider.ConsumeRemainingBytes<std::uint8_t>();

    std::vector<Bytes> packets;
    for (std::size_t at = 0; at < rest.size(); at += packetSize)
        packets.emplace_back(rest.begin() + static_cast<std::ptrdiff_t>(at),
                             rest.begin() +
                                 static_cast<std::ptrdiff_t>(std::min(rest.size(), at + packetSize)));
    collect(packets);
    transform(packets);
    guarded([&] { (void)Failure::fromBuffer(rest); });
    guarded([&] { readFeatures(rest); });
    restoreState(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
