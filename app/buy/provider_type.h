#pragma once
// The provider kinds of the buy and sell flow, which of them serve each direction, the badges of a
// quote, and the one place that turns a kind into a provider object.

#include <QString>

#include <memory>
#include <vector>

namespace qv {

class BuyProvider;
class ServiceRegistry;

enum class ProviderType { robinhood, dfx, onramper, moonpay, meld, kriptonim };

// "ProviderType.<name>".
QString providerTypeText(ProviderType type);
// The name a kind's factory is registered under in the service registry: the value's name.
QString providerTypeName(ProviderType type);

enum class ProviderRecommendation { bestRate, lowKyc, successRate };

// The badge's text in the current language.
QString recommendationTitle(ProviderRecommendation recommendation);
// "ProviderRecommendation.<name>".
QString recommendationText(ProviderRecommendation recommendation);

class ProvidersHelper {
public:
    // robinhood, dfx, onramper, moonpay, kriptonim.
    static std::vector<ProviderType> getAvailableBuyProviderTypes();
    // dfx, onramper, moonpay, kriptonim.
    static std::vector<ProviderType> getAvailableSellProviderTypes();
    // A new provider of the kind, bound to the wallet current now (one registry look-up per call).
    static std::shared_ptr<BuyProvider> getProviderByType(ServiceRegistry& registry, ProviderType type);
};

} // namespace qv
