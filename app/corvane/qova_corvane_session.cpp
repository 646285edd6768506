#include "corvane/qova_corvane_session.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_answer.h"
#include "corvane/dex_twap_client.h"

#include "qvcommon/encoding.h"

#include "app_core/app_store.h"
#include "core/money.h"
#include "core/transaction_priority.h"
#include "core/wallet_base.h"
#include "core_services/network_errors.h"
#include "core_services/proxy_wrapper.h"
#include "dashboard/dashboard_view_model.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "settings/settings_store.h"

#include <prefs/preferences.h>

#include <cmath>

#include <QDateTime>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrlQuery>

namespace qv {

namespace {

constexpr int kBsc = 56;
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
constexpr std::chrono::seconds kSendLimit{20};
constexpr std::chrono::seconds kReadLimit{20};

[[noreturn]] void fail(const char* message) {
    throw CorvaneException(QString::fromUtf8(message));
}

QByteArray verbOf(const QString& method) {
    return method.toUpper().toLatin1();
}

struct DialogTexts {
    QString title, fee, cancel, send;
};

DialogTexts dialogTexts(const QLocale& locale) {
    if (locale.language() == QLocale::Russian)
        return {QStringLiteral("Отправить транзакцию"), QStringLiteral("Комиссия кошелька"),
                QStringLiteral("Отмена"), QStringLiteral("Отправить")};
    return {QStringLiteral("Send transaction"), QStringLiteral("Wallet network fee"),
            QStringLiteral("Cancel"), QStringLiteral("Send")};
}

// The message rebuilt member by member in the order and JSON form its builder writes: a request whose
// members stand in another order, or carry a number where a text belongs, no longer matches it. Members
// of the wrong kind are left out, so the texts differ.
DexJson rebuiltMessage(const DexJson& message,
                       const std::vector<std::pair<const char*, DexJson::value_t>>& form) {
    DexJson out = DexJson::object();
    if (!message.is_object())
        return out;
    for (const auto& [key, kind] : form) {
        const auto found = message.find(key);
        if (found == message.end())
            continue;
        const bool integer = kind == DexJson::value_t::number_integer && found->is_number_integer();
        if (integer || found->type() == kind)
            out[key] = *found;
    }
    return out;
}

DexJson orderMessage(const DexJson& message, const QString& primaryType) {
    using K = DexJson::value_t;
    if (primaryType == QLatin1String("Cancel"))
        return rebuiltMessage(message, {{"orderHash", K::string}});
    return rebuiltMessage(message, {{"maker", K::string},
                                    {"isSell", K::boolean},
                                    {"makerAmount", K::string},
                                    {"minTakerAmount", K::string},
                                    {"expiry", K::number_integer},
                                    {"salt", K::string}});
}

DexJson planMessage(const DexJson& plan) {
    using K = DexJson::value_t;
    return rebuiltMessage(plan, {{"maker", K::string},
                                 {"isSell", K::boolean},
                                 {"totalIn", K::string},
                                 {"maxSlice", K::string},
                                 {"minTotalOut", K::string},
                                 {"start", K::string},
                                 {"end", K::string},
                                 {"interval", K::string},
                                 {"maxImpactBps", K::string},
                                 {"nonce", K::string}});
}

} // namespace

std::shared_ptr<QovaCorvaneSession> QovaCorvaneSession::create(QovaCorvaneSessionServices services,
                                                               std::shared_ptr<WalletBase> wallet) {
    return std::shared_ptr<QovaCorvaneSession>(
        new QovaCorvaneSession(std::move(services), std::move(wallet)));
}

std::shared_ptr<QovaCorvaneSession> QovaCorvaneSession::create(DashboardViewModel& model,
                                                               QovaCorvaneSessionServices services) {
    const DashboardServices& from = model.services();
    if (!services.appStore)
        services.appStore = from.appStore;
    if (!services.settingsStore)
        services.settingsStore = from.settingsStore;
    if (!services.preferences)
        services.preferences = from.preferences;
    if (!services.evm)
        services.evm = qv::evm();
    return create(std::move(services), model.wallet.get());
}

QovaCorvaneSession::QovaCorvaneSession(QovaCorvaneSessionServices services,
                                       std::shared_ptr<WalletBase> wallet)
    : m_services(std::move(services)), m_wallet(std::move(wallet)) {
    if (m_services.evm && m_wallet)
        m_maker = m_services.evm->getAddress(*m_wallet);
    if (!m_services.httpClient)
        m_services.httpClient = [] { return ProxyWrapper::instance().getHttpIOClient(); };
    if (!m_services.tor)
        m_services.tor = [] { return sharedTorInstance(); };
}

QString QovaCorvaneSession::pendingKey() const {
    return QStringLiteral("corvane.v7.pending.%1.%2").arg(kBsc).arg(m_maker.toLower());
}

void QovaCorvaneSession::assertCurrent() {
    const bool current = [&] {
        if (!m_page.page || !m_wallet || !m_services.appStore || !m_services.evm)
            return false;
        if (m_services.appStore->wallet.get() != m_wallet)
            return false;
        if (m_services.evm->getSelectedChainId(*m_wallet) != kBsc)
            return false;
        return !m_maker.isEmpty() && m_services.evm->getAddress(*m_wallet).toLower() == m_maker.toLower();
    }();
    if (!current)
        fail("Wallet or network changed. Reopen Corvane.");
}

bool QovaCorvaneSession::pageMountedOnTop() const {
    return m_page.page && m_page.isRouteOnTop && m_page.isRouteOnTop();
}

QCoro::Task<QJsonValue> QovaCorvaneSession::rpc(QString method, QJsonArray params) {
    assertCurrent();
    std::optional<EVM::NodeCall> node = m_services.evm->getWeb3Client(*m_wallet);
    if (!node)
        fail("Connect the wallet to a BSC node.");
    QCoro::Task<QJsonValue> call = (*node)(std::move(method), std::move(params));
    QJsonValue result = co_await std::move(call);
    co_return result;
}

QCoro::Task<std::optional<QString>> QovaCorvaneSession::pendingHash() {
    std::optional<QString> hash = m_services.preferences->getString(pendingKey());
    co_return hash;
}

QCoro::Task<void> QovaCorvaneSession::clearPending() {
    try {
        m_services.preferences->remove(pendingKey());
    } catch (const qvprefs::StorageError&) {
        fail("Could not update the saved transaction status.");
    }
    co_return;
}

void QovaCorvaneSession::dropPending() noexcept {
    try {
        m_services.preferences->remove(pendingKey());
    } catch (...) {
    }
}

QCoro::Task<void> QovaCorvaneSession::preflight(CorvaneCall call) {
    // A fresh client: no earlier receipt of another client holds the latest block back.
    CorvaneClient client(shared_from_this(), m_services.timing);
    QCoro::Task<CorvanePreview> simulation = client.simulate(std::move(call));
    co_await std::move(simulation);
}

QCoro::Task<bool> QovaCorvaneSession::nodeKnows(QString hash) {
    QCoro::Task<QJsonValue> ask = rpc(QStringLiteral("eth_getTransactionByHash"), {hash});
    const QJsonValue known = co_await std::move(ask);
    co_return !known.isNull() && !known.isUndefined();
}

QCoro::Task<QString> QovaCorvaneSession::send(CorvaneCall call) {
    // Held for the whole send: the page may drop the session meanwhile.
    std::shared_ptr<QovaCorvaneSession> self = shared_from_this();
    assertCurrent();
    if (!pageMountedOnTop())
        fail("Reopen Corvane before sending.");
    if (m_services.preferences->getString(pendingKey()))
        fail("Check the pending Corvane transaction first.");
    if (m_wallet->walletInfo() && m_wallet->walletInfo()->isHardwareWallet()) {
        bool connected = false;
        if (m_services.requireHardwareWalletConnection) {
            QCoro::Task<bool> ask = m_services.requireHardwareWalletConnection();
            connected = co_await std::move(ask);
        }
        if (!connected)
            fail("Connect your hardware wallet.");
    }
    assertCurrent();
    QCoro::Task<void> first = preflight(call);
    co_await std::move(first);

    const Money amount(call.value.value_or(BigInt(0)), CryptoCurrency::deserialize(currency_raw::bnb), 18);
    QCoro::Task<std::shared_ptr<PendingTransaction>> build = m_services.evm->createRawCallDataTransaction(
        *m_wallet, call.to, call.data, amount, &EVMChainTransactionPriority::medium(), std::nullopt,
        std::nullopt);
    const std::shared_ptr<PendingTransaction> pending = co_await std::move(build);

    assertCurrent();
    const DialogTexts texts = dialogTexts(m_page.locale);
    CorvaneSendDialog dialog{texts.title,
                             call.description + QStringLiteral("\n\n") + texts.fee + QStringLiteral(": ") +
                                 pending->feeFormatted(),
                             texts.cancel, texts.send};
    bool confirmed = false;
    if (m_services.confirm) {
        QCoro::Task<bool> ask = m_services.confirm(std::move(dialog));
        confirmed = co_await std::move(ask);
    }
    if (!confirmed)
        fail("Transaction cancelled.");

    assertCurrent();
    QCoro::Task<void> second = preflight(call);
    co_await std::move(second);

    static const QRegularExpression hashForm(
        QRegularExpression::anchoredPattern(QStringLiteral("0x[0-9a-fA-F]{64}")));
    const std::optional<QString> hash = pending->evmTxHashFromRawHex();
    if (!hash || !hashForm.match(*hash).hasMatch())
        fail("Could not determine the transaction hash.");
    try {
        m_services.preferences->setString(pendingKey(), *hash);
    } catch (const qvprefs::StorageError&) {
        // The change stays in the store's memory until a write succeeds: take it back.
        dropPending();
        fail("Could not save transaction status. Nothing was sent.");
    }
    try {
        try {
            assertCurrent();
        } catch (const CorvaneException&) {
            fail("Operation interrupted. Nothing was sent.");
        }
        if (!pageMountedOnTop())
            fail("Operation interrupted. Nothing was sent.");
        if (m_onBroadcast) {
            QCoro::Task<void> before = m_onBroadcast(*hash);
            co_await std::move(before);
        }
    } catch (...) {
        dropPending();
        throw;
    }

    std::exception_ptr refused;
    try {
        QCoro::Task<void> broadcast = pending->commit();
        co_await std::move(broadcast);
    } catch (const NetworkException&) {
        // The node may have it: the record stays until a receipt or the node says otherwise.
        throw;
    } catch (...) {
        refused = std::current_exception();
    }
    if (refused) {
        // The node answered with an error: when it knows no such transaction, nothing was sent.
        bool known = true;
        try {
            QCoro::Task<bool> ask = nodeKnows(*hash);
            known = co_await std::move(ask);
        } catch (...) {
        }
        if (!known)
            dropPending();
        std::rethrow_exception(refused);
    }
    QString sent = *hash;
    co_return sent;
}

QCoro::Task<QJsonObject> QovaCorvaneSession::dexRequest(QString method, QString path,
                                                        std::optional<QMap<QString, QString>> query,
                                                        std::optional<QJsonObject> body) {
    assertCurrent();
    const FiatApiMode* mode = m_services.settingsStore->fiatApiMode.get();
    if (mode == &FiatApiMode::disabled())
        fail("External API access is disabled in privacy settings.");
    const bool torOnly = mode == &FiatApiMode::torOnly();
    if (torOnly) {
        const QovaTorInstancePtr tor = m_services.tor();
        if (!tor || !tor->started())
            fail("Connect Tor before using DEX.");
    }
    const QString host = CorvaneConfig::current().backendHost;
    if (host.isEmpty())
        fail("Wallet or network changed. Reopen Corvane.");
    QUrl url(QStringLiteral("https://") + host);
    url.setPath(path);
    if (query && !query->isEmpty()) {
        QUrlQuery q;
        for (auto it = query->cbegin(); it != query->cend(); ++it)
            q.addQueryItem(it.key(), QString::fromUtf8(QUrl::toPercentEncoding(it.value())));
        url.setQuery(q);
    }
    if (!url.isValid() || url.host().isEmpty())
        fail("Wallet or network changed. Reopen Corvane.");

    std::unique_ptr<HttpRequestClient> client = m_services.httpClient();
    // Tor may have stopped since the check: under "Tor only" nothing goes out except through its port.
    if (torOnly && !client->viaSocksProxy())
        fail("Connect Tor before using DEX.");
    client->manager().setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    HttpHeaders headers;
    std::optional<QByteArray> payload;
    if (body) {
        headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    QCoro::Task<HttpResponse> request =
        client->send(verbOf(method), url, kMaxAnswerBytes, headers, payload, kSendLimit);
    QCoro::Task<HttpResponse> limited =
        corvaneWithin<HttpResponse>(*m_services.timing.scheduler, kSendLimit + kReadLimit, std::move(request),
                                    QStringLiteral("The DEX backend did not answer in time"));
    const HttpResponse response = co_await std::move(limited);
    client.reset();

    assertCurrent();
    if (m_services.settingsStore->fiatApiMode.get() != mode)
        fail("Privacy settings changed. Refresh DEX.");
    QJsonObject answer = dexAnswer(response.statusCode, response.body);
    co_return answer;
}

bool QovaCorvaneSession::softwareSignerOnTop() const {
    const bool hardware = !m_wallet || (m_wallet->walletInfo() && m_wallet->walletInfo()->isHardwareWallet());
    return pageMountedOnTop() && !hardware;
}

QString QovaCorvaneSession::signDigest(const qvcommon::Hash256& digest) {
    QString text = m_services.evm->getPrivateKey(*m_wallet);
    QStringView hex(text);
    if (hex.startsWith(u"0x") || hex.startsWith(u"0X"))
        hex = hex.mid(2);
    qvcommon::SecureBytes key;
    key.reserve(32);
    bool readable = hex.size() == 64;
    for (qsizetype i = 0; readable && i < hex.size(); i += 2) {
        bool ok = false;
        key.push_back(static_cast<std::uint8_t>(hex.mid(i, 2).toUInt(&ok, 16)));
        readable = ok;
    }
    // The text copy of the key is overwritten before it goes.
    text.fill(u'0');
    if (!readable)
        fail("Reopen DEX with a software wallet to sign a limit order.");
    return dexSignDigest(key, digest);
}

QString QovaCorvaneSession::signedDex(const DexJson& typedData) {
    assertCurrent();
    if (!softwareSignerOnTop())
        fail("Reopen DEX with a software wallet to sign a limit order.");
    const DexJson* domain =
        typedData.is_object() && typedData.contains("domain") ? &typedData["domain"] : nullptr;
    const DexJson* contract = domain && domain->is_object() && domain->contains("verifyingContract")
                                  ? &(*domain)["verifyingContract"]
                                  : nullptr;
    std::optional<DexMarket> market;
    if (contract && contract->is_string())
        for (DexMarket each : dexMarkets)
            if (!market && dexMarketContract(each).toStdString() == contract->get<std::string>())
                market = each;
    if (!market)
        throw std::invalid_argument("the verifying contract is no DEX market's");
    const DexJson message = typedData.contains("message") ? typedData["message"] : DexJson();
    const DexJson primary = typedData.contains("primaryType") ? typedData["primaryType"] : DexJson();
    if (!message.is_object() || !primary.is_string())
        fail("Invalid DEX signing request.");
    const QString primaryType = QString::fromStdString(primary.get<std::string>());
    const DexJson rebuilt = dexTyped(*market, primaryType, orderMessage(message, primaryType));
    if (dexJsonText(rebuilt) != dexJsonText(typedData))
        fail("Invalid DEX signing request.");
    if (primaryType == QLatin1String("Order")) {
        const DexJson maker = message.contains("maker") ? message["maker"] : DexJson();
        if (!maker.is_string() ||
            QString::fromStdString(maker.get<std::string>()).toLower() != m_maker.toLower())
            fail("Invalid DEX signing request.");
    }
    const QString signature = signDigest(dexTypedDataDigest(rebuilt));
    assertCurrent();
    return signature;
}

QString QovaCorvaneSession::signedTwap(const DexJson& typedData) {
    assertCurrent();
    if (!softwareSignerOnTop())
        fail("Reopen TWAP with a software wallet.");
    const DexJson* domain =
        typedData.is_object() && typedData.contains("domain") ? &typedData["domain"] : nullptr;
    const DexJson* contract = domain && domain->is_object() && domain->contains("verifyingContract")
                                  ? &(*domain)["verifyingContract"]
                                  : nullptr;
    std::optional<DexMarket> market;
    if (contract && contract->is_string())
        for (DexMarket each : dexMarkets)
            if (!market && !dexTwapContract(each).isEmpty() &&
                dexTwapContract(each).toStdString() == contract->get<std::string>())
                market = each;
    if (!market)
        throw std::invalid_argument("the verifying contract is no TWAP market's");
    const DexJson plan = typedData.contains("message") ? typedData["message"] : DexJson();
    if (!plan.is_object())
        fail("Invalid TWAP signing request.");
    const DexJson rebuilt = twapTyped(*market, planMessage(plan));
    const DexJson maker = plan.contains("maker") ? plan["maker"] : DexJson();
    if (dexJsonText(rebuilt) != dexJsonText(typedData) || !maker.is_string() ||
        QString::fromStdString(maker.get<std::string>()).toLower() != m_maker.toLower())
        fail("Invalid TWAP signing request.");
    const QString signature = signDigest(dexTypedDataDigest(rebuilt));
    assertCurrent();
    return signature;
}

void QovaCorvaneSession::checkGasRequest(const QJsonObject& message) const {
    const qint64 now = m_services.unixNow ? m_services.unixNow() : QDateTime::currentSecsSinceEpoch();
    const QJsonValue maker = message.value(QStringLiteral("maker"));
    const QJsonValue deadline = message.value(QStringLiteral("deadline"));
    const double seconds = deadline.toDouble();
    const bool integral = deadline.isDouble() && std::isfinite(seconds) && std::floor(seconds) == seconds &&
                          std::fabs(seconds) <= 9007199254740992.0;
    if (!softwareSignerOnTop() || !maker.isString() || maker.toString().toLower() != m_maker.toLower() ||
        !integral || static_cast<qint64>(seconds) < now || static_cast<qint64>(seconds) > now + 900)
        fail("Invalid TWAP gas signing request.");
}

QString QovaCorvaneSession::signedGas(const QJsonObject& message, const QString& keeper) {
    const QByteArray utf8 = twapGasMessage(message, keeper).toUtf8();
    const QString signature = signDigest(qvcommon::personalMessageHash(qvcommon::ByteView(
        reinterpret_cast<const std::uint8_t*>(utf8.constData()), std::size_t(utf8.size()))));
    assertCurrent();
    return signature;
}

QCoro::Task<QString> QovaCorvaneSession::signDex(DexJson typedData) {
    co_return signedDex(typedData);
}

QCoro::Task<QString> QovaCorvaneSession::signTwap(DexJson typedData) {
    co_return signedTwap(typedData);
}

QCoro::Task<QString> QovaCorvaneSession::signTwapGas(QJsonObject message, QString keeper) {
    // Held for the whole signing: the page may drop the session meanwhile.
    std::shared_ptr<QovaCorvaneSession> self = shared_from_this();
    assertCurrent();
    checkGasRequest(message);
    // A fresh client: no earlier receipt of another client holds the latest block back.
    DexTwapClient twap(DexClient::of(std::make_shared<CorvaneClient>(self, m_services.timing)),
                       DexMarket::usdt);
    QCoro::Task<QString> verified = twap.verify();
    const QString configured = co_await std::move(verified);
    if (keeper.toLower() != configured)
        fail("TWAP keeper changed.");
    co_return signedGas(message, configured);
}

} // namespace qv
