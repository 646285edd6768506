#pragma once
// The swap-partner page of the Trocador aggregator: loads the partner list with ratings, lets the
// settings store merge it into the stored partner switches, and toggles single partners.

#include "settings/settings_store.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace qv {

struct TrocadorPartner {
    QString name;   // empty when the service gives none
    QString rating; // "N/A" when the service gives none
};

// The aggregator's partner request: the partners without those rated "D", ordered by rating text.
// Fails on a network error or on an answer other than HTTP 200.
class TrocadorPartnerSource {
public:
    virtual ~TrocadorPartnerSource() = default;
    virtual QCoro::Task<QList<TrocadorPartner>> fetchProviders() = 0;
};

// One partner load as the page sees it.
struct TrocadorPartnerLoad {
    enum class State { pending, fulfilled, rejected };
    int number = 0; // each load gets the next number, so a late answer cannot overwrite a newer load
    State state = State::pending;
    std::vector<std::pair<QString, bool>> value; // the partner switches once fulfilled
    QString error;                               // once rejected
    bool operator==(const TrocadorPartnerLoad&) const = default;
};

class TrocadorProvidersViewModel {
public:
    // Starts the first load at once.
    TrocadorProvidersViewModel(SettingsStore& settingsStore, std::shared_ptr<TrocadorPartnerSource> provider);
    ~TrocadorProvidersViewModel();
    TrocadorProvidersViewModel(const TrocadorProvidersViewModel&) = delete;
    TrocadorProvidersViewModel& operator=(const TrocadorProvidersViewModel&) = delete;

    // None before the first load; replaced by each load at its start.
    reactive::Observable<std::optional<TrocadorPartnerLoad>> fetchProvidersFuture;
    // Name to rating of the last successful load, in list order.
    reactive::Observable<std::vector<std::pair<QString, QString>>> providerRatings;

    reactive::Computed<bool> isLoading;
    reactive::Computed<std::vector<std::pair<QString, bool>>> providerStates;

    // Returns once the load has started; its outcome arrives in fetchProvidersFuture.
    void fetchTrocadorPartners();
    // Turns the partner's switch over; a partner without one is turned on.
    void toggleProviderState(const QString& name);

private:
    QCoro::Task<> load(int number);

    SettingsStore& m_settingsStore;
    std::shared_ptr<TrocadorPartnerSource> m_provider;
    int m_loads = 0;
    // Answers that arrive after the view model has gone are dropped.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace qv
