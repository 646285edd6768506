#include "wallets/bitcoin/hardware/bitbox_services.h"

#include "wallets/bitcoin/hardware/hardware_support.h"

#include "core_services/print_v.h"
#include "psbt/psbt_conversion.h"
#include "qvcommon/encoding.h"

namespace qv::btc {

using qvcommon::Bytes;

namespace {

constexpr int kBitcoinCoin = 0;
constexpr int kLitecoinCoin = 2;

// Sends a version-0 PSBT to the device and turns its signed answer into the raw transaction.
QCoro::Task<Bytes> signOnDevice(std::shared_ptr<BitboxManager> manager, int coin, Bytes psbtV0) {
    const QString unsignedBase64 = toBase64(psbtV0);
    printV(QStringLiteral("PSBT: ") + unsignedBase64);
    const std::string request = unsignedBase64.toStdString();
    const std::string signedBase64 = co_await manager->signBTCPsbt(coin, request);
    if (signedBase64.empty())
        throw QovaException(QStringLiteral("The BitBox returned no signed PSBT"));
    printV(QStringLiteral("signed PSBT: ") + QString::fromStdString(signedBase64));
    qvcommon::PsbtV2 signedPsbt = psbtV0FromBase64(QString::fromStdString(signedBase64));
    qvcommon::finalize(signedPsbt);
    co_return qvcommon::extract(signedPsbt);
}

// Not a coroutine: the key source is made here and moved into the discovery's frame.
QCoro::Task<std::vector<HardwareAccountData>> bitboxAccounts(std::shared_ptr<BitboxManager> manager, int coin,
                                                             int index) {
    const bool litecoin = coin == kLitecoinCoin;
    return discoverAccounts(index, litecoin ? 2 : 0,
                            litecoin ? kLitecoinXpubVersion : qvcommon::bip32::kXpubVersion,
                            litecoin ? "ltc" : "bc",
                            [manager, coin](std::string path) { return manager->getBTCXPub(coin, path); });
}

QCoro::Task<Bytes> bitboxMessage(std::shared_ptr<BitboxManager> manager, int coin, Bytes message,
                                 std::optional<std::string> path) {
    const std::string keypath = path.value_or(kDefaultMessagePath);
    co_return co_await manager->signBTCMessage(coin, keypath, std::move(message));
}

} // namespace

QCoro::Task<std::vector<HardwareAccountData>> BitcoinBitboxService::getAvailableAccounts(int index) {
    return bitboxAccounts(m_manager, kBitcoinCoin, index);
}

QCoro::Task<Bytes> BitcoinBitboxService::getMasterFingerprint() {
    co_return co_await m_manager->getMasterFingerprint();
}

QCoro::Task<Bytes> BitcoinBitboxService::signTransaction(QString psbtBase64) {
    qvcommon::PsbtV2 psbt = psbtV2FromBase64(psbtBase64);
    Bytes v0 = qvcommon::asPsbtV0(psbt);
    co_return co_await signOnDevice(m_manager, kBitcoinCoin, std::move(v0));
}

QCoro::Task<Bytes> BitcoinBitboxService::signMessage(Bytes message,
                                                     std::optional<std::string> derivationPath) {
    co_return co_await bitboxMessage(m_manager, kBitcoinCoin, std::move(message), std::move(derivationPath));
}

QCoro::Task<std::vector<HardwareAccountData>> LitecoinBitboxService::getAvailableAccounts(int index) {
    return bitboxAccounts(m_manager, kLitecoinCoin, index);
}

QCoro::Task<Bytes> LitecoinBitboxService::getMasterFingerprint() {
    Bytes fingerprint = co_await m_manager->getMasterFingerprint();
    // A derivation value needs exactly four bytes; a device that answers nothing keeps the zero default.
    if (fingerprint.size() != 4)
        fingerprint.assign(4, 0);
    co_return fingerprint;
}

QCoro::Task<std::string>
LitecoinBitboxService::signLitecoinTransaction(std::vector<PSBTReadyUtxoWithAddress> inputs,
                                               std::vector<PSBTReadyBitcoinOutput> outputs,
                                               std::map<std::string, PublicKeyWithDerivationPath>) {
    PSBTTransactionBuild build(inputs, outputs);
    Bytes v0 = qvcommon::asPsbtV0(build.psbt);
    const Bytes tx = co_await signOnDevice(m_manager, kLitecoinCoin, std::move(v0));
    co_return qvcommon::toHex(tx);
}

QCoro::Task<Bytes> LitecoinBitboxService::signMessage(Bytes message,
                                                      std::optional<std::string> derivationPath) {
    co_return co_await bitboxMessage(m_manager, kLitecoinCoin, std::move(message), std::move(derivationPath));
}

} // namespace qv::btc
