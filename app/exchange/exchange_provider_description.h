#pragma once
// The swap services by their stored number. Each number has one shared description: callers compare
// descriptions by address.

#include <QString>

#include <vector>

namespace qv {

class ExchangeProviderDescription {
public:
    ExchangeProviderDescription(const ExchangeProviderDescription&) = delete;
    ExchangeProviderDescription& operator=(const ExchangeProviderDescription&) = delete;

    int raw() const { return m_raw; }
    const QString& title() const { return m_title; }
    // The logo's asset path; empty for "All trades".
    const QString& image() const { return m_image; }
    bool isCentralized() const { return m_isCentralized; }
    QString toString() const { return m_title; }

    static const ExchangeProviderDescription& xmrto();
    static const ExchangeProviderDescription& changeNow();
    static const ExchangeProviderDescription& morphToken();
    static const ExchangeProviderDescription& sideShift();
    static const ExchangeProviderDescription& simpleSwap();
    static const ExchangeProviderDescription& trocador();
    static const ExchangeProviderDescription& exolix();
    // No provider: the history filter's switch of every provider at once.
    static const ExchangeProviderDescription& all();
    static const ExchangeProviderDescription& thorChain();
    static const ExchangeProviderDescription& swapTrade();
    static const ExchangeProviderDescription& letsExchange();
    static const ExchangeProviderDescription& stealthEx();
    static const ExchangeProviderDescription& chainflip();
    static const ExchangeProviderDescription& xoSwap();
    static const ExchangeProviderDescription& swapsXyz();
    static const ExchangeProviderDescription& nearIntents();
    static const ExchangeProviderDescription& jupiter();

    // By raw number, 0 to 16.
    static const std::vector<const ExchangeProviderDescription*>& all17();
    // DeserializeException "Unexpected token: <raw> for ExchangeProviderDescription deserialize" outside
    // 0 to 16.
    static const ExchangeProviderDescription& deserialize(int raw);

private:
    ExchangeProviderDescription(int raw, QString title, QString image, bool isCentralized)
        : m_raw(raw), m_title(std::move(title)), m_image(std::move(image)), m_isCentralized(isCentralized) {}

    int m_raw;
    QString m_title;
    QString m_image;
    bool m_isCentralized;
};

} // namespace qv
