#include "buy/trade_pair.h"

#include "settings/fiat_currency.h"

#include <QHash>

#include <map>

namespace qv {

namespace {

bool leftOut(const CryptoCurrency::Ptr& currency, const std::vector<CryptoCurrency::Ptr>& leaveOut) {
    for (const CryptoCurrency::Ptr& other : leaveOut) {
        if (other && (other == currency || other->isSameCurrency(*currency) || currency->isSameCurrency(*other)))
            return true;
    }
    return false;
}

bool leftOut(const FiatCurrency* fiat, const std::vector<const FiatCurrency*>& leaveOut) {
    for (const FiatCurrency* other : leaveOut) {
        if (other && *other == *fiat)
            return true;
    }
    return false;
}

std::vector<CryptoCurrency::Ptr> keptCurrencies(const std::vector<CryptoCurrency::Ptr>& leaveOut) {
    std::vector<CryptoCurrency::Ptr> kept;
    for (const CryptoCurrency::Ptr& currency : CryptoCurrency::all()) {
        if (!leftOut(currency, leaveOut))
            kept.push_back(currency);
    }
    return kept;
}

std::vector<const FiatCurrency*> keptFiat(const std::vector<const FiatCurrency*>& leaveOut) {
    std::vector<const FiatCurrency*> kept;
    for (const FiatCurrency* fiat : FiatCurrency::all()) {
        if (!leftOut(fiat, leaveOut))
            kept.push_back(fiat);
    }
    return kept;
}

} // namespace

std::vector<FiatToCryptoPair> supportedFiatToCryptoPairs(const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                                                         const std::vector<const FiatCurrency*>& leaveOutFiat) {
    const std::vector<CryptoCurrency::Ptr> currencies = keptCurrencies(leaveOutCurrencies);
    const std::vector<const FiatCurrency*> fiats = keptFiat(leaveOutFiat);
    std::vector<FiatToCryptoPair> pairs;
    pairs.reserve(currencies.size() * fiats.size());
    for (const FiatCurrency* fiat : fiats) {
        for (const CryptoCurrency::Ptr& currency : currencies)
            pairs.push_back({fiat, currency});
    }
    return pairs;
}

std::vector<CryptoToFiatPair> supportedCryptoToFiatPairs(const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                                                         const std::vector<const FiatCurrency*>& leaveOutFiat) {
    const std::vector<CryptoCurrency::Ptr> currencies = keptCurrencies(leaveOutCurrencies);
    const std::vector<const FiatCurrency*> fiats = keptFiat(leaveOutFiat);
    std::vector<CryptoToFiatPair> pairs;
    pairs.reserve(currencies.size() * fiats.size());
    for (const CryptoCurrency::Ptr& currency : currencies) {
        for (const FiatCurrency* fiat : fiats)
            pairs.push_back({currency, fiat});
    }
    return pairs;
}

SupportedPairs::SupportedPairs(const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                               const std::vector<const FiatCurrency*>& leaveOutFiat)
    : m_fiatToCrypto(supportedFiatToCryptoPairs(leaveOutCurrencies, leaveOutFiat)),
      m_cryptoToFiat(supportedCryptoToFiatPairs(leaveOutCurrencies, leaveOutFiat)) {
    m_index.reserve(m_cryptoToFiat.size());
    for (const CryptoToFiatPair& pair : m_cryptoToFiat)
        m_index.insert(keyOf(*pair.first, *pair.second));
}

SupportedPairs::Key SupportedPairs::keyOf(const CryptoCurrency& currency, const FiatCurrency& fiat) {
    Key key{currency.symbol(), currency.tag(), fiat.symbol()};
    key.hash = qHashMulti(0, key.symbol, key.tag.value_or(QString()), key.tag.has_value(), key.fiat);
    return key;
}

bool SupportedPairs::contains(const CryptoCurrency& currency, const FiatCurrency& fiat) const {
    return contains(keyOf(currency, fiat));
}

std::shared_ptr<const SupportedPairs> SupportedPairs::shared(const QString& kind,
                                                             const std::vector<CryptoCurrency::Ptr>& leaveOutCurrencies,
                                                             const std::vector<const FiatCurrency*>& leaveOutFiat) {
    // UI thread only, like every provider object.
    static std::map<QString, std::shared_ptr<const SupportedPairs>> byKind;
    std::shared_ptr<const SupportedPairs>& pairs = byKind[kind];
    if (!pairs)
        pairs = std::make_shared<const SupportedPairs>(leaveOutCurrencies, leaveOutFiat);
    return pairs;
}

} // namespace qv
