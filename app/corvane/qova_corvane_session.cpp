#include "corvane/qova_corvane_session.h"

#include "corvane/corvane_client.h"
#include "corvane/corvane_config.h"
#include "corvane/corvane_exception.h"
#include "corvane/dex_answer.h"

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

} // namespace qv
