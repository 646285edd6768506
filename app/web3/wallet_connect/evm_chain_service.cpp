#include "web3/wallet_connect/evm_chain_service.h"

#include "app_core/app_store.h"
#include "app_core/fiat_conversion_store.h"
#include "core/transaction_priority.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "core_services/service_registry.h"
#include "proxies/proxy_globals.h"
#include "qvcommon/encoding.h"
#include "settings/fiat_currency.h"
#include "walletconnect/errors.h"
#include "wallets/evm/clients/json_rpc_client.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_wallet.h"
#include "wallets/evm/utils/evm_transaction.h"
#include "web3/wallet_connect/bottom_sheet_service.h"
#include "web3/wallet_connect/eth_utils.h"
#include "web3/wallet_connect/evm_transaction_request.h"
#include "web3/wallet_connect/methods_utils.h"
#include "web3/wallet_connect/wallet_connect_key_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace qv {

namespace {

using evmchain::JsonRpcClient;

const char* const kEvents[] = {"chainChanged", "accountsChanged", "message", "disconnect", "connect"};
const char* const kMethods[] = {"personal_sign",       "eth_sendTransaction", "eth_sign",
                                "eth_signTransaction", "eth_signTypedData",   "eth_signTypedData_v4"};

QString l1(const char* text) {
    return QString::fromLatin1(text);
}

QString text(const char* source) {
    return QCoreApplication::translate("EvmChainServiceImpl", source);
}

QString handlerName(const QString& method) {
    if (method == l1("personal_sign"))
        return l1("personalSign");
    if (method == l1("eth_sign"))
        return l1("ethSign");
    if (method == l1("eth_signTypedData"))
        return l1("ethSignTypedData");
    if (method == l1("eth_signTypedData_v4"))
        return l1("ethSignTypedDataV4");
    if (method == l1("eth_signTransaction"))
        return l1("ethSignTransaction");
    return l1("ethSendTransaction");
}

bool isTransactionMethod(const QString& method) {
    return method == l1("eth_signTransaction") || method == l1("eth_sendTransaction");
}

bool isTypedDataMethod(const QString& method) {
    return method == l1("eth_signTypedData") || method == l1("eth_signTypedData_v4");
}

void logRequest(const qvwc::SessionRequest& request) {
    const QJsonDocument params = request.params.isArray()    ? QJsonDocument(request.params.toArray())
                                 : request.params.isObject() ? QJsonDocument(request.params.toObject())
                                                             : QJsonDocument();
    printV(handlerName(request.method) + l1(" request: ") +
           QString::fromUtf8(params.toJson(QJsonDocument::Compact)));
}

void logNotPending(const qvwc::SessionRequest& request) {
    printV(handlerName(request.method) + l1(": request ") + QString::number(request.id) +
           l1(" is no longer pending on session ") + request.topic.left(8));
}

// The only transport of this client.
QString transportName() {
    return l1("relay");
}

EvmRequestError malformed(const QString& cause) {
    EvmRequestError e;
    e.cause = cause;
    return e;
}

EvmRequestError rejection(const QString& method) {
    const int code = evmRejectionCode(method);
    return EvmRequestError{
        code, code == kEvmUserRejectedCode ? l1(kEvmUserRejectedMessage) : text("User rejected method"),
        l1("rejected on the sheet")};
}

// The numeric chain id of a CAIP-2 identifier: the part after the last ":".
std::optional<int> numericChainId(const QString& caip2) {
    bool ok = false;
    const int id = caip2.mid(caip2.lastIndexOf(u':') + 1).toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}

QString chainName(int chainId) {
    if (EVM* proxy = evm())
        if (const std::optional<ChainInfo> info = proxy->getChainInfoByChainId(chainId))
            return info->name;
    return QString::number(chainId);
}

CryptoCurrency::Ptr nativeCurrency(int chainId) {
    if (EVM* proxy = evm())
        if (const std::optional<ChainInfo> info = proxy->getChainInfoByChainId(chainId))
            return info->nativeCurrency;
    return nullptr;
}

QString differentWalletText() {
    return text("This request was made for a different wallet. Open the wallet connected to this app and "
                "try again.");
}

QString otherChainText(const QString& requested, int requestedId, std::optional<int> selected) {
    QString out =
        text("This request is for %1 (%2), but the wallet is connected to %3. Switch the wallet to "
             "%1 and try again.")
            .arg(chainName(requestedId), requested, selected ? chainName(*selected) : text("no chain"));
    return out;
}

// Starts a task nobody waits for; a failure escaping it is logged.
void detach(QCoro::Task<> task, QString where) {
    [[maybe_unused]] auto detached = [](QCoro::Task<> inner, QString label) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception& e) {
            printV(label + QString::fromUtf8(e.what()));
        }
    }(std::move(task), std::move(where));
}

QCoro::Task<> queueMessage(std::shared_ptr<BottomSheetService> sheets, QString message) {
    wc_sheet::Message sheet;
    sheet.message = std::move(message);
    auto shown = sheets->queueBottomSheet(wc_sheet::Sheet(std::move(sheet)), 0, true);
    co_await std::move(shown);
}

// Sends the answer; then back to the dapp of the session, or, when the answer could not be sent, the
// go-back sheet with the client's error.
QCoro::Task<> answerAndRedirect(QPointer<qvwc::SignClient> client, QString topic, qint64 id,
                                EvmOutcome<QJsonValue> answer) {
    if (!client)
        co_return;
    const std::optional<qvwc::Session> session = client->session(topic);
    const bool success = std::holds_alternative<QJsonValue>(answer);
    std::optional<QString> sendFailure;
    try {
        if (success) {
            auto sent = client->respond(topic, id, std::get<QJsonValue>(answer));
            co_await std::move(sent);
        } else {
            const EvmRequestError& error = std::get<EvmRequestError>(answer);
            auto sent = client->respondError(topic, id, error.code, error.message);
            co_await std::move(sent);
        }
    } catch (const qvwc::WalletConnectError& e) {
        sendFailure = QString::fromUtf8(e.what());
    }
    if (!session)
        co_return;
    if (sendFailure)
        MethodsUtils::handleRedirect(topic, session->peerMetadata, sendFailure, false);
    else
        MethodsUtils::handleRedirect(
            topic, session->peerMetadata,
            success ? std::nullopt : std::optional<QString>(std::get<EvmRequestError>(answer).message),
            success);
}

QCoro::Task<> answerUnauthorized(QPointer<qvwc::SignClient> client, QString topic, qint64 id) {
    if (!client)
        co_return;
    try {
        auto sent = client->respondError(topic, id, kEvmUnauthorizedCode, l1(kEvmUnauthorizedMessage));
        co_await std::move(sent);
    } catch (const std::exception& e) {
        printV(l1("rejectUnauthorizedRequest: ") + QString::fromUtf8(e.what()));
    }
}

// ---- the node ----

QCoro::Task<QJsonValue> rpcCall(std::shared_ptr<JsonRpcClient> rpc, QString method, QJsonArray params) {
    auto call = rpc->call(std::move(method), std::move(params));
    const QJsonValue result = co_await std::move(call);
    co_return result;
}

QCoro::Task<BigInt> rpcQuantity(std::shared_ptr<JsonRpcClient> rpc, QString method, QJsonArray params) {
    auto call = rpcCall(std::move(rpc), std::move(method), std::move(params));
    const QJsonValue result = co_await std::move(call);
    co_return evmchain::parseQuantity(result);
}

QString hexData(const qvcommon::Bytes& data) {
    return l1("0x") + QString::fromStdString(qvcommon::toHex(data));
}

QJsonArray estimateParams(const EvmWalletConnectTransaction& tx, const BigInt& price) {
    QJsonObject call{{l1("from"), tx.from},
                     {l1("to"), tx.to},
                     {l1("value"), evmchain::toQuantity(tx.value.value_or(0))},
                     {l1("gasPrice"), evmchain::toQuantity(price)}};
    if (!tx.data.empty())
        call.insert(l1("data"), hexData(tx.data));
    return QJsonArray{call};
}

EvmGasLimitNode gasLimitNode(std::shared_ptr<JsonRpcClient> rpc) {
    EvmGasLimitNode node;
    node.gasPrice = [rpc] { return rpcQuantity(rpc, l1("eth_gasPrice"), {}); };
    node.estimateGas = [rpc](const EvmWalletConnectTransaction& tx, const BigInt& price) {
        return rpcQuantity(rpc, l1("eth_estimateGas"), estimateParams(tx, price));
    };
    return node;
}

QCoro::Task<std::optional<EvmWalletConnectFeeQuote>> feeQuote(std::shared_ptr<WalletBase> wallet,
                                                              const TransactionPriority* priority) {
    EVM* proxy = evm();
    if (!proxy)
        co_return std::nullopt;
    auto quote = proxy->getWCBufferedFeeQuote(*wallet, *priority);
    const std::optional<EvmWalletConnectFeeQuote> out = co_await std::move(quote);
    co_return out;
}

EvmFeeQuoteSource feeSource(std::shared_ptr<WalletBase> wallet, const TransactionPriority* priority,
                            std::shared_ptr<JsonRpcClient> rpc) {
    EvmFeeQuoteSource source;
    source.quote = [wallet, priority] { return feeQuote(wallet, priority); };
    source.gasPrice = [rpc] { return rpcQuantity(rpc, l1("eth_gasPrice"), {}); };
    return source;
}

// The wallet's own node connection of its selected chain; without one, a connection to the current node
// that the settings hold for the wallet's type and chain.
std::shared_ptr<JsonRpcClient> nodeClientOf(WalletBase& wallet, const SettingsStore& settings) {
    if (auto* evmWallet = dynamic_cast<evmchain::EVMChainWallet*>(&wallet))
        if (evmchain::EVMChainClient* client = evmWallet->client())
            if (std::shared_ptr<JsonRpcClient> rpc = client->sharedWeb3Client())
                return rpc;
    const Node node = settings.getCurrentNode(wallet.type(), wallet.chainId());
    std::shared_ptr<HttpRequestClient> http = ProxyWrapper::instance().getHttpIOClient();
    return std::make_shared<JsonRpcClient>(std::move(http), node.uri());
}

std::optional<EvmFeeFiat> feeFiat(const CryptoCurrency::Ptr& coin, const SettingsStore& settings) {
    if (!coin || !serviceRegistry().isRegistered<FiatConversionStore>())
        return std::nullopt;
    const std::optional<double> price = serviceRegistry().get<FiatConversionStore>()->prices.get(coin);
    const FiatCurrency* fiat = settings.fiatCurrency.get();
    if (!price || !fiat)
        return std::nullopt;
    return EvmFeeFiat{*price, fiat->title()};
}

std::optional<WCConnectionModel> feeModel(const EvmWalletConnectTransaction& tx, const QString& symbol,
                                          const std::optional<EvmFeeFiat>& fiat) {
    const std::optional<EvmFeeRow> row = buildFeeRow(tx, symbol, fiat);
    if (!row)
        return std::nullopt;
    WCConnectionModel model;
    model.title = row->maxFee ? text("Max network fee") : text("Network fee");
    model.elements = QStringList{row->text};
    return model;
}

EvmTransactionLabels summaryLabels() {
    return {text("Value"), text("From"), text("To")};
}

QJsonArray pendingCountParams(const QString& from) {
    return QJsonArray{from, l1("pending")};
}

QJsonArray latestBlockParams() {
    return QJsonArray{l1("latest"), false};
}

QJsonArray rawParams(const QString& raw) {
    return QJsonArray{raw};
}

evmchain::EvmTransaction unsignedTransaction(const EvmWalletConnectTransaction& tx, int chainId) {
    evmchain::EvmTransaction out;
    out.chainId = static_cast<std::uint64_t>(chainId);
    out.nonce = tx.nonce.value_or(0);
    out.gasLimit = tx.maxGas.value_or(0);
    if (tx.isEip1559()) {
        out.maxFeePerGas = tx.maxFeePerGas;
        out.maxPriorityFeePerGas = tx.maxPriorityFeePerGas;
    } else {
        out.gasPrice = tx.gasPrice;
    }
    out.to = evmchain::addressBytes(tx.to);
    out.value = tx.value.value_or(0);
    out.data = tx.data;
    return out;
}

// The raw transaction as it is broadcast, "0x" and hex: EIP-155 legacy, or 0x02 and the type 2 list.
QString signRaw(const evmchain::EvmTransaction& tx, const QString& privateKey) {
    qvcommon::Bytes raw = qvcommon::fromHex(privateKey.toStdString());
    qvcommon::SecureBytes key(raw.begin(), raw.end());
    qvcommon::secureWipe(raw.data(), raw.size());
    evmchain::EvmKeySigner signer(key);
    qvcommon::Bytes signedBytes = evmchain::signTransaction(tx, signer);
    if (tx.isEip1559())
        signedBytes.insert(signedBytes.begin(), 0x02);
    return hexData(signedBytes);
}

// What the signing still needs, asked of the node: the pending nonce, a type 2 transaction's missing
// tip (2 gwei) and max fee (twice the latest base fee and the tip), a legacy one's missing gas price.
QCoro::Task<QString> signWithNode(std::shared_ptr<JsonRpcClient> rpc, EvmWalletConnectTransaction tx,
                                  int chainId, QString privateKey) {
    if (!tx.nonce) {
        auto nonce = rpcQuantity(rpc, l1("eth_getTransactionCount"), pendingCountParams(tx.from));
        tx.nonce = co_await std::move(nonce);
    }
    if (tx.isEip1559()) {
        if (!tx.maxPriorityFeePerGas)
            tx.maxPriorityFeePerGas = BigInt(2000000000);
        if (!tx.maxFeePerGas) {
            auto block = rpcCall(rpc, l1("eth_getBlockByNumber"), latestBlockParams());
            const QJsonValue latest = co_await std::move(block);
            const BigInt baseFee = evmchain::parseQuantity(latest.toObject().value(l1("baseFeePerGas")));
            tx.maxFeePerGas = baseFee * 2 + *tx.maxPriorityFeePerGas;
        }
    } else if (!tx.gasPrice) {
        auto price = rpcQuantity(rpc, l1("eth_gasPrice"), {});
        tx.gasPrice = co_await std::move(price);
    }
    co_return signRaw(unsignedTransaction(tx, chainId), privateKey);
}

QCoro::Task<QString> broadcast(std::shared_ptr<JsonRpcClient> rpc, QString raw) {
    auto sent = rpcCall(std::move(rpc), l1("eth_sendRawTransaction"), rawParams(raw));
    const QJsonValue hash = co_await std::move(sent);
    if (!hash.isString())
        throw evmchain::EvmAnswerException(l1("the node answered no transaction hash"));
    co_return hash.toString();
}

QCoro::Task<bool> approval(QString message, std::optional<QString> account, QString chainId, QString method,
                           QString topic, QList<WCConnectionModel> extra) {
    auto asked = MethodsUtils::requestApproval(std::move(message), std::move(account), std::move(chainId),
                                               std::move(method), std::move(topic), transportName(),
                                               std::move(extra), std::nullopt);
    const bool approved = co_await std::move(asked);
    co_return approved;
}

void logSigner(const QString& message, const QString& signature) {
    const QByteArray bytes = message.toUtf8();
    const std::optional<QString> prefixed = EthUtils::recoverSigner(bytes, signature, true);
    const std::optional<QString> plain = EthUtils::recoverSigner(bytes, signature, false);
    printV(l1("isValidSignature: ") + prefixed.value_or(l1("none")) + l1(" (prefixed), ") +
           plain.value_or(l1("none")) + l1(" (plain)"));
}

template <class T> EvmOutcome<QJsonValue> asAnswer(const EvmOutcome<T>& outcome) {
    if (const auto* error = std::get_if<EvmRequestError>(&outcome))
        return *error;
    return QJsonValue(std::get<T>(outcome));
}

} // namespace

EvmChainServiceImpl::EvmChainServiceImpl(std::shared_ptr<AppStore> appStore,
                                         std::shared_ptr<BottomSheetService> bottomSheetService,
                                         EVMChainId chain, QPointer<qvwc::SignClient> client,
                                         std::shared_ptr<WalletConnectKeyService> keyService)
    : m_appStore(std::move(appStore)), m_bottomSheetService(std::move(bottomSheetService)), m_chain(chain),
      m_client(std::move(client)), m_keyService(std::move(keyService)) {}

std::shared_ptr<EvmChainServiceImpl>
EvmChainServiceImpl::create(std::shared_ptr<AppStore> appStore,
                            std::shared_ptr<BottomSheetService> bottomSheetService, EVMChainId chain,
                            QPointer<qvwc::SignClient> client,
                            std::shared_ptr<WalletConnectKeyService> keyService) {
    std::shared_ptr<EvmChainServiceImpl> self(new EvmChainServiceImpl(
        std::move(appStore), std::move(bottomSheetService), chain, client, std::move(keyService)));
    if (!client)
        return self;
    const QString chainId = self->getChainId();
    for (const char* event : kEvents)
        client->registerEventEmitter(chainId, l1(event));
    for (const char* method : kMethods)
        client->registerRequestHandler(chainId, l1(method), [self](const qvwc::SessionRequest& request) {
            [[maybe_unused]] auto served = serve(self, request);
        });
    return self;
}

QString EvmChainServiceImpl::getChainId() const {
    return EVMChainIdX::chain(m_chain);
}

QCoro::Task<> EvmChainServiceImpl::serve(std::shared_ptr<EvmChainServiceImpl> self,
                                         qvwc::SessionRequest request) {
    std::optional<QString> failure;
    try {
        if (isTransactionMethod(request.method)) {
            auto handled = self->transaction(request);
            co_await std::move(handled);
        } else if (isTypedDataMethod(request.method)) {
            auto handled = self->signTypedData(request);
            co_await std::move(handled);
        } else {
            auto handled = self->signMessage(request);
            co_await std::move(handled);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure)
        co_return;
    printV(handlerName(request.method) + l1(" error ") + *failure);
    // Our client answers nothing on a handler's behalf: a request still waiting is answered here.
    if (self->m_client && self->isPending(request))
        self->respond(request, EvmRequestError{kEvmInvalidParamsCode, *failure, *failure});
}

bool EvmChainServiceImpl::isPending(const qvwc::SessionRequest& request) const {
    if (!m_client)
        return false;
    const QList<qvwc::SessionRequest> pending = m_client->pendingRequests();
    return std::any_of(pending.begin(), pending.end(), [&](const qvwc::SessionRequest& r) {
        return r.topic == request.topic && r.id == request.id;
    });
}

std::optional<ChainKeyModel> EvmChainServiceImpl::authorizedKey(const QString& topic,
                                                                const std::optional<QString>& account) const {
    const std::shared_ptr<WalletBase> wallet = m_appStore ? m_appStore->wallet.get() : nullptr;
    if (!wallet || !m_client)
        return std::nullopt;
    const QList<ChainKeyModel> keys = m_keyService->getKeysForChain(*wallet);
    if (keys.isEmpty())
        return std::nullopt;
    const ChainKeyModel& key = keys.first();
    std::optional<QJsonObject> session;
    if (const std::optional<qvwc::Session> held = m_client->session(topic))
        session = QJsonObject{{l1("namespaces"), held->namespaces}};
    if (!MethodsUtils::isSessionOwnedByWallet(session, key.publicKey))
        return std::nullopt;
    if (account && !MethodsUtils::isSameAccount(*account, key.publicKey))
        return std::nullopt;
    return key;
}

std::optional<ChainKeyModel> EvmChainServiceImpl::admittedKey(const qvwc::SessionRequest& request,
                                                               const std::optional<QString>& account) {
    logRequest(request);
    if (!isPending(request)) {
        logNotPending(request);
        return std::nullopt;
    }
    std::optional<ChainKeyModel> key = authorizedKey(request.topic, account);
    if (!key)
        rejectUnauthorizedRequest(request);
    return key;
}

void EvmChainServiceImpl::rejectUnauthorizedRequest(const qvwc::SessionRequest& request) {
    printV(handlerName(request.method) + l1(": the request is not for the current wallet's session ") +
           request.topic.left(8));
    if (m_bottomSheetService)
        detach(queueMessage(m_bottomSheetService, differentWalletText()), l1("rejectUnauthorizedRequest: "));
    detach(answerUnauthorized(m_client, request.topic, request.id), l1("rejectUnauthorizedRequest: "));
}

void EvmChainServiceImpl::respond(const qvwc::SessionRequest& request, EvmOutcome<QJsonValue> answer) {
    if (const auto* error = std::get_if<EvmRequestError>(&answer))
        printV(handlerName(request.method) + l1(" answers ") + QString::number(error->code) + u' ' +
               (error->cause.isEmpty() ? error->message : error->cause));
    detach(answerAndRedirect(m_client, request.topic, request.id, std::move(answer)),
           handlerName(request.method) + l1(" answer failed: "));
}

QCoro::Task<> EvmChainServiceImpl::signMessage(qvwc::SessionRequest request) {
    const std::optional<QString> account =
        EthUtils::getAddressFromSessionRequest(request.method, request.params);
    const std::optional<ChainKeyModel> key = admittedKey(request, account);
    if (!key)
        co_return;
    const EvmOutcome<EvmMessageToSign> read = readEvmSignMessage(request.method, request.params);
    if (const auto* error = std::get_if<EvmRequestError>(&read)) {
        respond(request, *error);
        co_return;
    }
    if (key->privateKey.isEmpty()) {
        respond(request, malformed(l1("the wallet holds no private key")));
        co_return;
    }
    const EvmMessageToSign message = std::get<EvmMessageToSign>(read);
    auto asked = approval(message.text, account, request.chainId, request.method, request.topic, {});
    const bool approved = co_await std::move(asked);
    if (!m_client)
        co_return;
    if (!approved) {
        respond(request, rejection(request.method));
        co_return;
    }
    const EvmOutcome<QString> signature = signEvmMessage(key->privateKey, message);
    if (const QString* hex = std::get_if<QString>(&signature))
        logSigner(message.text, *hex);
    respond(request, asAnswer(signature));
}

QCoro::Task<> EvmChainServiceImpl::signTypedData(qvwc::SessionRequest request) {
    const std::optional<QString> account =
        EthUtils::getAddressFromSessionRequest(request.method, request.params);
    const std::optional<ChainKeyModel> key = admittedKey(request, account);
    if (!key)
        co_return;
    const EvmOutcome<EvmTypedDataToSign> read = readEvmSignTypedData(request.method, request.params);
    if (const auto* error = std::get_if<EvmRequestError>(&read)) {
        respond(request, *error);
        co_return;
    }
    if (key->privateKey.isEmpty()) {
        respond(request, malformed(l1("the wallet holds no private key")));
        co_return;
    }
    const EvmTypedDataToSign typedData = std::get<EvmTypedDataToSign>(read);
    auto asked = approval(typedData.text, account, request.chainId, request.method, request.topic, {});
    const bool approved = co_await std::move(asked);
    if (!m_client)
        co_return;
    if (!approved) {
        respond(request, rejection(request.method));
        co_return;
    }
    respond(request, asAnswer(signEvmTypedData(key->privateKey, typedData)));
}

QCoro::Task<> EvmChainServiceImpl::transaction(qvwc::SessionRequest request) {
    logRequest(request);
    if (!isPending(request)) {
        logNotPending(request);
        co_return;
    }
    const std::optional<QJsonObject> object = EthUtils::getTransactionFromSessionRequest(request.params);
    if (!object) {
        respond(request, malformed(l1("the request holds no transaction object")));
        co_return;
    }
    const QJsonValue fromMember = object->value(l1("from"));
    const std::optional<QString> from =
        fromMember.isString() ? std::optional<QString>(fromMember.toString()) : std::nullopt;
    const std::optional<ChainKeyModel> key = authorizedKey(request.topic, from);
    if (!key) {
        rejectUnauthorizedRequest(request);
        co_return;
    }
    const std::shared_ptr<WalletBase> wallet = m_appStore->wallet.get();
    // Priced, nonced and broadcast through the node of the wallet's selected chain, so only a request for
    // that chain can be served.
    const std::optional<int> requested = numericChainId(request.chainId);
    const std::optional<int> selected = evm() ? evm()->getSelectedChainId(*wallet) : std::nullopt;
    if (!requested || requested != selected) {
        if (m_bottomSheetService)
            detach(queueMessage(m_bottomSheetService,
                                otherChainText(request.chainId, requested.value_or(0), selected)),
                   handlerName(request.method) + l1(": "));
        respond(request, EvmRequestError{kEvmChainDisconnectedCode, l1(kEvmChainDisconnectedMessage),
                                         l1("the wallet's selected chain is another")});
        co_return;
    }
    if (key->privateKey.isEmpty()) {
        respond(request, malformed(l1("the wallet holds no private key")));
        co_return;
    }
    const EvmOutcome<EvmWalletConnectTransaction> read = readEvmWalletConnectTransaction(*object);
    if (const auto* error = std::get_if<EvmRequestError>(&read)) {
        respond(request, *error);
        co_return;
    }
    const std::shared_ptr<JsonRpcClient> rpc = nodeClientOf(*wallet, *m_appStore->settingsStore);
    auto limited =
        ensureWCTransactionHasGasLimit(std::get<EvmWalletConnectTransaction>(read), gasLimitNode(rpc));
    const EvmOutcome<EvmWalletConnectTransaction> withLimit = co_await std::move(limited);
    if (const auto* error = std::get_if<EvmRequestError>(&withLimit)) {
        respond(request, *error);
        co_return;
    }
    const TransactionPriority* priority = m_appStore->settingsStore->getPriority(wallet->type(), *requested);
    if (!priority)
        priority = &EVMChainTransactionPriority::medium();
    auto priced = applyWCBufferedFees(std::get<EvmWalletConnectTransaction>(withLimit),
                                      feeSource(wallet, priority, rpc));
    const EvmWalletConnectTransaction tx = co_await std::move(priced);

    const CryptoCurrency::Ptr coin = nativeCurrency(*requested);
    const QString symbol = coin ? coin->title() : l1("ETH");
    QList<WCConnectionModel> extra;
    if (std::optional<WCConnectionModel> fee =
            feeModel(tx, symbol, feeFiat(coin, *m_appStore->settingsStore)))
        extra.append(std::move(*fee));
    std::optional<QString> account = tx.from;
    if (request.method == l1("eth_signTransaction"))
        if (std::optional<QString> named =
                EthUtils::getAddressFromSessionRequest(request.method, request.params))
            account = named;
    auto asked = approval(transactionSummary(tx, symbol, summaryLabels()), account, request.chainId,
                          request.method, request.topic, extra);
    const bool approved = co_await std::move(asked);
    if (!m_client)
        co_return;
    if (!approved) {
        respond(request, rejection(request.method));
        co_return;
    }
    const bool send = request.method == l1("eth_sendTransaction");
    EvmOutcome<QJsonValue> answer = malformed(QString());
    try {
        auto signing = signWithNode(rpc, tx, *requested, key->privateKey);
        const QString raw = co_await std::move(signing);
        if (send) {
            auto sent = broadcast(rpc, raw);
            const QString hash = co_await std::move(sent);
            answer = QJsonValue(hash);
        } else {
            answer = QJsonValue(raw);
        }
    } catch (const evmchain::EvmRpcError& e) {
        answer = EvmRequestError{static_cast<int>(e.code()), e.message(), e.message()};
    } catch (const std::exception& e) {
        printV(handlerName(request.method) + l1(" error ") + QString::fromUtf8(e.what()));
        answer = malformed(QString::fromUtf8(e.what()));
    }
    if (!m_client)
        co_return;
    respond(request, std::move(answer));
}

} // namespace qv
