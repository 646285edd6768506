#pragma once
// The currency pairs a buy or sell provider serves: every currency of the table with every fiat
// currency, less the provider's leave-out lists. The lists keep the table orders (fiat-major for fiat
// to crypto, crypto-major for crypto to fiat); whether a pair is served is one hashed look-up.

#include "core/crypto_currency.h"

#include <QString>

#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qv {

class FiatCurrency;

template <class First, class Second> struct TradePair {
    First first;
    Second second;
};
using FiatToCryptoPair = TradePair<const FiatCurrency*, CryptoCurrency::Ptr>;
using CryptoToFiatPair = TradePair<CryptoCurrency::Ptr, const FiatCurrency*>;

std::vector<FiatToCryptoPair> supportedFiatToCryptoPairs(const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                                                         const std::vector<const FiatCurrency*>& leaveOutFiat);
std::vector<CryptoToFiatPair> supportedCryptoToFiatPairs(const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                                                         const std::vector<const FiatCurrency*>& leaveOutFiat);

// A provider kind's two lists, built once from its leave-out lists and shared by every provider object
// of that kind.
class SupportedPairs {
public:
    SupportedPairs() = default;
    SupportedPairs(const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                   const std::vector<const FiatCurrency*>& leaveOutFiat);

    const std::vector<FiatToCryptoPair>& fiatToCrypto() const { return m_fiatToCrypto; }
    const std::vector<CryptoToFiatPair>& cryptoToFiat() const { return m_cryptoToFiat; }
    // Whether the lists hold a pair of a currency with the same symbol and tag and a fiat currency with
    // the same code; both orientations hold the same combinations.
    bool contains(const CryptoCurrency& currency, const FiatCurrency& fiat) const;

    // A pair as the buy flow matches it: the currency's symbol and network tag (so that a wallet's token
    // meets the table entry of its symbol on its network) and the fiat code, hashed once when made, so
    // that one key asks every provider's lists.
    struct Key {
        QString symbol;
        std::optional<QString> tag;
        QString fiat;
        std::size_t hash = 0;
        bool operator==(const Key& other) const {
            return symbol == other.symbol && tag == other.tag && fiat == other.fiat;
        }
    };
    static Key keyOf(const CryptoCurrency& currency, const FiatCurrency& fiat);
    bool contains(const Key& key) const { return m_index.count(key) != 0; }

    // The kinds' lists of this process: made on first use of the key, kept for the process.
    static std::shared_ptr<const SupportedPairs> shared(const QString& kind,
                                                        const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                                                        const std::vector<const FiatCurrency*>& leaveOutFiat);

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const { return key.hash; }
    };
    std::vector<FiatToCryptoPair> m_fiatToCrypto;
    std::vector<CryptoToFiatPair> m_cryptoToFiat;
    std::unordered_set<Key, KeyHash> m_index;
};

} // namespace qv
