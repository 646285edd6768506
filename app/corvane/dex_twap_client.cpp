#include "corvane/dex_twap_client.h"

#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/corvane_values.h"
#include "corvane/dex_typed.h"

namespace qv {

namespace {

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

struct Getter {
    QString function;
    QString expected;
};

QList<Getter> configuredGetters() {
    const CorvaneConfig& config = CorvaneConfig::current();
    return {{QStringLiteral("kvn"), config.kvnToken.toLower()},
            {QStringLiteral("wbnb"), config.wbnbToken.toLower()},
            {QStringLiteral("pair"), config.pair.toLower()},
            {QStringLiteral("router"), config.router.toLower()}};
}

// Plain functions: literals inside coroutines trip the compiler.
QString text(const char* latin1) {
    return QString::fromLatin1(latin1);
}

QString kvnToken() {
    return CorvaneConfig::current().kvnToken;
}

QString usdtToken() {
    return CorvaneConfig::current().usdtToken.toLower();
}

} // namespace

DexTwapClient::DexTwapClient(DexClient dex, DexMarket market)
    : m_dex(std::move(dex)), m_market(market),
      m_contract(m_dex.client, dexTwapContract(market), dexAbi(DexAbiRole::twapContract)) {}

QCoro::Task<QString> DexTwapClient::verify() {
    QCoro::Task<ChainBlock> latest = m_dex.client->block();
    const ChainBlock block = co_await std::move(latest);
    for (const Getter& getter : configuredGetters()) {
        QCoro::Task<QVariant> read = m_contract.read(getter.function, {}, block.number);
        const QVariant answer = co_await std::move(read);
        if (getter.expected.isEmpty() || answer.toString().toLower() != getter.expected)
            fail("Unexpected TWAP configuration.");
    }
    QCoro::Task<QVariant> taxRead = m_dex.client->read(text("TAX_BPS"), {}, block.number, kvnToken());
    const QVariant tax = co_await std::move(taxRead);
    if (integerOf(tax) != 300)
        fail("KVN tax changed.");
    if (m_market == DexMarket::usdt) {
        const DexContract usdtView(m_dex.client, m_contract.address(), dexAbi(DexAbiRole::usdtTwapContract));
        QCoro::Task<QVariant> usdtRead = usdtView.read(text("usdt"), {}, block.number);
        const QVariant usdt = co_await std::move(usdtRead);
        const QString expected = usdtToken();
        if (expected.isEmpty() || usdt.toString().toLower() != expected)
            fail("Unexpected USDT route.");
    }
    QCoro::Task<QVariant> keeperRead = m_contract.read(text("keeper"), {}, block.number);
    const QVariant keeper = co_await std::move(keeperRead);
    co_return keeper.toString().toLower();
}

} // namespace qv
