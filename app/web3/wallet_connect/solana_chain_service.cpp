#include "web3/wallet_connect/solana_chain_service.h"

#include "app_core/app_store.h"
#include "core_services/print_v.h"
#include "walletconnect/errors.h"
#include "wallets/solana/chain/solana_keys.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/methods_utils.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

#include <exception>
#include <functional>
#include <utility>
#include <variant>

namespace qv {

namespace {

using Outcome = SolanaOutcome<QJsonObject>;

constexpr SolanaSupportedMethods kMethods[] = {SolanaSupportedMethods::solSignMessage,
                                               SolanaSupportedMethods::solSignTransaction,
                                               SolanaSupportedMethods::solSignAllTransaction};

// The handler's name in the diagnostic log.
QString handlerName(SolanaSupportedMethods method) {
    switch (method) {
    case SolanaSupportedMethods::solSignMessage:
        return QStringLiteral("solanaSignMessage");
    case SolanaSupportedMethods::solSignTransaction:
        return QStringLiteral("solanaSignTransaction");
    case SolanaSupportedMethods::solSignAllTransaction:
        break;
    }
    return QStringLiteral("solanaSignAllTransaction");
}

QString paramsJson(const QJsonValue& params) {
    if (params.isObject())
        return QString::fromUtf8(QJsonDocument(params.toObject()).toJson(QJsonDocument::Compact));
    if (params.isArray())
        return QString::fromUtf8(QJsonDocument(params.toArray()).toJson(QJsonDocument::Compact));
    return params.toVariant().toString();
}

QString requestLogLine(SolanaSupportedMethods method, const QJsonValue& params) {
    const QString separator = method == SolanaSupportedMethods::solSignMessage ? QStringLiteral(" request: ")
                                                                               : QStringLiteral(": ");
    return handlerName(method) + separator + paramsJson(params);
}

QString errorLogLine(SolanaSupportedMethods method, const QString& cause) {
    const QString name = method == SolanaSupportedMethods::solSignAllTransaction
                             ? QStringLiteral("solanaSignAllTransactions")
                             : handlerName(method);
    return name + QStringLiteral(" error ") + cause;
}

QString notPendingLogLine(SolanaSupportedMethods method, const qvwc::SessionRequest& request) {
    return handlerName(method) + QStringLiteral(": request ") + QString::number(request.id) +
           QStringLiteral(" is no longer pending on session ") + request.topic.left(8);
}

// The only transport of this client.
QString transportName() {
    return QStringLiteral("relay");
}

QString differentWalletText() {
    return QCoreApplication::translate("SolanaChainService",
                                       "This request was made for a different wallet. Open the wallet "
                                       "connected to this app and try again.");
}

SolanaRequestError malformed(const QString& cause) {
    SolanaRequestError error;
    error.cause = cause;
    return error;
}

Outcome rejected() {
    SolanaRequestError error;
    error.code = kSolanaUserRejectedCode;
    error.message = QString::fromLatin1(kSolanaUserRejectedMessage);
    error.cause = QStringLiteral("rejected by the user");
    return error;
}

// What the sheet shows, and how the request is signed once approved.
struct Prepared {
    QString text;
    std::function<Outcome()> sign;
};

// Reads the key and the parameters before the sheet: a wallet without a usable key, a message that is not
// base58 UTF-8 or a transaction that does not read is answered without asking the user. The batch is
// decoded only once approved.
std::variant<Prepared, SolanaRequestError> prepare(SolanaSupportedMethods method, const QJsonValue& params,
                                                   const QString& privateKey) {
    if (privateKey.isEmpty())
        return malformed(QStringLiteral("the wallet holds no private key"));
    try {
        (void)solanachain::secretFromPrivateKeyText(privateKey.toStdString());
    } catch (const std::exception&) {
        // The key's text is never quoted.
        return malformed(QStringLiteral("the wallet's private key does not read as an Ed25519 key"));
    }
    switch (method) {
    case SolanaSupportedMethods::solSignMessage: {
        auto read = readSolanaSignMessage(params);
        if (auto* error = std::get_if<SolanaRequestError>(&read))
            return *error;
        const SolanaMessageToSign message = std::get<SolanaMessageToSign>(std::move(read));
        return Prepared{message.text,
                        [privateKey, message] { return signSolanaMessage(privateKey, message); }};
    }
    case SolanaSupportedMethods::solSignTransaction: {
        auto read = readSolanaSignTransaction(params);
        if (auto* error = std::get_if<SolanaRequestError>(&read))
            return *error;
        const SolanaTransactionToSign transaction = std::get<SolanaTransactionToSign>(std::move(read));
        return Prepared{transaction.text,
                        [privateKey, transaction] { return signSolanaTransaction(privateKey, transaction); }};
    }
    case SolanaSupportedMethods::solSignAllTransaction:
        break;
    }
    return Prepared{solanaParamsText(params),
                    [privateKey, params] { return signAllSolanaTransactions(privateKey, params); }};
}

bool isPending(const qvwc::SignClient& client, const qvwc::SessionRequest& request) {
    for (const qvwc::SessionRequest& pending : client.pendingRequests())
        if (pending.id == request.id && pending.topic == request.topic && pending.method == request.method)
            return true;
    return false;
}

std::optional<QJsonObject> sessionWireForm(const std::optional<qvwc::Session>& session) {
    if (!session)
        return std::nullopt;
    QJsonObject wire;
    wire.insert(QStringLiteral("namespaces"), session->namespaces);
    return wire;
}

QString failureText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

QString unauthorizedSendFailure(const QString& cause) {
    return QStringLiteral("rejectUnauthorizedRequest: ") + cause;
}

QString answerFailure(const QString& cause) {
    return QStringLiteral("solana answer not sent: ") + cause;
}

QString unexpectedFailure() {
    return QStringLiteral("an unexpected failure");
}

// 4100 straight through the client, without a redirect; a failure to send is logged and dropped.
QCoro::Task<> sendUnauthorized(QPointer<qvwc::SignClient> client, QString topic, qint64 id) {
    if (!client)
        co_return;
    std::optional<QString> failure;
    try {
        auto sending = client->respondError(topic, id, kSolanaUnauthorizedCode,
                                            QString::fromLatin1(kSolanaUnauthorizedMessage));
        co_await std::move(sending);
    } catch (const std::exception& e) {
        failure = failureText(e);
    } catch (...) {
        failure = unexpectedFailure();
    }
    if (failure)
        printV(unauthorizedSendFailure(*failure));
}

// Sends the answer and, while the session is known, takes the user back to the dapp: with the answer's
// error, or with the client's when the answer could not be sent.
QCoro::Task<> handleResponseForTopic(QPointer<qvwc::SignClient> client, QString topic, qint64 id,
                                     Outcome response) {
    if (!client)
        co_return;
    const std::optional<qvwc::Session> session = client->session(topic);
    const SolanaRequestError* error = std::get_if<SolanaRequestError>(&response);
    bool sent = false;
    std::optional<QString> clientError;
    try {
        if (error) {
            auto sending = client->respondError(topic, id, error->code, error->message);
            co_await std::move(sending);
        } else {
            auto sending = client->respond(topic, id, QJsonValue(std::get<QJsonObject>(response)));
            co_await std::move(sending);
        }
        sent = true;
    } catch (const qvwc::WalletConnectError& e) {
        clientError = failureText(e);
        printV(answerFailure(*clientError));
    } catch (const std::exception& e) {
        printV(answerFailure(failureText(e)));
    } catch (...) {
        printV(answerFailure(unexpectedFailure()));
    }
    if (!session)
        co_return;
    if (sent)
        MethodsUtils::handleRedirect(topic, session->peerMetadata,
                                     error ? std::optional<QString>(error->message) : std::nullopt, !error);
    else if (clientError)
        MethodsUtils::handleRedirect(topic, session->peerMetadata, clientError, false);
}

} // namespace

SolanaChainService::SolanaChainService(std::shared_ptr<AppStore> appStore,
                                       std::shared_ptr<BottomSheetService> bottomSheetService,
                                       SolanaChainId chain, QPointer<qvwc::SignClient> client,
                                       std::shared_ptr<WalletConnectKeyService> keyService)
    : m_appStore(std::move(appStore)), m_bottomSheetService(std::move(bottomSheetService)), m_chain(chain),
      m_client(std::move(client)), m_keyService(std::move(keyService)) {}

std::shared_ptr<SolanaChainService>
SolanaChainService::create(std::shared_ptr<AppStore> appStore,
                           std::shared_ptr<BottomSheetService> bottomSheetService, SolanaChainId chain,
                           QPointer<qvwc::SignClient> client,
                           std::shared_ptr<WalletConnectKeyService> keyService) {
    std::shared_ptr<SolanaChainService> service(new SolanaChainService(
        std::move(appStore), std::move(bottomSheetService), chain, client, std::move(keyService)));
    if (!client)
        return service;
    for (const SolanaSupportedMethods method : kMethods) {
        client->registerRequestHandler(
            service->chainId(), methodName(method), [service, method](const qvwc::SessionRequest& request) {
                // Started from the event loop: the client hands requests over while it walks its own
                // pending list, which an answer changes.
                QTimer::singleShot(0, service->m_client.data(), [service, method, request] {
                    [[maybe_unused]] auto serving = serve(service, method, request);
                });
            });
    }
    return service;
}

QString SolanaChainService::chainId() const {
    return SolanaChainIdX::chain(m_chain);
}

std::optional<ChainKeyModel> SolanaChainService::authorizedKey(const QString& topic) const {
    try {
        const std::shared_ptr<WalletBase> wallet = m_appStore ? m_appStore->wallet.get() : nullptr;
        if (!wallet || !m_keyService || !m_client)
            return std::nullopt;
        const QList<ChainKeyModel> keys = m_keyService->getKeysForChain(*wallet);
        if (keys.isEmpty())
            return std::nullopt;
        if (!MethodsUtils::isSessionOwnedByWallet(sessionWireForm(m_client->session(topic)),
                                                  keys.first().publicKey))
            return std::nullopt;
        return keys.first();
    } catch (const std::exception& e) {
        printV(QStringLiteral("solana session check failed: ") + failureText(e));
        return std::nullopt;
    }
}

void SolanaChainService::rejectUnauthorizedRequest(const qvwc::SessionRequest& request) {
    printV(request.method + QStringLiteral(": the session ") + request.topic.left(8) +
           QStringLiteral(" is not the current wallet's"));
    if (m_bottomSheetService) {
        wc_sheet::Message message;
        message.message = differentWalletText();
        [[maybe_unused]] auto shown = m_bottomSheetService->queueBottomSheet(message, 0, true);
    }
    [[maybe_unused]] auto sending = sendUnauthorized(m_client, request.topic, request.id);
}

QCoro::Task<> SolanaChainService::serve(std::shared_ptr<SolanaChainService> self,
                                        SolanaSupportedMethods method, qvwc::SessionRequest request) {
    printV(requestLogLine(method, request.params));
    const QPointer<qvwc::SignClient> client = self->m_client;
    if (!client || !isPending(*client, request)) {
        printV(notPendingLogLine(method, request));
        co_return;
    }
    const std::optional<ChainKeyModel> key = self->authorizedKey(request.topic);
    if (!key) {
        self->rejectUnauthorizedRequest(request);
        co_return;
    }
    auto deciding = self->decide(method, request, *key);
    const std::optional<Outcome> response = co_await std::move(deciding);
    if (!response || !client)
        co_return;
    [[maybe_unused]] auto answering = handleResponseForTopic(client, request.topic, request.id, *response);
}

QCoro::Task<std::optional<SolanaOutcome<QJsonObject>>>
SolanaChainService::decide(SolanaSupportedMethods method, qvwc::SessionRequest request, ChainKeyModel key) {
    // One guard from reading to the answer: whatever fails is malformed parameters.
    Outcome outcome = malformed(unexpectedFailure());
    bool clientGone = false;
    try {
        std::variant<Prepared, SolanaRequestError> prepared = prepare(method, request.params, key.privateKey);
        if (auto* error = std::get_if<SolanaRequestError>(&prepared)) {
            outcome = *error;
        } else {
            const Prepared ready = std::get<Prepared>(std::move(prepared));
            auto asking = MethodsUtils::requestApproval(ready.text, key.publicKey, request.chainId,
                                                        request.method, request.topic, transportName());
            const bool approved = co_await std::move(asking);
            if (!m_client)
                clientGone = true;
            else
                outcome = approved ? ready.sign() : rejected();
        }
    } catch (const std::exception& e) {
        outcome = malformed(failureText(e));
    } catch (...) {
        outcome = malformed(unexpectedFailure());
    }
    if (clientGone)
        co_return std::nullopt;
    if (const auto* error = std::get_if<SolanaRequestError>(&outcome);
        error && error->code != kSolanaUserRejectedCode)
        printV(errorLogLine(method, error->cause));
    co_return outcome;
}

} // namespace qv
