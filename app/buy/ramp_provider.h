#pragma once
// What the provider clients share: the context they were made with, their kind's pair lists, and the
// owning handle of themselves that their quotes carry.

#include "buy/buy_provider_context.h"
#include "buy/buy_quote.h"

#include <memory>

namespace qv {

class RampProvider : public BuyProvider, public std::enable_shared_from_this<RampProvider> {
public:
    RampProvider(BuyProviderContext context, std::shared_ptr<const SupportedPairs> pairs)
        : m_context(std::move(context)), m_pairs(std::move(pairs)) {}

    const SupportedPairs& pairs() const override { return *m_pairs; }
    const BuyProviderContext& context() const { return m_context; }

protected:
    // The provider as a quote's `provider`; the object must be owned by a shared pointer.
    std::shared_ptr<BuyProvider> self() { return shared_from_this(); }
    // Sets the quote's two currencies, as every quote leaving `fetchQuote` has them.
    static void setCurrencies(BuyQuote& quote, const CryptoCurrency::Ptr& crypto, const FiatCurrency& fiat) {
        quote.setCryptoCurrency(crypto);
        quote.setFiatCurrency(fiat);
    }

private:
    BuyProviderContext m_context;
    std::shared_ptr<const SupportedPairs> m_pairs;
};

} // namespace qv
