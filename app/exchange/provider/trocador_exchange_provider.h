#pragma once
// The Trocador aggregator's client: one rate request brings the quotes of many partner exchanges, and
// the trade then goes to the first partner of the latest quote that the user's partner switches allow,
// with the rate id of that quote. The aggregator is asked at its onion host while traffic goes through
// Tor, and only there in "Tor only" mode; else at its clear-net host; one request per call either way.
// The API key travels in the "API-Key" header (the partner list takes it as "api_key") and is kept out
// of every log entry and error text. Also the partner list of the settings' partner page.

#include "exchange/exchange_endpoints.h"
#include "exchange/exchange_provider.h"
#include "exchange/provider_conventions.h"
#include "settings/trocador_providers_view_model.h"

#include <qvreactive/observable_map.h>

#include <QStringList>

#include <memory>

namespace qv {

class TrocadorExchangeProvider : public ExchangeProvider, public TrocadorPartnerSource {
public:
    // The user's partner switches, read at every rate request; a partner without an entry counts as on.
    using ProviderStates = std::shared_ptr<const reactive::ObservableMap<QString, bool>>;
    using Query = QList<std::pair<QString, QString>>;

    explicit TrocadorExchangeProvider(bool useTorOnly = false, ProviderStates providerStates = nullptr,
                                      ExchangeEndpoints endpoints = ExchangeEndpoints::current());
    // The settings' partner switches as the swap page's client reads them: live, at every rate request.
    static ProviderStates switchesOf(std::shared_ptr<const SettingsStore> settings);

    const ExchangeProviderDescription& description() const override;
    bool isEnabled() const override { return true; }
    bool supportsFixedRate() const override { return true; }
    bool supportsReceiveExtraId() const override { return true; }
    bool supportsOnionAddress() const override { return true; }

    QCoro::Task<bool> checkIsAvailable() override { co_return true; }
    QCoro::Task<std::optional<Limits>> fetchLimits(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to,
                                                   bool isFixedRateMode) override;
    QCoro::Task<double> fetchRate(CryptoCurrency::Ptr from, CryptoCurrency::Ptr to, double amount,
                                  bool isFixedRateMode, bool isReceiveAmount) override;
    // Fails with "No available provider is enabled" until a rate request of this instance has left a
    // partner.
    QCoro::Task<Trade> createTrade(TradeRequest request, bool isFixedRateMode, bool isSendAll) override;
    QCoro::Task<Trade> findTradeById(QString id) override;
    QCoro::Task<QList<TrocadorPartner>> fetchProviders() override;

    // Where a request goes now: the onion host while Tor is started or in "Tor only" mode, else the
    // clear-net host.
    QUrl _getUri(const QString& path, const Query& query) const;

    bool useTorOnly() const { return m_useTorOnly; }
    const QString& rateId() const { return m_rateId; }
    const QStringList& rateProviders() const { return m_rateProviders; }

private:
    QCoro::Task<HttpResponse> send(QString path, Query query, HttpHeaders headers) const;
    HttpHeaders headers() const;

    bool m_useTorOnly;
    ProviderStates m_providerStates;
    ExchangeEndpoints m_endpoints;
    ProviderHttp m_http;
    QString m_rateId;
    QStringList m_rateProviders;
};

} // namespace qv
