#include "buy/provider_type.h"

#include "buy/buy_sell_view_model_interface.h"
#include "core_services/service_registry.h"

namespace qv {

QString providerTypeName(ProviderType type) {
    switch (type) {
    case ProviderType::robinhood:
        return QStringLiteral("robinhood");
    case ProviderType::dfx:
        return QStringLiteral("dfx");
    case ProviderType::onramper:
        return QStringLiteral("onramper");
    case ProviderType::moonpay:
        return QStringLiteral("moonpay");
    case ProviderType::meld:
        return QStringLiteral("meld");
    case ProviderType::kriptonim:
        return QStringLiteral("kriptonim");
    }
    return QString();
}

QString providerTypeText(ProviderType type) {
    return QStringLiteral("ProviderType.") + providerTypeName(type);
}

QString recommendationTitle(ProviderRecommendation recommendation) {
    // The English texts of "best_rate", "low_kyc" and "highest_success_rate"; the application has no
    // other language table yet.
    switch (recommendation) {
    case ProviderRecommendation::bestRate:
        return QStringLiteral("Best Rate");
    case ProviderRecommendation::lowKyc:
        return QStringLiteral("Low KYC");
    case ProviderRecommendation::successRate:
        return QStringLiteral("Highest success rate");
    }
    return QString();
}

QString recommendationText(ProviderRecommendation recommendation) {
    switch (recommendation) {
    case ProviderRecommendation::bestRate:
        return QStringLiteral("ProviderRecommendation.bestRate");
    case ProviderRecommendation::lowKyc:
        return QStringLiteral("ProviderRecommendation.lowKyc");
    case ProviderRecommendation::successRate:
        return QStringLiteral("ProviderRecommendation.successRate");
    }
    return QString();
}

std::vector<ProviderType> ProvidersHelper::getAvailableBuyProviderTypes() {
    return {ProviderType::robinhood, ProviderType::dfx, ProviderType::onramper, ProviderType::moonpay,
            ProviderType::kriptonim};
}

std::vector<ProviderType> ProvidersHelper::getAvailableSellProviderTypes() {
    return {ProviderType::dfx, ProviderType::onramper, ProviderType::moonpay, ProviderType::kriptonim};
}

std::shared_ptr<BuyProvider> ProvidersHelper::getProviderByType(ServiceRegistry& registry, ProviderType type) {
    return registry.getNamed<BuyProvider>(providerTypeName(type));
}

} // namespace qv
