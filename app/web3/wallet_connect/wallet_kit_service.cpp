#include "web3/wallet_connect/wallet_kit_service.h"

#include "core/qova_exception.h"
#include "core/wallet_base.h"
#include "core/wallet_info.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "web3/wallet_connect/eth_utils.h"
#include "web3/wallet_connect/evm_chain_service.h"
#include "web3/wallet_connect/methods_utils.h"
#include "web3/wallet_connect/solana_chain_service.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

#include <prefs/preferences.h>
#include <qvcommon/bytes.h>
#include <qvcommon/encoding.h>
#include <securestore/secure_store.h>
#include <walletconnect/approved_namespaces.h>
#include <walletconnect/auth.h>
#include <walletconnect/errors.h>
#include <walletconnect/pairing.h>
#include <walletconnect/relay_client.h>
#include <walletconnect/sign_client.h>

#include <QCoroTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <coroutine>
#include <exception>

namespace qv {

namespace {

WalletConnectEndpoints& endpointsRecord() {
    static WalletConnectEndpoints record{
        QStringLiteral(QV_WALLETCONNECT_RELAY_URL), QStringLiteral(QV_WALLETCONNECT_PROJECT_ID),
        QStringLiteral(QV_WALLETCONNECT_WEBSITE), QStringLiteral(QV_WALLETCONNECT_ICON_URL)};
    return record;
}

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString errorText(const std::exception_ptr& error) {
    return describeError(error);
}

QString line(const char* prefix, const QString& rest) {
    return QString::fromUtf8(prefix) + rest;
}

// ---- time limits ----

// One wait against a time limit: the awaited work goes on after the limit, detached.
struct Race {
    bool finished = false;
    bool timedOut = false;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
};

QCoro::Task<> runRaced(std::shared_ptr<Race> race, QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        race->error = std::current_exception();
    }
    race->finished = true;
    if (!race->timedOut && race->waiter)
        std::exchange(race->waiter, {}).resume();
}

struct RaceWait {
    Race* race;
    bool await_ready() const noexcept { return race->finished; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const noexcept {}
};

// Fails with `message` when the task has not finished within `ms`.
QCoro::Task<> withTimeLimit(QCoro::Task<> task, int ms, QString message) {
    auto race = std::make_shared<Race>();
    [[maybe_unused]] auto detached = runRaced(race, std::move(task));
    if (!race->finished) {
        QTimer::singleShot(ms, [race] {
            if (race->finished || !race->waiter)
                return;
            race->timedOut = true;
            std::exchange(race->waiter, {}).resume();
        });
        co_await RaceWait{race.get()};
    }
    if (!race->finished)
        throw QovaException(message);
    if (race->error)
        std::rethrow_exception(race->error);
}

// ---- texts and shapes ----

QString noProjectIdMessage() {
    return QStringLiteral("WalletConnect has no project id in this build");
}
QString initTimeoutMessage() {
    return QStringLiteral("walletKit init timed out");
}
QString emitTimeoutMessage() {
    return QStringLiteral("emitEvent timed out");
}
QString userRejectedMessage() {
    return QStringLiteral("User rejected.");
}
QString accountsChanged() {
    return QStringLiteral("accountsChanged");
}
QString initializingLine() {
    return QStringLiteral("Intializing walletKit");
}
QString initializedLine() {
    return QStringLiteral("Initialized");
}
QString noClientMessage() {
    return QStringLiteral("WalletConnect has no client: create() has not run");
}
QString noWalletMessage() {
    return QStringLiteral("WalletConnect needs a current wallet");
}
QString noKeyForChainMessage() {
    return QStringLiteral("The wallet offers no account on its selected chain");
}
QJsonValue addressData(const QString& address) {
    return QJsonArray{address};
}

QJsonObject proposalJson(const qvwc::SessionProposal& p) {
    QJsonObject json;
    json.insert(QStringLiteral("id"), p.id);
    json.insert(QStringLiteral("pairingTopic"), p.pairingTopic);
    json.insert(QStringLiteral("proposer"), QJsonObject{{QStringLiteral("metadata"), p.proposerMetadata}});
    json.insert(QStringLiteral("requiredNamespaces"), p.requiredNamespaces);
    json.insert(QStringLiteral("optionalNamespaces"), p.optionalNamespaces);
    json.insert(QStringLiteral("sessionProperties"), p.sessionProperties);
    if (p.expiryTimestamp)
        json.insert(QStringLiteral("expiryTimestamp"), *p.expiryTimestamp);
    return json;
}

QJsonObject sessionJson(const qvwc::Session& s) {
    QJsonObject json;
    json.insert(QStringLiteral("topic"), s.topic);
    json.insert(QStringLiteral("pairingTopic"), s.pairingTopic);
    json.insert(QStringLiteral("peer"), QJsonObject{{QStringLiteral("metadata"), s.peerMetadata}});
    json.insert(QStringLiteral("namespaces"), s.namespaces);
    json.insert(QStringLiteral("expiry"), s.expiry);
    json.insert(QStringLiteral("acknowledged"), s.acknowledged);
    return json;
}

// The session in the wire form that MethodsUtils::isSessionOwnedByWallet reads.
QJsonObject ownershipForm(const qvwc::Session& s) {
    return QJsonObject{{QStringLiteral("namespaces"), s.namespaces}};
}

QStringList stringsOf(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        if (item.isString())
            out.append(item.toString());
    return out;
}

WCDappMetadata dappOf(const QJsonObject& metadata) {
    return WCDappMetadata{metadata.value(QStringLiteral("name")).toString(),
                          metadata.value(QStringLiteral("url")).toString(),
                          stringsOf(metadata.value(QStringLiteral("icons")))};
}

std::optional<QString> firstIcon(const QJsonObject& metadata) {
    const QStringList icons = stringsOf(metadata.value(QStringLiteral("icons")));
    return icons.isEmpty() ? std::nullopt : std::optional<QString>(icons.first());
}

WCNamespaces sheetNamespaces(const QJsonObject& namespaces) {
    WCNamespaces out;
    for (auto it = namespaces.begin(); it != namespaces.end(); ++it) {
        const QJsonObject ns = it.value().toObject();
        out.insert(it.key(), WCNamespace{stringsOf(ns.value(QStringLiteral("chains"))),
                                         stringsOf(ns.value(QStringLiteral("accounts"))),
                                         stringsOf(ns.value(QStringLiteral("methods"))),
                                         stringsOf(ns.value(QStringLiteral("events")))});
    }
    return out;
}

// Each namespace again with its "chains" the chains of its accounts, in the accounts' order.
QJsonObject withChainsOfAccounts(const QJsonObject& namespaces) {
    QJsonObject out;
    for (auto it = namespaces.begin(); it != namespaces.end(); ++it) {
        const QJsonObject ns = it.value().toObject();
        const QStringList accounts = stringsOf(ns.value(QStringLiteral("accounts")));
        QStringList chains;
        for (const QString& account : accounts) {
            const QString chain = account.section(u':', 0, 1);
            if (!chains.contains(chain))
                chains.append(chain);
        }
        out.insert(it.key(), QJsonObject{{QStringLiteral("chains"), QJsonArray::fromStringList(chains)},
                                         {QStringLiteral("accounts"), QJsonArray::fromStringList(accounts)},
                                         {QStringLiteral("methods"), ns.value(QStringLiteral("methods"))},
                                         {QStringLiteral("events"), ns.value(QStringLiteral("events"))}});
    }
    return out;
}

// The events of a session on one chain: those of the namespaces keyed by the chain or holding an account
// on it.
QStringList sessionEventsForChain(const QJsonObject& namespaces, const QString& chain) {
    QStringList events;
    for (auto it = namespaces.begin(); it != namespaces.end(); ++it) {
        const QJsonObject ns = it.value().toObject();
        bool onChain = it.key() == chain;
        for (const QString& account : stringsOf(ns.value(QStringLiteral("accounts"))))
            onChain = onChain || account.section(u':', 0, 1) == chain;
        if (onChain)
            events.append(stringsOf(ns.value(QStringLiteral("events"))));
    }
    return events;
}

QString redirectSuccessMessage() {
    return QString();
}

} // namespace

QString proposalErrorMessage(int code, QString message) {
    if (code != qvwc::kUnsupportedChains)
        return message;
    for (const QString& word : {QObject::tr("Requested") + u':', QObject::tr("Supported") + u':'}) {
        const qsizetype at = message.indexOf(word);
        if (at >= 0)
            message.insert(at, QStringLiteral("\n\n"));
    }
    return message;
}

namespace {

wc_sheet::Sheet connectionSheet(const QJsonObject& approvable, const QJsonObject& proposer) {
    return wc_sheet::ConnectionRequest{sheetNamespaces(approvable), dappOf(proposer), std::nullopt};
}

wc_sheet::Sheet messageSheet(const QString& message) {
    return wc_sheet::Message{message, true};
}

struct AuthPlan {
    QJsonObject payload; // narrowed
    QStringList issuers;
    QStringList messages;
    wc_sheet::SigningRequest sheet;
};

QString authIssuer(const QString& chain, const QString& address) {
    return QStringLiteral("did:pkh:") + chain + u':' + address;
}

qvcommon::SecureBytes privateKeyBytes(const QString& hex) {
    if (hex.isEmpty())
        throw QovaException(QStringLiteral("The wallet holds no private key to sign in with"));
    qvcommon::Bytes raw = qvcommon::fromHex(hex.toStdString());
    qvcommon::SecureBytes key(raw.begin(), raw.end());
    qvcommon::secureWipe(raw.data(), raw.size());
    return key;
}

} // namespace

const WalletConnectEndpoints& WalletConnectEndpoints::current() {
    return endpointsRecord();
}

void WalletConnectEndpoints::replace(WalletConnectEndpoints endpoints) {
    endpointsRecord() = std::move(endpoints);
}

QJsonObject walletConnectAppMetadata(const WalletConnectEndpoints& endpoints) {
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("Corvane Wallet")},
                       {QStringLiteral("description"), QStringLiteral("Corvane Wallet")},
                       {QStringLiteral("url"), endpoints.webSite},
                       {QStringLiteral("icons"), QJsonArray{endpoints.iconUrl}},
                       {QStringLiteral("redirect"),
                        QJsonObject{{QStringLiteral("native"), QStringLiteral("qovawallet://")}}}};
}

QString pairingTopicsKeyFor(const QString& address) {
    return QStringLiteral("wallet_connect_pairing_topics_list_") + address;
}

// One client: the relay connection, the pairing step and the Sign protocol over them (destroyed in the
// reverse order).
struct WalletKitServiceBase::Client {
    std::unique_ptr<qvwc::RelayClient> relay;
    std::unique_ptr<qvwc::PairingClient> pairing;
    std::unique_ptr<qvwc::SignClient> sign;
    // The relay refuses a client without a project id; without one no connection is tried at all.
    bool hasProjectId = false;
};

namespace {

// The relay identity kept in the secure store, the relay started, the kept stores read back.
QCoro::Task<> startClient(std::shared_ptr<WalletKitServiceBase::Client> client,
                          qvsecure::SecureStore* secure);

} // namespace

WalletKitServiceBase::WalletKitServiceBase(std::shared_ptr<BottomSheetService> bottomSheetService,
                                           std::shared_ptr<WalletConnectKeyService> keyService,
                                           std::shared_ptr<AppStore> appStore,
                                           std::shared_ptr<qvprefs::Preferences> preferences,
                                           qvsecure::SecureStore& secureStore, LogSink log)
    : m_bottomSheetService(std::move(bottomSheetService)), m_keyService(std::move(keyService)),
      m_appStore(std::move(appStore)), m_preferences(std::move(preferences)), m_secureStore(secureStore),
      m_log(std::move(log)) {}

WalletKitServiceBase::~WalletKitServiceBase() {
    *m_alive = false;
    unsubscribe();
}

qvwc::SignClient* WalletKitServiceBase::client() const {
    return m_client ? m_client->sign.get() : nullptr;
}

void WalletKitServiceBase::log(const QString& text) const {
    if (m_log)
        m_log(text);
    else
        printV(text);
}

void WalletKitServiceBase::resetConnectionState() {
    reactive::runInAction(reactive::Name("WalletKitService.resetConnectionsState"), [this] {
        sessions.set({});
        auth.set({});
        pairings.set({});
        isInitialized.set(false);
        isLoadingConnections.set(true);
    });
}

QCoro::Task<> WalletKitServiceBase::onDispose() {
    resetConnectionState();
    unsubscribe();
    if (const std::shared_ptr<Client> client = m_client) {
        try {
            // stop() drops the connection at once; nothing here waits, so the 3 s limit always holds.
            client->relay->stop();
        } catch (const std::exception& error) {
            log(line("walletKit relay disconnect: ", QString::fromUtf8(error.what())));
        }
    }
    co_return;
}

void WalletKitServiceBase::create() {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        throw QovaException(QStringLiteral("WalletConnect needs a current wallet"));
    const WalletConnectEndpoints& endpoints = WalletConnectEndpoints::current();
    qvwc::RelayClientSettings settings;
    settings.relayUrl = QUrl(endpoints.relayUrl);
    settings.projectId = endpoints.projectId;
    auto client = std::make_shared<Client>();
    client->hasProjectId = !endpoints.projectId.isEmpty();
    // A fresh identity until init reads the kept one; the relay is not started before.
    client->relay = std::make_unique<qvwc::RelayClient>(qvwc::generateRelayIdentity(), settings);
    client->pairing = std::make_unique<qvwc::PairingClient>(*client->relay);
    client->sign = std::make_unique<qvwc::SignClient>(*client->relay, *client->pairing, m_secureStore,
                                                      *m_preferences, walletConnectAppMetadata(endpoints));
    unsubscribe();
    m_client = client;
    subscribe();
    for (const ChainKeyModel& key : m_keyService->getKeys(*wallet))
        for (const QString& chain : key.chains)
            client->sign->registerAccount(chain, key.publicKey);
}

void WalletKitServiceBase::subscribe() {
    Client* client = m_client.get();
    qvwc::SignClient* sign = client->sign.get();
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    auto& subs = m_subscriptions;
    subs.push_back(
        QObject::connect(sign, &qvwc::SignClient::logged, sign,
                         [this](qvwc::LogLevel, const QString& text) { log(line("[WalletKit] ", text)); }));
    subs.push_back(QObject::connect(client->relay.get(), &qvwc::RelayClient::connectionFailed, sign, [this] {
        onRelayClientError(QStringLiteral("the relay connection failed"));
    }));
    subs.push_back(QObject::connect(client->pairing.get(), &qvwc::PairingClient::sessionProposed, sign,
                                    [this](const qvwc::SessionProposal& proposal) {
                                        [[maybe_unused]] auto handled = onSessionProposal(proposal);
                                    }));
    subs.push_back(
        QObject::connect(sign, &qvwc::SignClient::sessionSettled, sign, [this](const QString& topic) {
            [[maybe_unused]] auto handled = onSessionConnect(topic);
        }));
    if (wallet && isEVMCompatibleChain(wallet->type()))
        subs.push_back(QObject::connect(sign, &qvwc::SignClient::authenticateRequested, sign,
                                        [this](const qvwc::AuthenticateRequest& request) {
                                            [[maybe_unused]] auto handled = onSessionAuthRequest(request);
                                        }));
    subs.push_back(QObject::connect(sign, &qvwc::SignClient::pairingDeleted, sign,
                                    [this](const QString&) { onPairingDelete(); }));
    // The dapp ended a session (wc_sessionDelete), or it expired: the client has already forgotten it.
    subs.push_back(QObject::connect(sign, &qvwc::SignClient::sessionDeleted, sign,
                                    [this](const QString& topic, int, const QString&) {
                                        [[maybe_unused]] auto handled = onSessionDeleted(topic);
                                    }));
}

void WalletKitServiceBase::unsubscribe() {
    for (const QMetaObject::Connection& connection : m_subscriptions)
        QObject::disconnect(connection);
    m_subscriptions.clear();
}

namespace {

QCoro::Task<> startClient(std::shared_ptr<WalletKitServiceBase::Client> client,
                          qvsecure::SecureStore* secure) {
    if (!client->hasProjectId)
        throw QovaException(noProjectIdMessage());
    QCoro::Task<qvwc::RelayIdentity> loading = qvwc::loadOrCreateRelayIdentity(*secure);
    const qvwc::RelayIdentity identity = co_await std::move(loading);
    client->relay->setIdentity(identity);
    client->relay->start();
    QCoro::Task<> restoring = client->sign->restore();
    co_await std::move(restoring);
}

} // namespace

QCoro::Task<> WalletKitServiceBase::init() {
    const std::weak_ptr<bool> alive = m_alive;
    log(initializingLine());
    const std::shared_ptr<Client> client = m_client;
    if (!client)
        throw QovaException(noClientMessage());
    if (!isInitialized.get()) {
        std::exception_ptr failure;
        try {
            QCoro::Task<> starting =
                withTimeLimit(startClient(client, &m_secureStore), 8000, initTimeoutMessage());
            co_await std::move(starting);
        } catch (...) {
            failure = std::current_exception();
        }
        if (alive.expired())
            co_return;
        if (failure) {
            log(line("init Error: ", errorText(failure)));
            isInitialized.set(false);
        } else {
            log(initializedLine());
            isInitialized.set(true);
        }
    }
    if (m_client != client)
        co_return; // a later create() made another client meanwhile
    refreshPairings();
    reloadSessionsForCurrentWallet();
    reactive::runInAction([&] {
        auth.set(client->sign->pendingAuthenticateRequests());
        isLoadingConnections.set(false);
    });
    buildChainServices();
    [[maybe_unused]] auto announcing = emitEventDetached();
}

QCoro::Task<> WalletKitServiceBase::emitEventDetached() {
    const std::weak_ptr<bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        QCoro::Task<> announcing = emitEvent(0);
        co_await std::move(announcing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !alive.expired())
        log(line("emitEvent failed: ", errorText(failure)));
}

namespace {

QCoro::Task<> emitOne(QPointer<qvwc::SignClient> sign, QString topic, QString chain, QString address) {
    if (!sign)
        co_return;
    QCoro::Task<bool> emitting = sign->emitEvent(topic, chain, accountsChanged(), addressData(address));
    co_await std::move(emitting);
}

} // namespace

QCoro::Task<> WalletKitServiceBase::emitEvent(int retries) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Client> weakClient = m_client;
    {
        const std::shared_ptr<Client> client = weakClient.lock();
        if (!client)
            co_return;
        if (!client->relay->isOnline() && retries < 3) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(500));
            if (alive.expired())
                co_return;
            QCoro::Task<> again = emitEvent(retries + 1);
            co_await std::move(again);
            co_return;
        }
    }
    std::shared_ptr<Client> client = weakClient.lock();
    if (!client)
        co_return;
    const QList<qvwc::Session> all = client->sign->sessions();
    const QPointer<qvwc::SignClient> sign = client->sign.get();
    client.reset();
    for (const qvwc::Session& session : all) {
        const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
        if (!wallet)
            co_return;
        const QList<ChainKeyModel> keys = m_keyService->getKeysForChain(*wallet);
        for (const ChainKeyModel& key : keys) {
            if (!MethodsUtils::isSessionOwnedByWallet(ownershipForm(session), key.publicKey))
                continue;
            for (const QString& chain : key.chains) {
                bool expired = false;
                try {
                    if (sessionEventsForChain(session.namespaces, chain).contains(accountsChanged())) {
                        QCoro::Task<> emitting = withTimeLimit(
                            emitOne(sign, session.topic, chain, key.publicKey), 3000, emitTimeoutMessage());
                        co_await std::move(emitting);
                    }
                } catch (const qvwc::WalletConnectError& error) {
                    // The client no longer holds the session: it expired.
                    expired = error.kind() == qvwc::ErrorKind::UnknownTopic;
                } catch (const std::exception&) {
                }
                if (alive.expired() || !sign)
                    co_return;
                if (!expired)
                    continue;
                try {
                    QCoro::Task<> deleting = deletePairing(session.pairingTopic);
                    co_await std::move(deleting);
                } catch (const std::exception&) {
                }
                if (alive.expired())
                    co_return;
                QList<qvwc::Session> kept = sessions.get();
                kept.removeIf([&](const qvwc::Session& s) { return s.topic == session.topic; });
                sessions.set(kept);
                refreshPairings();
            }
        }
    }
}

// ---- pairing ----

namespace {

QString pairingLogLine(const QString& uri) {
    // Only the topic: the link carries the pairing's key.
    const QString topic = uri.section(u':', 1).section(u'@', 0, 0);
    return QStringLiteral("pairWithUri - Pairing with URI: ") + topic.left(64);
}

QString pairingFailureText(const std::exception_ptr& error) {
    return describeError(error);
}

} // namespace

QCoro::Task<> WalletKitServiceBase::pairWithUri(QString uri) {
    const std::weak_ptr<bool> alive = m_alive;
    log(pairingLogLine(uri));
    std::exception_ptr failure;
    QString topic;
    try {
        qvwc::SignClient* sign = client();
        if (!sign)
            throw QovaException(noClientMessage());
        if (!m_client->hasProjectId)
            throw QovaException(noProjectIdMessage());
        QCoro::Task<qvwc::PairingUri> pairing = sign->pair(uri);
        const qvwc::PairingUri paired = co_await std::move(pairing);
        topic = paired.topic;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    if (failure) {
        [[maybe_unused]] auto shown =
            m_bottomSheetService->queueBottomSheet(messageSheet(pairingFailureText(failure)), 0, true);
        co_return;
    }
    // The client raises no event of its own for a new pairing.
    onPairingCreate(topic);
}

void WalletKitServiceBase::onPairingCreate(const QString& topic) {
    log(QStringLiteral("_onPairingCreate ") + topic);
    if (topic.isEmpty())
        return;
    savePairingTopicToLocalStorage(topic);
    refreshPairings();
}

void WalletKitServiceBase::onPairingDelete() {
    refreshPairings();
}

void WalletKitServiceBase::onRelayClientError(const QString& error) {
    log(QStringLiteral("_onRelayClientError ") + error);
}

// ---- proposals ----

QCoro::Task<> WalletKitServiceBase::onSessionProposal(qvwc::SessionProposal proposal) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Client> weakClient = m_client;
    log(line("_onSessionProposal ", compact(proposalJson(proposal))));
    auto answered = std::make_shared<bool>(false);
    std::exception_ptr failure;
    try {
        QCoro::Task<> answering = answerProposal(proposal, answered);
        co_await std::move(answering);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || alive.expired())
        co_return;
    // Whatever went wrong, the dapp is not left waiting until its proposal expires.
    log(line("_onSessionProposal failed: ", errorText(failure)));
    const std::shared_ptr<Client> client = weakClient.lock();
    if (*answered || !client)
        co_return;
    try {
        QCoro::Task<> rejecting = client->sign->reject(proposal);
        co_await std::move(rejecting);
    } catch (const std::exception& error) {
        if (!alive.expired())
            log(line("_onSessionProposal reject failed: ", QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> WalletKitServiceBase::answerProposal(qvwc::SessionProposal proposal,
                                                   std::shared_ptr<bool> answered) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Client> weakClient = m_client;
    QJsonObject approvable;
    std::optional<int> refusedCode;
    QString refusedMessage;
    {
        const std::shared_ptr<Client> client = weakClient.lock();
        if (!client)
            co_return;
        try {
            approvable = client->sign->approvableNamespaces(proposal);
        } catch (const qvwc::NamespacesRefused& error) {
            refusedCode = error.code();
            refusedMessage = QString::fromUtf8(error.what());
        }
    }
    if (refusedCode) {
        // Nothing the wallet offers covers what the dapp requires: it is told why, and so is the user.
        const std::shared_ptr<Client> client = weakClient.lock();
        QCoro::Task<> rejecting = client->sign->reject(proposal, *refusedCode, refusedMessage);
        co_await std::move(rejecting);
        *answered = true;
        if (!alive.expired())
            onSessionProposalError(*refusedCode, refusedMessage);
        co_return;
    }
    QCoro::Task<WCSheetAnswer> asking =
        m_bottomSheetService->queueBottomSheet(connectionSheet(approvable, proposal.proposerMetadata));
    const WCSheetAnswer answer = co_await std::move(asking);
    const std::shared_ptr<Client> client = weakClient.lock();
    if (alive.expired() || !client)
        co_return; // the wallet changed meanwhile; the old relay is gone
    if (!answer || *answer == WCBottomSheetResult::reject) {
        QCoro::Task<> rejecting = client->sign->reject(proposal);
        co_await std::move(rejecting);
        *answered = true;
        QCoro::Task<> unpairing = client->sign->deletePairing(proposal.pairingTopic);
        co_await std::move(unpairing);
        MethodsUtils::handleRedirect(QString(), proposal.proposerMetadata, userRejectedMessage());
        co_return;
    }
    std::exception_ptr clientError;
    QString clientErrorText;
    try {
        QCoro::Task<QString> approving = client->sign->approve(proposal, withChainsOfAccounts(approvable));
        co_await std::move(approving);
        *answered = true;
    } catch (const qvwc::WalletConnectError& error) {
        clientError = std::current_exception();
        clientErrorText = QString::fromUtf8(error.what());
    }
    if (!clientError)
        co_return;
    if (!alive.expired())
        MethodsUtils::handleRedirect(QString(), proposal.proposerMetadata, clientErrorText);
    // Passed on, so that a dapp whose approval never went out hears the rejection.
    std::rethrow_exception(clientError);
}

void WalletKitServiceBase::onSessionProposalError(int code, const QString& message) {
    log(QStringLiteral("_onSessionProposalError ") + QString::number(code) + QStringLiteral(" ") + message);
    [[maybe_unused]] auto detached =
        MethodsUtils::goBackModal(proposalErrorMessage(code, message), false, QObject::tr("Error"));
}

QCoro::Task<> WalletKitServiceBase::onSessionConnect(QString topic) {
    const std::weak_ptr<bool> alive = m_alive;
    qvwc::SignClient* sign = client();
    if (!sign)
        co_return;
    const std::optional<qvwc::Session> session = sign->session(topic);
    if (!session)
        co_return;
    log(line("_onSessionConnect ", compact(sessionJson(*session))));
    savePairingTopicToLocalStorage(session->pairingTopic);
    QList<qvwc::Session> list = sessions.get();
    list.append(*session);
    sessions.set(list);
    refreshPairings();
    MethodsUtils::handleRedirect(topic, session->peerMetadata, redirectSuccessMessage(), true);
    co_return;
}

// ---- one-click sign-in ----

namespace {

// The narrowed payload, the text to sign per chain and the sheet that shows them all.
AuthPlan authPlan(const qvwc::AuthenticateRequest& request, const ChainKeyModel& key, WalletType type,
                  const QString& walletName) {
    AuthPlan plan;
    plan.payload =
        qvwc::narrowAuthPayload(request.authPayload, key.chains, getChainSupportedMethodsOnWalletType(type));
    for (const QString& chain : stringsOf(plan.payload.value(QStringLiteral("chains")))) {
        const QString iss = authIssuer(chain, key.publicKey);
        plan.issuers.append(iss);
        plan.messages.append(qvwc::formatAuthMessage(plan.payload, iss));
    }
    wc_sheet::SigningRequest& sheet = plan.sheet;
    sheet.title = S::current().wc_signing_request_title();
    sheet.swipeText = S::current().wc_swipe_to_sign();
    sheet.dappName = request.requesterMetadata.value(QStringLiteral("name")).toString();
    sheet.dappIcon = firstIcon(request.requesterMetadata);
    sheet.method = request.requesterMetadata.value(QStringLiteral("url")).toString();
    sheet.message = plan.messages.join(QStringLiteral("\n\n"));
    sheet.walletName = walletName;
    sheet.address = key.publicKey;
    sheet.requestCount = int(plan.messages.size());
    return plan;
}

// The CACAOs of the first message (one) or of every message (all), signed with the key.
QJsonArray signedCacaos(const AuthPlan& plan, const QString& privateKeyHex, bool all) {
    const qvcommon::SecureBytes key = privateKeyBytes(privateKeyHex);
    QJsonArray cacaos;
    for (qsizetype i = 0; i < plan.messages.size() && (all || i == 0); ++i) {
        const QString signature = EthUtils::signPersonalMessage(plan.messages[i].toUtf8(), key);
        cacaos.append(qvwc::buildCacao(plan.payload, plan.issuers[i], signature));
    }
    return cacaos;
}

QString walletNameOf(const std::shared_ptr<WalletBase>& wallet) {
    return wallet && wallet->walletInfo() ? wallet->walletInfo()->name : QString();
}

} // namespace

QCoro::Task<> WalletKitServiceBase::onSessionAuthRequest(qvwc::AuthenticateRequest request) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Client> weakClient = m_client;
    log(line("_onSessionAuthRequest ", compact(request.authPayload)));
    auto answered = std::make_shared<bool>(false);
    std::exception_ptr failure;
    try {
        QCoro::Task<> answering = answerAuthRequest(request, answered);
        co_await std::move(answering);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || alive.expired())
        co_return;
    // Whatever went wrong, the dapp hears the rejection rather than waiting until its request expires.
    log(line("_onSessionAuthRequest failed: ", errorText(failure)));
    const std::shared_ptr<Client> client = weakClient.lock();
    if (*answered || !client)
        co_return;
    try {
        QCoro::Task<> rejecting = client->sign->rejectAuthenticate(request);
        co_await std::move(rejecting);
    } catch (const std::exception& error) {
        if (!alive.expired())
            log(line("_onSessionAuthRequest reject failed: ", QString::fromUtf8(error.what())));
    }
}

QCoro::Task<> WalletKitServiceBase::answerAuthRequest(qvwc::AuthenticateRequest request,
                                                      std::shared_ptr<bool> answered) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Client> weakClient = m_client;
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        throw QovaException(noWalletMessage());
    const QList<ChainKeyModel> keys = m_keyService->getKeysForChain(*wallet);
    if (keys.isEmpty())
        throw QovaException(noKeyForChainMessage());
    const AuthPlan plan = authPlan(request, keys.first(), wallet->type(), walletNameOf(wallet));
    QCoro::Task<WCSheetAnswer> asking = m_bottomSheetService->queueBottomSheet(plan.sheet);
    const WCSheetAnswer answer = co_await std::move(asking);
    std::shared_ptr<Client> client = weakClient.lock();
    if (alive.expired() || !client)
        co_return;
    if (!answer || *answer == WCBottomSheetResult::reject) {
        QCoro::Task<> rejecting = client->sign->rejectAuthenticate(request);
        co_await std::move(rejecting);
        *answered = true;
        MethodsUtils::handleRedirect(request.pairingTopic, request.requesterMetadata, userRejectedMessage());
        co_return;
    }
    const std::shared_ptr<WalletBase> signer = m_appStore->wallet.get();
    const QList<ChainKeyModel> signingKeys =
        signer ? m_keyService->getKeysForChain(*signer) : QList<ChainKeyModel>();
    if (signingKeys.isEmpty())
        throw QovaException(noKeyForChainMessage());
    const QJsonArray cacaos =
        signedCacaos(plan, signingKeys.first().privateKey, *answer == WCBottomSheetResult::all);
    std::exception_ptr clientError;
    QString clientErrorText;
    std::optional<QString> sessionTopic;
    try {
        QCoro::Task<std::optional<QString>> approving = client->sign->approveAuthenticate(request, cacaos);
        sessionTopic = co_await std::move(approving);
        *answered = true;
    } catch (const qvwc::WalletConnectError& error) {
        clientError = std::current_exception();
        clientErrorText = QString::fromUtf8(error.what());
    }
    if (alive.expired())
        co_return;
    if (clientError) {
        MethodsUtils::handleRedirect(request.pairingTopic, request.requesterMetadata, clientErrorText);
        std::rethrow_exception(clientError);
    }
    log(line("_onSessionAuthRequest - approveSessionAuthenticate ", sessionTopic.value_or(QString())));
    QJsonObject peer;
    if (sessionTopic)
        if (const std::optional<qvwc::Session> session = client->sign->session(*sessionTopic))
            peer = session->peerMetadata;
    // A sign-in that grants methods made a session: it is listed like one that was proposed.
    if (sessionTopic)
        reloadSessionsForCurrentWallet();
    MethodsUtils::handleRedirect(request.pairingTopic, peer, redirectSuccessMessage(), true);
}

// ---- sessions and pairings ----

QCoro::Task<> WalletKitServiceBase::onSessionDeleted(QString topic) {
    QCoro::Task<> ending = disconnectSession(topic);
    co_await std::move(ending);
}

QCoro::Task<> WalletKitServiceBase::disconnectSession(QString topic) {
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<Client> weakClient = m_client;
    std::optional<QString> pairingTopic;
    for (const qvwc::Session& s : sessions.get())
        if (s.topic == topic) {
            pairingTopic = s.pairingTopic;
            break;
        }
    qvwc::SignClient* sign = client();
    if (!pairingTopic && sign)
        if (const std::optional<qvwc::Session> kept = sign->session(topic))
            pairingTopic = kept->pairingTopic;
    std::exception_ptr failure;
    try {
        if (!sign)
            throw QovaException(noClientMessage());
        QCoro::Task<> disconnecting = sign->disconnect(topic);
        co_await std::move(disconnecting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired())
        co_return;
    if (failure)
        log(line("disconnectSession: ", errorText(failure)));
    reloadSessionsForCurrentWallet();
    const std::shared_ptr<Client> client = weakClient.lock();
    if (pairingTopic && client) {
        bool inUse = false;
        for (const qvwc::Session& s : client->sign->sessions())
            inUse = inUse || s.pairingTopic == *pairingTopic;
        if (!inUse) {
            removePairingTopicFromLocalStorage(*pairingTopic);
            try {
                QCoro::Task<> unpairing = client->sign->deletePairing(*pairingTopic);
                co_await std::move(unpairing);
            } catch (const std::exception&) {
            }
            if (alive.expired())
                co_return;
        }
    }
    refreshPairings();
}

QCoro::Task<> WalletKitServiceBase::deletePairing(QString topic) {
    const std::weak_ptr<bool> alive = m_alive;
    const QPointer<qvwc::SignClient> sign = client();
    QList<qvwc::Session> noted;
    for (const qvwc::Session& s : sessions.get())
        if (s.pairingTopic == topic)
            noted.append(s);
    if (!sign)
        throw QovaException(noClientMessage());
    QCoro::Task<> unpairing = sign->deletePairing(topic);
    co_await std::move(unpairing);
    for (const qvwc::Session& s : noted) {
        if (!sign || alive.expired())
            co_return;
        try {
            QCoro::Task<> disconnecting = sign->disconnect(s.topic);
            co_await std::move(disconnecting);
        } catch (const std::exception&) {
        }
    }
    if (alive.expired())
        co_return;
    removePairingTopicFromLocalStorage(topic);
    reloadSessionsForCurrentWallet();
    refreshPairings();
}

QList<qvwc::Session> WalletKitServiceBase::getSessionsForPairingInfo(const WCPairingInfo& pairing) const {
    QList<qvwc::Session> out;
    for (const qvwc::Session& s : sessions.get())
        if (s.pairingTopic == pairing.topic)
            out.append(s);
    return out;
}

void WalletKitServiceBase::refreshPairings() {
    log(QStringLiteral("_refreshPairings - Refreshing pairings"));
    QList<WCPairingInfo> list;
    const QString key = getKeyForStoringTopicsForWallet();
    qvwc::SignClient* sign = client();
    if (!key.isEmpty() && sign) {
        const QStringList topics = getPairingTopicsForWallet(key);
        for (const qvwc::PairingRecord& record : sign->pairingRecords())
            if (topics.contains(record.topic))
                list.append(WCPairingInfo{record.topic, record.expiry, record.peerMetadata});
    }
    reactive::runInAction(reactive::Name("WalletKitService._refreshPairings"), [&] { pairings.set(list); });
}

void WalletKitServiceBase::reloadSessionsForCurrentWallet() {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        throw QovaException(noWalletMessage());
    QList<qvwc::Session> list;
    const QList<ChainKeyModel> keys = m_keyService->getKeysForChain(*wallet);
    qvwc::SignClient* sign = client();
    if (!keys.isEmpty() && sign)
        for (const qvwc::Session& s : sign->sessions())
            if (MethodsUtils::isSessionOwnedByWallet(ownershipForm(s), keys.first().publicKey))
                list.append(s);
    reactive::runInAction([&] { sessions.set(list); });
}

QString WalletKitServiceBase::getKeyForStoringTopicsForWallet() const {
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    if (!wallet)
        return QString();
    const QList<ChainKeyModel> keys = m_keyService->getKeys(*wallet);
    if (keys.isEmpty() || keys.first().publicKey.isEmpty())
        return QString();
    return pairingTopicsKeyFor(keys.first().publicKey);
}

QStringList WalletKitServiceBase::getPairingTopicsForWallet(const QString& key) const {
    const std::optional<QString> stored = m_preferences->getString(key);
    if (!stored)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        throw QovaException(QStringLiteral("The stored pairing topics under ") + key +
                            QStringLiteral(" are not a JSON array of texts"));
    QStringList topics;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            throw QovaException(QStringLiteral("The stored pairing topics under ") + key +
                                QStringLiteral(" are not a JSON array of texts"));
        topics.append(value.toString());
    }
    return topics;
}

void WalletKitServiceBase::savePairingTopicToLocalStorage(const QString& topic) {
    const QString key = getKeyForStoringTopicsForWallet();
    if (key.isEmpty())
        return;
    QStringList topics = getPairingTopicsForWallet(key);
    const bool saved = topics.contains(topic);
    log(QStringLiteral("Is Pairing Topic Saved: ") +
        (saved ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(", Key: ") + key +
        QStringLiteral(", Topic: ") + topic);
    if (saved)
        return;
    topics.append(topic);
    m_preferences->setString(key, compact(QJsonArray::fromStringList(topics)));
}

void WalletKitServiceBase::removePairingTopicFromLocalStorage(const QString& topic) {
    const QString key = getKeyForStoringTopicsForWallet();
    if (key.isEmpty())
        return;
    QStringList topics = getPairingTopicsForWallet(key);
    if (topics.removeAll(topic) == 0)
        return;
    m_preferences->setString(key, compact(QJsonArray::fromStringList(topics)));
}

QString WalletKitServiceBase::toString() const {
    QJsonArray pairingList;
    for (const WCPairingInfo& p : pairings.get())
        pairingList.append(QJsonObject{{QStringLiteral("topic"), p.topic},
                                       {QStringLiteral("expiry"), p.expiry},
                                       {QStringLiteral("peerMetadata"), p.peerMetadata}});
    QJsonArray sessionList;
    for (const qvwc::Session& s : sessions.get())
        sessionList.append(sessionJson(s));
    QJsonArray authList;
    for (const qvwc::AuthenticateRequest& a : auth.get())
        authList.append(QJsonObject{{QStringLiteral("id"), a.id},
                                    {QStringLiteral("pairingTopic"), a.pairingTopic},
                                    {QStringLiteral("authPayload"), a.authPayload}});
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("isInitialized: ") + flag(isInitialized.get()) + u'\n' +
           QStringLiteral("isLoadingConnections: ") + flag(isLoadingConnections.get()) + u'\n' +
           QStringLiteral("pairings: ") + compact(pairingList) + u'\n' + QStringLiteral("sessions: ") +
           compact(sessionList) + u'\n' + QStringLiteral("auth: ") + compact(authList);
}

void WalletKitServiceBase::buildChainServices() {
    // Each registers its handlers (and the EVM ones their events) with the client, which holds them.
    const QPointer<qvwc::SignClient> sign = client();
    for (EVMChainId chain : {EVMChainId::ethereum, EVMChainId::polygon, EVMChainId::base,
                             EVMChainId::arbitrum, EVMChainId::bsc, EVMChainId::robinhood})
        EvmChainServiceImpl::create(m_appStore, m_bottomSheetService, chain, sign, m_keyService);
    for (SolanaChainId chain : {SolanaChainId::mainnet, SolanaChainId::mainnetLegacy, SolanaChainId::devnet,
                                SolanaChainId::testnet})
        SolanaChainService::create(m_appStore, m_bottomSheetService, chain, sign, m_keyService);
}

} // namespace qv
