#include "wallets/bitcoin/hardware/bitcoin_hardware_wallet_service.h"

#include "core/qova_exception.h"

#include "qvcommon/bip32.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"

namespace qv::btc {

QCoro::Task<qvcommon::Bytes> BitcoinHardwareWalletService::getMasterFingerprint() {
    co_return qvcommon::Bytes(4, 0);
}

QCoro::Task<qvcommon::Bytes> LitecoinDeviceService::signTransaction(QString) {
    throw QovaException(QStringLiteral("Signing a PSBT is not offered for Litecoin on this device"));
    co_return qvcommon::Bytes{};
}

QCoro::Task<qvcommon::Bytes> LitecoinDeviceService::signMessage(qvcommon::Bytes, std::optional<std::string>) {
    throw QovaException(QStringLiteral("Signing a message is not offered for Litecoin on this device"));
    co_return qvcommon::Bytes{};
}

std::string accountPath(std::uint32_t coinType, int account) {
    return "m/84'/" + std::to_string(coinType) + "'/" + std::to_string(account) + "'";
}

HardwareAccountData accountFromXpub(const std::string& xpub, int account, const std::string& path,
                                    std::uint32_t xpubVersion, const std::string& hrp) {
    const auto key = qvcommon::bip32::ExtendedKey::parse(xpub, qvcommon::bip32::kXprvVersion, xpubVersion);
    const auto first = key.derive(0).derive(0);
    return {qvcommon::segwitAddressEncode(hrp, 0, qvcommon::hash160(first.publicKey())), account, path, xpub};
}

QCoro::Task<std::vector<HardwareAccountData>> discoverAccounts(int first, std::uint32_t coinType,
                                                               std::uint32_t xpubVersion, std::string hrp,
                                                               AccountKeySource xpubOf) {
    std::vector<HardwareAccountData> accounts;
    for (int k = first; k < first + 5; ++k) {
        const std::string path = accountPath(coinType, k);
        const std::string xpub = co_await xpubOf(path);
        accounts.push_back(accountFromXpub(xpub, k, path, xpubVersion, hrp));
    }
    co_return accounts;
}

} // namespace qv::btc
