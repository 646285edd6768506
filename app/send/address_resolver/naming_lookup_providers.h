#pragma once
// Look-ups that ask one chain's or one company's naming service: FIO handles, Unstoppable domains,
// Yat emoji identifiers, Zano aliases, Zcash names and profile pages, THORNames.

#include "exchange/thor_name_lookup.h"
#include "send/address_resolver/lookup_support.h"

#include <QCoroTask>
#include <QHash>
#include <QString>

#include <optional>

namespace qv {

class FioAddressProvider : public SwitchedLookupProvider {
public:
    explicit FioAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    QCoro::Task<bool> checkAvail(QString handle) const;
    QCoro::Task<std::optional<QString>> getPubAddress(QString handle, QString title) const;

private:
    LookupEndpoints m_endpoints;
};

class UnstoppableAddressProvider : public SwitchedLookupProvider {
public:
    explicit UnstoppableAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // The domain's record for the currency title; empty on any failure (logged).
    static QCoro::Task<QString> fetchUnstoppableDomainAddress(LookupEndpoints endpoints, QString domain,
                                                              QString title);

private:
    LookupEndpoints m_endpoints;
};

// The addresses of the Unstoppable domain named in a text (the first one found), per currency.
QCoro::Task<CurrencyAddressMap> resolveUnstoppableDomainFromText(LookupEndpoints endpoints,
                                                                 std::vector<CryptoCurrency::Ptr> currencies,
                                                                 QString text);

class YatAddressProvider : public SwitchedLookupProvider {
public:
    explicit YatAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;

private:
    LookupEndpoints m_endpoints;
};

class ZanoAliasAddressProvider : public SwitchedLookupProvider {
public:
    explicit ZanoAliasAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override { return text.startsWith(QLatin1Char('@')); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    QCoro::Task<std::optional<QString>> fetchZanoAliasAddress(QString alias) const;

private:
    LookupEndpoints m_endpoints;
};

class ZcashNameAddressProvider : public SwitchedLookupProvider {
public:
    explicit ZcashNameAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;
    // A validated Zcash address, or none; a text that is no Zcash name makes no request.
    QCoro::Task<std::optional<QString>> fetchZcashNamesAddress(QString text) const;

private:
    LookupEndpoints m_endpoints;
};

class ZcashMeAddressProvider : public SwitchedLookupProvider {
public:
    explicit ZcashMeAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override;
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;

private:
    LookupEndpoints m_endpoints;
};

class ThorchainAddressProvider : public SwitchedLookupProvider {
public:
    explicit ThorchainAddressProvider(LookupEndpoints endpoints);
    bool canHandle(const QString& text) const override { return !text.isEmpty(); }
    QCoro::Task<std::vector<ParsedAddress>> resolve(std::vector<CryptoCurrency::Ptr> currencies, QString text,
                                                    const WalletBase* wallet) override;

private:
    LookupEndpoints m_endpoints;
};

} // namespace qv
