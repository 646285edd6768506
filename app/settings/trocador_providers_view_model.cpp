#include "settings/trocador_providers_view_model.h"

#include <QStringList>

namespace qv {

TrocadorProvidersViewModel::TrocadorProvidersViewModel(SettingsStore& settingsStore,
                                                       std::shared_ptr<TrocadorPartnerSource> provider)
    : isLoading([this] {
          const auto& load = fetchProvidersFuture.get();
          return load && load->state == TrocadorPartnerLoad::State::pending;
      }),
      providerStates([&settingsStore] {
          std::vector<std::pair<QString, bool>> states;
          for (const QString& name : settingsStore.trocadorProviderStates.keys())
              states.emplace_back(name, settingsStore.trocadorProviderStates.get(name).value_or(false));
          return states;
      }),
      m_settingsStore(settingsStore), m_provider(std::move(provider)) {
    fetchTrocadorPartners();
}

TrocadorProvidersViewModel::~TrocadorProvidersViewModel() {
    *m_alive = false;
}

void TrocadorProvidersViewModel::fetchTrocadorPartners() {
    const int number = ++m_loads;
    TrocadorPartnerLoad pending;
    pending.number = number;
    reactive::runInAction([&] { fetchProvidersFuture.set(pending); });
    // The load carries on by itself; the task object may go.
    [[maybe_unused]] auto task = load(number);
}

QCoro::Task<> TrocadorProvidersViewModel::load(int number) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::shared_ptr<TrocadorPartnerSource> provider = m_provider;
    TrocadorPartnerLoad result;
    result.number = number;
    QList<TrocadorPartner> partners;
    try {
        partners = co_await provider->fetchProviders();
    } catch (const std::exception& e) {
        result.state = TrocadorPartnerLoad::State::rejected;
        result.error = QString::fromUtf8(e.what());
    }
    const auto stillAlive = alive.lock();
    if (!stillAlive || !*stillAlive)
        co_return;
    if (result.state != TrocadorPartnerLoad::State::rejected) {
        std::vector<std::pair<QString, QString>> ratings;
        QStringList names;
        for (const TrocadorPartner& partner : partners) {
            names << partner.name;
            const auto it = std::find_if(ratings.begin(), ratings.end(),
                                         [&](const auto& entry) { return entry.first == partner.name; });
            if (it != ratings.end())
                it->second = partner.rating; // a later duplicate overwrites, keeping its place
            else
                ratings.emplace_back(partner.name, partner.rating);
        }
        reactive::runInAction([&] {
            providerRatings.set(std::move(ratings));
            m_settingsStore.updateAllTrocadorProviderStates(names);
        });
        result.state = TrocadorPartnerLoad::State::fulfilled;
        result.value = providerStates.get();
    }
    if (fetchProvidersFuture.get() && fetchProvidersFuture.get()->number == number)
        reactive::runInAction([&] { fetchProvidersFuture.set(result); });
}

void TrocadorProvidersViewModel::toggleProviderState(const QString& name) {
    const bool enabled = !m_settingsStore.trocadorProviderStates.get(name).value_or(false);
    reactive::runInAction([&] { m_settingsStore.setTrocadorProviderState(name, enabled); });
}

} // namespace qv
