#include "send/address_resolver/address_resolver_service.h"

#include "core/qova_exception.h"
#include "core_services/print_v.h"

#include <algorithm>
#include <exception>

namespace qv {

namespace {

const QString kPrefix = QStringLiteral("[address resolver service] ");
const QString kSep = QStringLiteral(" - ");

QString label(const AddressLookupProvider& provider) {
    return addressSourceInfo(provider.source()).label;
}

bool isListedSource(AddressSource source) {
    const auto& list = lookupSources();
    return std::find(list.begin(), list.end(), source) != list.end();
}

bool supports(const AddressLookupProvider& provider, const CryptoCurrency::Ptr& currency) {
    const std::vector<CryptoCurrency::Ptr> supported = provider.supportedCurrencies();
    const CryptoCurrencyPtrEqual same;
    return std::any_of(supported.begin(), supported.end(),
                       [&](const CryptoCurrency::Ptr& c) { return same(c, currency); });
}

} // namespace

AddressResolverService::AddressResolverService(const SettingsStore& settings, ProviderFactory buildProviders)
    : m_settings(settings), m_buildProviders(std::move(buildProviders)) {}

QCoro::Task<std::vector<ParsedAddress>>
AddressResolverService::resolve(CryptoCurrency::Ptr currency, QString text, const WalletBase* wallet) {
    std::exception_ptr failure;
    try {
        co_return co_await resolveWithProviders(currency, text, wallet);
    } catch (...) {
        failure = std::current_exception();
    }
    printV(QStringLiteral("Error resolving address: ") + describeError(failure));
    co_return std::vector<ParsedAddress>{};
}

QCoro::Task<std::vector<ParsedAddress>>
AddressResolverService::resolveWithProviders(CryptoCurrency::Ptr currency, QString text,
                                             const WalletBase* wallet) {
    const QString title = currency ? currency->title() : QString();
    Providers providers = m_buildProviders ? m_buildProviders() : Providers{};
    for (const std::unique_ptr<AddressLookupProvider>& provider : providers) {
        if (!provider || !isListedSource(provider->source()))
            continue;
        const QString name = label(*provider);
        printV(kPrefix + QStringLiteral("checking ") + name + kSep + title + kSep + text);
        if (!provider->isEnabled(m_settings)) {
            printV(kPrefix + QStringLiteral("...skipping ") + name + QStringLiteral(" (disabled)"));
            continue;
        }
        if (!provider->canHandle(text)) {
            printV(kPrefix + QStringLiteral("...skipping ") + name + QStringLiteral(" (cannot handle)"));
            continue;
        }
        if (!supports(*provider, currency)) {
            printV(kPrefix + QStringLiteral("...skipping ") + name +
                   QStringLiteral(" (unsupported currency)"));
            continue;
        }
        printV(kPrefix + QStringLiteral("...resolving ") + name + kSep + title + kSep + text);
        std::vector<ParsedAddress> found;
        std::exception_ptr failure;
        try {
            found = co_await provider->resolve(std::vector<CryptoCurrency::Ptr>(1, currency), text, wallet);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            printV(kPrefix + QStringLiteral("Error resolving ") + name + QStringLiteral(": ") +
                   describeError(failure));
            continue;
        }
        if (found.empty())
            continue;
        const std::optional<QString> address = found.front().addressFor(currency);
        printV(kPrefix + QStringLiteral("resolved ") + name + kSep + title + kSep +
               (address && !address->isEmpty() ? *address : QStringLiteral("N/A")));
        found.resize(1);
        co_return found;
    }
    co_return std::vector<ParsedAddress>{};
}

} // namespace qv
