#pragma once
// Look-ups of what a domain's owner publishes under the domain: OpenAlias and BIP-353 TXT records,
// Nano's well-known names file, Lightning addresses (LNURL-pay) and ENS names.

#include "send/address_resolver/lookup_support.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv {

class OpenaliasAddressProvider : public SwitchedLookupProvider {
public:
    explicit OpenaliasAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    static QString formatDomainName(QString name) { return name.replace(QLatin1Char('@'), QLatin1Char('.')); }
    // The recipient address of the first record for the lower-case ticker; empty when none.
    static QString fetchAddressAndName(const QStringList& records, const QString& ticker);

private:
    LookupEndpoints m_endpoints;
};

// Builds the DNSSEC proof (RFC 9102) of a fully qualified name's TXT records with the given resolver;
// throws with the builder's error. Blocking: it runs on a worker.
using TxtProver = std::function<QByteArray(const QString& fqdn, const QString& resolver)>;

class Bip353AddressProvider : public SwitchedLookupProvider {
public:
    // Without a prover, the DNSSEC library beside the application builds the proofs.
    explicit Bip353AddressProvider(LookupEndpoints endpoints, TxtProver prover = {});
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // The proof in standard base64; none for a malformed name, or while the built-in Tor runs (the
    // builder would reach a resolver outside Tor).
    QCoro::Task<std::optional<QString>> fetchDnsProof(QString name) const;
    // "address" and the URI's query keys of the record for the currency; the record is read from the
    // checked proof, so an unprovable name gives nothing.
    static std::optional<QMap<QString, QString>>
    paymentInstructions(const QByteArray& proof, const QString& name, const QString& title);
    static std::optional<QMap<QString, QString>> parseAssetUri(const QString& uri, const QString& prefix);

private:
    LookupEndpoints m_endpoints;
    TxtProver m_prover;
};

// The TXT strings held in a DNSSEC proof for an owner name (each record's strings joined); throws
// FormatException for a truncated proof.
QStringList txtRecordsInProof(const QByteArray& proof, const QString& fqdn);

struct WellKnownRecord {
    QString address;
    std::optional<QString> image;
    std::optional<QString> name;
};

class WellKnownAddressProvider : public SwitchedLookupProvider {
public:
    WellKnownAddressProvider();
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    static QCoro::Task<std::optional<WellKnownRecord>> fetch(QString text);
};

class LNUrlPayAddressProvider : public SwitchedLookupProvider {
public:
    LNUrlPayAddressProvider();
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // The LNURL of the address's pay endpoint when it answers 200; none otherwise. With allowRethrow a
    // transport failure or an answer other than 200 or 404 throws, so that a caller asking whether a
    // name is taken can tell a network problem from a free name.
    static QCoro::Task<std::optional<QString>>
    checkWellKnownUsername(QString address, CryptoCurrency::Ptr currency, bool allowRethrow = false);
};

// The address of an output script on a network by its stored name ("bitcoinMainnet"), or none.
using ScriptAddressDecoder =
    std::function<std::optional<QString>(const QByteArray& script, const QString& network)>;

class EnsAddressProvider : public SwitchedLookupProvider {
public:
    // Without a decoder, the Bitcoin proxy decodes Bitcoin and Litecoin records.
    explicit EnsAddressProvider(LookupEndpoints endpoints, ScriptAddressDecoder decoder = {});
    bool canHandle(const QString& text) const override { return text.endsWith(QStringLiteral(".eth")); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // The name's address for the currency; empty for none and on a failed look-up (logged).
    QCoro::Task<QString> fetchEnsAddress(QString name, CryptoCurrency::Ptr currency) const;
    static std::optional<quint64> getEnsCoinType(const CryptoCurrency& currency);
    // EIP-137, labels as typed.
    static QByteArray namehash(const QString& name);

private:
    QCoro::Task<QByteArray> ethCall(QString to, QByteArray data) const;
    LookupEndpoints m_endpoints;
    ScriptAddressDecoder m_decoder;
};

} // namespace qv
