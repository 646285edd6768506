#include "corvane/market/kvn_market_registrations.h"

#include "assets/fiat_conversion_service.h"
#include "corvane/market/kvn_market_price_service.h"
#include "dashboard/price_api_client.h"

namespace qv {

namespace {

// The market service as the fiat conversion service sees it: the same shared service, so the market tab
// and every balance share one cache and one lookup in flight.
class KvnMarketPriceSource final : public KvnPriceSource {
public:
    explicit KvnMarketPriceSource(std::shared_ptr<KvnMarketPriceService> service) : m_service(std::move(service)) {}
    QCoro::Task<double> fetchPrice(const FiatCurrency* fiat, bool torOnly) override {
        return m_service->fetchPrice(fiat, torOnly);
    }

private:
    std::shared_ptr<KvnMarketPriceService> m_service;
};

} // namespace

AppModule kvnMarketModule() {
    AppModule module;
    module.name = "corvane/market";
    module.registerServices = [](RegistrySetup& setup) {
        ServiceRegistry* registry = &setup.registry();
        registry->registerLazySingleton<KvnMarketPriceService>([registry] {
            return std::make_shared<KvnMarketPriceService>(registry->get<PriceApiClient>());
        });
        registry->registerLazySingleton<KvnPriceSource>([registry] {
            return std::make_shared<KvnMarketPriceSource>(registry->get<KvnMarketPriceService>());
        });
    };
    return module;
}

} // namespace qv
