#pragma once
// The address records of the Bitcoin-family wallets and their stored JSON texts. Records are shared
// with the engine, which updates used flags, counts and balances in place.

#include "wallets/bitcoin/addresses/bitcoin_address_type.h"
#include "wallets/bitcoin/addresses/json_text.h"
#include "wallets/bitcoin/tx/network.h"

#include <qvreactive/observable.h>

#include <QString>

#include <memory>
#include <optional>
#include <string>

namespace qv {

class BaseBitcoinAddressRecord {
public:
    BaseBitcoinAddressRecord(QString address, int index, const btc::Network* network, BitcoinAddressType type,
                             bool isUsed = false)
        : address(std::move(address)), index(index), network(network), type(type), m_isUsed(isUsed) {}
    virtual ~BaseBitcoinAddressRecord() = default;
    BaseBitcoinAddressRecord(const BaseBitcoinAddressRecord&) = delete;
    BaseBitcoinAddressRecord& operator=(const BaseBitcoinAddressRecord&) = delete;

    const QString address;
    const int index;
    int accountIndex = 0;
    bool isHidden = false; // change branch, not hidden by the user
    bool isLegacyDerivation = false;
    int txCount = 0;
    qint64 balance = 0;
    QString name;
    const btc::Network* const network;
    const BitcoinAddressType type;

    // Reading registers the reader.
    bool isUsed() const { return m_isUsed.get(); }
    void setIsUsed(bool used) { m_isUsed.set(used); }
    void setAsUsed() { m_isUsed.set(true); }

    // Records are the same record when their addresses are equal.
    bool operator==(const BaseBitcoinAddressRecord& other) const { return address == other.address; }

private:
    // Set at construction without a write, so a record can be made inside a computed value.
    reactive::Observable<bool> m_isUsed;
};

// Equality of shared records by address, for the observable lists.
struct SameAddress {
    bool operator()(const std::shared_ptr<const BaseBitcoinAddressRecord>& a,
                    const std::shared_ptr<const BaseBitcoinAddressRecord>& b) const {
        return a == b || (a && b && a->address == b->address);
    }
};

class BitcoinAddressRecord : public BaseBitcoinAddressRecord {
public:
    struct Options {
        int accountIndex = 0;
        qint64 balance = 0;
        bool isHidden = false;
        bool isHiddenChecked = false;
        bool isLegacyDerivation = false;
        bool isUsed = false;
        QString name;
        std::optional<QString> scriptHash;
        int txCount = 0;
    };

    // Without a given script hash and with a network, the hash is computed at once (a failure is
    // logged and leaves none).
    BitcoinAddressRecord(QString address, int index, const btc::Network* network, BitcoinAddressType type,
                         const Options& options);

    bool isHiddenChecked = false;
    const std::optional<QString>& scriptHash() const { return m_scriptHash; }
    // The cached hash, else computed and cached; the empty text (nothing cached) on failure.
    QString getScriptHash(const btc::Network& network);

    // Keys in a fixed order: address, index, accountIndex, isHidden, isHiddenChecked,
    // isLegacyDerivation, isUsed, txCount, name, balance, type, scriptHash.
    QString toJSON() const;
    // That text as a JSON string, quoted and escaped, as the wallet file holds it; appended in UTF-8.
    QString toQuotedJSON() const;
    void appendQuotedJSON(std::string& utf8) const;
    // FormatException for a text that is no object, a missing or mistyped "address" or "index";
    // ArgumentException for an unknown "type".
    static std::shared_ptr<BitcoinAddressRecord> fromJSON(const QString& json, const btc::Network* network);

    // The path shown in address lists.
    QString derivationPath() const;

private:
    OrderedJsonObject json(OrderedJsonObject::Form form) const;

    std::optional<QString> m_scriptHash;
};

class BitcoinSilentPaymentAddressRecord : public BaseBitcoinAddressRecord {
public:
    static constexpr const char* defaultSpendDerivationPath = "m/352'/1'/0'/0'/0";

    BitcoinSilentPaymentAddressRecord(QString address, int index, const btc::Network* network,
                                      BitcoinAddressType type = BitcoinAddressType::p2sp)
        : BaseBitcoinAddressRecord(std::move(address), index, network, type) {}

    std::optional<QString> silentPaymentTweak;
    QString spendDerivationPath = QString::fromLatin1(defaultSpendDerivationPath);

    // Keys: address, index, accountIndex, isHidden, isUsed, txCount, name, balance, type, network,
    // silent_payment_tweak, spend_derivation_path.
    QString toJSON() const;
    static std::shared_ptr<BitcoinSilentPaymentAddressRecord> fromJSON(const QString& json,
                                                                       const btc::Network* network = nullptr);
};

// The BIP-44 purpose of a type's account branch: 44 P2PKH, 49 P2SH/P2WPKH, 86 P2TR, 84 for the others
// (P2WSH keys included).
int derivationPurposeOf(BitcoinAddressType type);

// The Electrum script hash of an address text: the byte-reversed SHA-256 of its output script (of
// the MWEB program for an MWEB address). Throws for an address that does not decode.
QString electrumScriptHashOfAddress(const QString& address, const btc::Network& network,
                                    BitcoinAddressType type);

} // namespace qv
