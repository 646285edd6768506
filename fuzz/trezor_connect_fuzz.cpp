// Callback links of Trezor Connect into the result records: any link, or any text as its response.
#include "core_services/hardware/trezor_connect.h"
#include "hardware/trezor_connect/trezor_connect_links.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

namespace tc = qv::trezorconnect;

namespace {

template <typename Read> void tryRead(Read read) {
    try {
        read();
    } catch (const qv::TrezorConnectException&) {
        // A refusal is the reader's answer to a malformed payload.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QUrl link =
        (data[0] & 1) != 0
            ? QUrl(text)
            : QUrl(qv::trezorConnectCallbackUri() + QStringLiteral("?id=1&response=") + tc::formEscape(text));
    (void)tc::callbackId(link);
    (void)tc::isCallbackLink(link, qv::trezorConnectCallbackUri());
    tryRead([&] {
        const QJsonValue payload = tc::readCallbackPayload(link);
        tryRead(
            [&] { (void)tc::bundleOf<tc::TrezorAddressPublicKey>(payload, QStringLiteral("public keys")); });
        tryRead([&] { (void)tc::bundleOf<tc::TrezorAddress>(payload, QStringLiteral("addresses")); });
        tryRead([&] { (void)tc::TrezorSignedTransaction::fromJson(payload); });
        tryRead([&] { (void)tc::TrezorMessageSignature::fromJson(payload); });
        tryRead([&] { (void)tc::TrezorEthereumSignedTx::fromJson(payload); });
    });
    return 0;
}
