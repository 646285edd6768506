#pragma once
// The silent-payment keys of a wallet and the addresses they give.

#include "wallets/bitcoin/tx/network.h"

#include <qvcommon/bip352.h>

#include <QString>

#include <optional>

namespace qv {

class SilentPaymentOwner {
public:
    // "sp" on a main network, "tsp" on the others.
    SilentPaymentOwner(qvcommon::bip352::Keys keys, const btc::Network& network);
    static SilentPaymentOwner fromRoot(const qvcommon::bip32::ExtendedKey& root, const btc::Network& network);

    const qvcommon::bip352::Keys& keys() const { return m_keys; }
    const btc::Network& network() const { return *m_network; }
    // The unlabelled address.
    QString toString() const;
    QString labelTweakHex(std::uint32_t m) const;
    QString labelledAddress(std::uint32_t m) const;
    // The address an output was received on, from the label tweak (hex) the scanner reported, or
    // the unlabelled address without one; on this owner's network. Empty for a tweak that is not
    // 32 bytes of hex or not a scalar.
    QString addressForLabelTweak(const std::optional<QString>& labelTweakHex) const;

private:
    qvcommon::bip352::Keys m_keys;
    const btc::Network* m_network;
    std::string m_hrp;
};

} // namespace qv
