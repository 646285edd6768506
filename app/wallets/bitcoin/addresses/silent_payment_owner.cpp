#include "wallets/bitcoin/addresses/silent_payment_owner.h"

#include <qvcommon/encoding.h>

namespace qv {

SilentPaymentOwner::SilentPaymentOwner(qvcommon::bip352::Keys keys, const btc::Network& network)
    : m_keys(std::move(keys)), m_network(&network),
      m_hrp(network.isTestnet ? qvcommon::bip352::kTestnetHrp : qvcommon::bip352::kMainnetHrp) {}

SilentPaymentOwner SilentPaymentOwner::fromRoot(const qvcommon::bip32::ExtendedKey& root,
                                                const btc::Network& network) {
    // Coin type 0 on every network, as the keys were always derived.
    return SilentPaymentOwner(qvcommon::bip352::deriveKeys(root, 0), network);
}

QString SilentPaymentOwner::toString() const {
    return QString::fromStdString(
        qvcommon::bip352::encodeAddress(m_hrp, m_keys.scanPublicKey, m_keys.spendPublicKey));
}

QString SilentPaymentOwner::labelTweakHex(std::uint32_t m) const {
    return QString::fromStdString(qvcommon::toHex(qvcommon::bip352::labelTweak(m_keys.scanPrivateKey, m)));
}

QString SilentPaymentOwner::labelledAddress(std::uint32_t m) const {
    const auto tweak = qvcommon::bip352::labelTweak(m_keys.scanPrivateKey, m);
    const auto spend = qvcommon::bip352::labelledSpendKey(m_keys.spendPublicKey, tweak);
    return QString::fromStdString(qvcommon::bip352::encodeAddress(m_hrp, m_keys.scanPublicKey, spend));
}

QString SilentPaymentOwner::addressForLabelTweak(const std::optional<QString>& labelTweakHex) const {
    if (!labelTweakHex)
        return toString();
    const QByteArray tweak = QByteArray::fromHex(labelTweakHex->toLatin1());
    if (tweak.size() != 32 || labelTweakHex->size() != 64)
        return {};
    try {
        const auto spend = qvcommon::bip352::labelledSpendKey(
            m_keys.spendPublicKey,
            qvcommon::ByteView(reinterpret_cast<const std::uint8_t*>(tweak.constData()), 32));
        return QString::fromStdString(qvcommon::bip352::encodeAddress(m_hrp, m_keys.scanPublicKey, spend));
    } catch (const qvcommon::CryptoError&) {
        return {};
    }
}

} // namespace qv
