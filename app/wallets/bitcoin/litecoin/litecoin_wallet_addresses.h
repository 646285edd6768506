#pragma once
// The Litecoin address book: the Electrum one with P2WPKH for every regular address, and the wallet's
// MWEB stealth addresses, derived from its scan secret and spend public key. MWEB element 0 is the
// change address; receive index i is element i + 1, which is also the daemon's address index.

#include "wallets/bitcoin/addresses/electrum_wallet_addresses.h"
#include "wallets/bitcoin/engine/bitcoin_unspent.h"

#include "core/async_mutex.h"
#include "core/wallet_enums.h"
#include "qvcommon/bytes.h"

#include <qvreactive/computed.h>

#include <optional>
#include <vector>

namespace qv {

// What MWEB addresses are derived from: the 32-byte scan secret and the 33-byte spend public key.
struct MwebAddressKeys {
    qvcommon::SecureBytes scanSecret;
    qvcommon::Bytes spendPubKey;
};

struct LitecoinWalletAddressesParams {
    ElectrumWalletAddressesParams book;
    bool mwebEnabled = false;
    // None (a device, or a wallet restored without both MWEB keys): no MWEB address is derived.
    std::optional<MwebAddressKeys> mwebKeys;
};

class LitecoinWalletAddresses : public ElectrumWalletAddresses {
public:
    // Writes the console line "initialized with <n> mweb addresses".
    explicit LitecoinWalletAddresses(LitecoinWalletAddressesParams params);

    // How many MWEB addresses a wallet keeps ready: the engine waits for these before it syncs.
    static constexpr int mwebAddressesToSync = 1020;
    static constexpr int mwebAddressesAtInit = 20;
    static constexpr int mwebAddressesKept = 1000;

    bool mwebEnabled = false;
    // The texts of the MWEB records, in record order.
    const std::vector<QString>& mwebAddrs() const { return m_mwebAddrs; }
    bool canDeriveMweb() const { return m_mwebKeys.has_value(); }

    // Unless a device wallet: the MWEB addresses up to index 20 when fewer than 1000 are held; then
    // the Electrum book's own set-up.
    QCoro::Task<void> init() override;
    QCoro::Task<void> init(QList<int> accounts) override;
    QCoro::Task<void> initMwebAddresses();
    // Derives the MWEB addresses up to and including `index` that are not held yet, off this thread,
    // and adds them as "MWEB" records; nothing without MWEB keys. Concurrent callers run one after the
    // other, so each index is derived once.
    QCoro::Task<void> ensureMwebAddressUpToIndexExists(int index);

    // A regular type gives the P2WPKH address of the chain key's child whatever the type; MWEB gives
    // element 0 for the change chain, else element index + 1, and the empty text when there is none.
    QString getAddress(BitcoinAddressType type, const HdNode& hd, int index) const override;
    QCoro::Task<QString> getAddressAsync(BitcoinAddressType type, HdNode hd, int index) const override;

    // With MWEB on and coins other than non-MWEB ones: the Electrum change address when inputs and
    // outputs are both given and no input is a sendable MWEB coin, else the MWEB change record (element
    // 0, index 0). In every other case, or without MWEB addresses, the Electrum change address.
    QCoro::Task<AddressRecordPtr> getChangeAddress(const std::vector<std::shared_ptr<BitcoinUnspent>>* inputs,
                                                   bool outputsGiven, UnspentCoinType coinTypeToSpendFrom);
    using ElectrumWalletAddresses::getChangeAddress;

    // Standard ("Default (P2WPKH)") alone.
    QList<ReceivePageOption> receivePageOptions() const override;
    // The fresh receive address, unless that is an MWEB one: then the first unused, visible P2WPKH
    // receive address (the fresh one when there is none).
    QString addressForExchange() const override;
    // The Electrum book's records followed by the MWEB ones.
    std::vector<AddressRecordPtr> allAddresses() const override;

    // "allAddresses: " and the list.
    QString toString() const;

private:
    std::optional<MwebAddressKeys> m_mwebKeys;
    std::vector<QString> m_mwebAddrs;
    AsyncMutex m_deriving;
    // Cached until a record list changes: the engine walks the whole book on every sync step.
    reactive::Computed<std::vector<AddressRecordPtr>> m_allAddresses;
};

} // namespace qv
