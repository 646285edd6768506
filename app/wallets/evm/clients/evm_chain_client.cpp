#include "wallets/evm/clients/evm_chain_client.h"

#include "wallets/evm/hardware/credentials_with_known_address.h"

#include "core/balance.h"
#include "core/erc20_token.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "core_services/proxy_wrapper.h"
#include "qvcommon/encoding.h"
#include "qvcommon/hash.h"
#include "wallets/evm/clients/history_answers.h"
#include "wallets/evm/clients/rpc_answers.h"
#include "wallets/evm/contract/erc20.h"
#include "wallets/evm/evm_chain_exceptions.h"
#include "wallets/evm/evm_chain_registry.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/utils/evm_address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <algorithm>

namespace qv::evmchain {

namespace {

const BigInt kGwei = 1000000000;
// Kept outside the coroutines: g++ 12 cannot hold a literal's array across a suspension.
const QString kLatest = QStringLiteral("latest");
const QString kPending = QStringLiteral("pending");
const QString kGetBalance = QStringLiteral("eth_getBalance");
const QString kGasPrice = QStringLiteral("eth_gasPrice");
const QString kGetBlockByNumber = QStringLiteral("eth_getBlockByNumber");
const QString kEstimateGas = QStringLiteral("eth_estimateGas");
const QString kGetTransactionCount = QStringLiteral("eth_getTransactionCount");
const QString kSendRawTransaction = QStringLiteral("eth_sendRawTransaction");
const QString kChainId = QStringLiteral("eth_chainId");
const QString kBlockNumber = QStringLiteral("eth_blockNumber");
const QString kGetReceipt = QStringLiteral("eth_getTransactionReceipt");
const QString kGetTransaction = QStringLiteral("eth_getTransactionByHash");
const QString kTxList = QStringLiteral("txlist");
const QString kTokenTx = QStringLiteral("tokentx");
const QString kInternalTx = QStringLiteral("txlistinternal");
const QByteArray kGet = QByteArrayLiteral("GET");
const BigInt kDust("10000000000000"); // 10^13 base units
constexpr int kMaxTokenPages = 20;

BigInt recordValue(const QVariantMap& record) {
    const std::optional<BigInt> value = readDecimalText(record.value(QStringLiteral("value")).toString(), 78);
    if (!value)
        throw FormatException(QStringLiteral("A history record's value is no number"));
    return *value;
}

QString hexText(const qvcommon::Bytes& bytes) {
    return QString::fromLatin1("0x") + QString::fromStdString(qvcommon::toHex(bytes));
}

BigInt maxUint256() {
    return (BigInt(1) << 256) - 1;
}

} // namespace

BigInt baseUnits(const Money& amount, int decimals) {
    const int have = amount.decimals();
    if (have == decimals)
        return amount.amount();
    BigInt scale = 1;
    for (int i = 0; i < std::abs(have - decimals); ++i)
        scale *= 10;
    if (have < decimals)
        return amount.amount() * scale;
    if (amount.amount() % scale != 0)
        throw ArgumentException(QString::fromLatin1("The amount has more decimals than the currency"));
    return amount.amount() / scale;
}

qvcommon::Bytes addressBytes(const QString& address) {
    auto bytes = parseAddress(address.trimmed().toStdString());
    if (!bytes)
        throw ArgumentException(QString::fromLatin1("Not an EVM address: %1").arg(address));
    return *bytes;
}

EVMChainClient::EVMChainClient(int chainId) : m_chainId(chainId) {}

EVMChainClient::~EVMChainClient() = default;

void EVMChainClient::http() {
    if (!m_http)
        m_http = ProxyWrapper::instance().getHttpIOClient();
}

JsonRpcClient& EVMChainClient::rpc() const {
    if (!m_rpc)
        throw NotConnectedException();
    return *m_rpc;
}

bool EVMChainClient::connect(const Node& node) {
    const QString raw = node.uriRaw();
    try {
        const QUrl address(QString::fromLatin1("https://") + raw);
        const QString host = address.host().toLower();
        const QStringList segments = node.path.split(u'/', Qt::SkipEmptyParts);
        const EvmEndpoints& endpoints = EvmEndpoints::current();
        if (!endpoints.nowNodesDomain.isEmpty() && host.endsWith(u'.' + endpoints.nowNodesDomain) &&
            segments.isEmpty()) {
            printV(QString::fromLatin1("NowNodes API key is empty, cannot connect to %1").arg(raw));
            return false;
        }
        if (!endpoints.alchemyDomain.isEmpty() && host.endsWith(endpoints.alchemyDomain) &&
            (segments.isEmpty() || (segments.size() == 1 && segments.first() == QString::fromLatin1("v2")))) {
            printV(QString::fromLatin1("Alchemy API key is empty, cannot connect to %1").arg(raw));
            return false;
        }
        http();
        m_rpc = std::make_shared<JsonRpcClient>(m_http, node.uri());
        m_chainIdVerified = false;
        return true;
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("Error connecting to node %1: %2").arg(raw, QString::fromUtf8(e.what())));
        return false;
    }
}

void EVMChainClient::stop() {
    m_rpc.reset();
    m_chainIdVerified = false;
}

QCoro::Task<void> EVMChainClient::verifyChainId() {
    const std::shared_ptr<JsonRpcClient> connection = m_rpc;
    if (!connection)
        throw NotConnectedException();
    if (m_chainIdVerified)
        co_return;
    const QJsonValue answer = co_await connection->call(kChainId, QJsonArray());
    const BigInt served = parseQuantity(answer);
    if (served != BigInt(m_chainId)) {
        const ChainConfig* config = EvmChainRegistry::instance().getChainConfig(m_chainId);
        throw EvmWrongChainException(m_chainId, config ? config->displayName : QString::number(m_chainId),
                                     QString::fromStdString(served.str()));
    }
    // A reconnect while the answer was on its way: the new connection is asked for itself.
    if (m_rpc == connection)
        m_chainIdVerified = true;
}

QCoro::Task<BigInt> EVMChainClient::getBalance(QString address) {
    JsonRpcClient& node = rpc();
    const QJsonArray params{QString::fromStdString(toLowerAddress(addressBytes(address))), kLatest};
    QJsonValue result = co_await node.call(kGetBalance, params);
    co_return parseQuantity(result);
}

QCoro::Task<std::shared_ptr<Balance>>
EVMChainClient::fetchERC20Balances(QString owner, std::shared_ptr<const Erc20Token> token) {
    BigInt amount = 0;
    try {
        ERC20 contract(token->contractAddress(), rpc(), m_chainId);
        amount = co_await contract.balanceOf(owner);
    } catch (const EvmAnswerException&) {
        throw BadCurrencyException(QString::fromLatin1("Invalid token contract for this network."));
    } catch (const std::exception& e) {
        // An unreachable node among them: the caller keeps the balance it had rather than showing none.
        throw ServerResponseException(QString::fromLatin1("Could not fetch balances: ") +
                                      QString::fromUtf8(e.what()));
    }
    co_return std::make_shared<Balance>(Money(amount, token), Money::zero(token));
}

QCoro::Task<std::shared_ptr<Erc20Token>> EVMChainClient::getErcTokenInfoFromNode(QString contractAddress) {
    ERC20 contract(contractAddress, rpc(), m_chainId);
    Erc20Token::Args args;
    args.contractAddress = contractAddress;
    args.name = co_await contract.name();
    args.symbol = co_await contract.symbol();
    args.decimal = co_await contract.decimals();
    co_return std::make_shared<Erc20Token>(args);
}

QCoro::Task<std::shared_ptr<Erc20Token>> EVMChainClient::getErc20Token(QString contractAddress,
                                                                       std::optional<QString> chainName) {
    if (chainName) {
        try {
            std::shared_ptr<Erc20Token> listed =
                co_await getErc20TokenFromMoralis(contractAddress, *chainName);
            if (listed && !listed->name().isEmpty() && !listed->symbol().isEmpty())
                co_return listed;
        } catch (const std::exception& e) {
            printV(QString::fromLatin1("Error getting ERC20 token: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            co_return co_await getErcTokenInfoFromNode(contractAddress);
        } catch (const std::exception& e) {
            printV(QString::fromLatin1("Error getting ERC20 token: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    co_return std::shared_ptr<Erc20Token>();
}

QCoro::Task<HttpResponse> EVMChainClient::tokenApiGet(QString path, QUrlQuery query) {
    const EvmEndpoints& endpoints = EvmEndpoints::current();
    QUrl url(QStringLiteral("https://") + endpoints.tokenApiHost + path);
    url.setQuery(query);
    const HttpHeaders headers{{QStringLiteral("X-API-Key"), endpoints.tokenApiKey},
                              {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    http();
    std::shared_ptr<HttpRequestClient> client = m_http;
    HttpResponse response = co_await client->send(kGet, url, kMaxAnswerBytes, headers, std::nullopt,
                                                  std::nullopt, std::chrono::seconds(20));
    co_return response;
}

QCoro::Task<QList<MoralisWalletTokenBalance>>
EVMChainClient::fetchWalletTokensFromMoralis(QString owner, QString chainName) {
    if (EvmEndpoints::current().tokenApiKey.trimmed().isEmpty()) {
        printV(QStringLiteral("Moralis API key is empty, cannot fetch wallet tokens"));
        co_return QList<MoralisWalletTokenBalance>();
    }
    const QString path = QStringLiteral("/api/v2.2/wallets/") +
                         QString::fromStdString(toLowerAddress(addressBytes(owner))) +
                         QStringLiteral("/tokens");
    QList<MoralisWalletTokenBalance> balances;
    std::optional<QString> cursor;
    // A bound on the pages: an answer that keeps naming a next page cannot hold the discovery forever.
    for (int page = 0; page < kMaxTokenPages; ++page) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("chain"), chainName);
        query.addQueryItem(QStringLiteral("exclude_native"), QStringLiteral("true"));
        if (cursor)
            query.addQueryItem(QStringLiteral("cursor"), *cursor);
        const HttpResponse response = co_await tokenApiGet(path, query);
        const TokenBalancesPage read = readTokenBalancesPage(response.statusCode, response.body);
        balances.append(read.balances);
        if (!read.cursor)
            break;
        cursor = read.cursor;
    }
    co_return balances;
}

QCoro::Task<std::shared_ptr<Erc20Token>> EVMChainClient::getErc20TokenFromMoralis(QString contractAddress,
                                                                                  QString chainName) {
    if (EvmEndpoints::current().tokenApiKey.trimmed().isEmpty()) {
        printV(QStringLiteral("Moralis API key is empty, cannot fetch token info"));
        co_return std::shared_ptr<Erc20Token>();
    }
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("chain"), chainName);
    query.addQueryItem(QStringLiteral("addresses[0]"),
                       QString::fromStdString(toLowerAddress(addressBytes(contractAddress))));
    const HttpResponse response = co_await tokenApiGet(QStringLiteral("/api/v2.2/erc20/metadata"), query);
    const std::optional<TokenApiMetadata> metadata =
        readTokenMetadata(response.statusCode, response.body, contractAddress);
    if (!metadata)
        co_return std::shared_ptr<Erc20Token>();
    Erc20Token::Args args;
    args.contractAddress = contractAddress;
    args.name = metadata->name;
    args.symbol = metadata->symbol;
    args.decimal = metadata->decimals;
    args.iconPath = metadata->logo;
    co_return std::make_shared<Erc20Token>(args);
}

QCoro::Task<BigInt> EVMChainClient::getGasUnitPrice() {
    try {
        JsonRpcClient& node = rpc();
        QJsonValue result = co_await node.call(kGasPrice);
        co_return parseQuantity(result);
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("Error getting gas unit price: %1").arg(QString::fromUtf8(e.what())));
        throw;
    }
}

QCoro::Task<std::optional<BigInt>> EVMChainClient::getGasBaseFee() {
    try {
        JsonRpcClient& node = rpc();
        const QJsonArray params{kLatest, false};
        QJsonValue block = co_await node.call(kGetBlockByNumber, params);
        QJsonValue fee = block.toObject().value(QString::fromLatin1("baseFeePerGas"));
        if (fee.isUndefined() || fee.isNull())
            co_return std::nullopt;
        co_return parseQuantity(fee);
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("Error getting gas base fee: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}

QCoro::Task<BigInt> EVMChainClient::getEstimatedGasUnitsForTransaction(QString from, QString to, BigInt value,
                                                                       std::optional<QString> contractAddress,
                                                                       std::optional<qvcommon::Bytes> data) {
    try {
        JsonRpcClient& node = rpc();
        QJsonObject call{
            {QString::fromLatin1("from"), QString::fromStdString(toLowerAddress(addressBytes(from)))}};
        if (contractAddress) {
            if (!data)
                data = ERC20::transferData(to, value);
            call.insert(QString::fromLatin1("to"),
                        QString::fromStdString(toLowerAddress(addressBytes(*contractAddress))));
        } else {
            call.insert(QString::fromLatin1("to"), QString::fromStdString(toLowerAddress(addressBytes(to))));
            call.insert(QString::fromLatin1("value"), toQuantity(value));
        }
        if (data)
            call.insert(QString::fromLatin1("data"), hexText(*data));
        const QJsonArray params{call};
        QJsonValue result = co_await node.call(kEstimateGas, params);
        co_return parseQuantity(result);
    } catch (const std::exception& e) {
        printV(QString::fromLatin1("Error estimating gas: %1").arg(QString::fromUtf8(e.what())));
        co_return BigInt(0);
    }
}

QCoro::Task<BigInt> EVMChainClient::getTransactionCount(QString address) {
    JsonRpcClient& node = rpc();
    const QJsonArray params{QString::fromStdString(toLowerAddress(addressBytes(address))), kPending};
    QJsonValue result = co_await node.call(kGetTransactionCount, params);
    co_return parseQuantity(result);
}

EvmTransaction EVMChainClient::createTransaction(const BigInt& value, const qvcommon::Bytes&,
                                                 const BigInt& gasPrice, const BigInt& maxFeePerGas,
                                                 const BigInt& gasLimit,
                                                 std::optional<BigInt> maxPriorityFeePerGas,
                                                 const BigInt& nonce, const qvcommon::Bytes& to,
                                                 qvcommon::Bytes data) const {
    EvmTransaction tx;
    tx.chainId = static_cast<std::uint64_t>(m_chainId);
    tx.nonce = nonce;
    tx.gasLimit = gasLimit;
    tx.gasPrice = gasPrice;
    tx.maxFeePerGas = maxFeePerGas;
    tx.maxPriorityFeePerGas = std::move(maxPriorityFeePerGas);
    tx.to = to;
    tx.value = value;
    tx.data = std::move(data);
    return tx;
}

qvcommon::Bytes EVMChainClient::prepareSignedTransactionForSending(qvcommon::Bytes signedBytes) const {
    return signedBytes;
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>>
EVMChainClient::pending(EvmTransaction tx, std::shared_ptr<EvmSigner> signer, Money amount, Money fee,
                        bool isInfiniteApproval) {
    co_await verifyChainId();
    qvcommon::Bytes signedList;
    if (auto key = std::dynamic_pointer_cast<EvmKeySigner>(signer)) {
        signedList = evmchain::signTransaction(tx, *key);
    } else if (auto device = std::dynamic_pointer_cast<CredentialsWithKnownAddress>(signer)) {
        signedList = co_await signOnDevice(tx, *device);
    } else {
        throw ArgumentException(QStringLiteral("This signer cannot sign transactions"));
    }
    qvcommon::Bytes prepared = prepareSignedTransactionForSending(std::move(signedList));
    m_signedNonces[QString::fromLatin1("0x") +
                   QString::fromStdString(qvcommon::toHex(qvcommon::keccak256(prepared)))] = tx.nonce;
    std::shared_ptr<JsonRpcClient> connection = m_rpc;
    auto send = [connection, prepared]() -> QCoro::Task<QString> {
        const QJsonArray params{hexText(prepared)};
        QJsonValue hash = co_await connection->call(kSendRawTransaction, params);
        if (!hash.isString())
            throw EvmAnswerException(QString::fromLatin1("The node gave no transaction hash"));
        co_return hash.toString();
    };
    co_return std::make_shared<PendingEVMChainTransaction>(
        std::move(send), std::move(prepared), std::move(amount), std::move(fee), isInfiniteApproval);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>> EVMChainClient::signTransaction(
    Money amount, std::optional<QString> contractAddress, CryptoCurrency::Ptr currency,
    std::optional<QString> data, BigInt gasLimit, Money fee, BigInt gasPrice, BigInt maxFeePerGas,
    const EVMChainTransactionPriority* priority, std::shared_ptr<EvmSigner> signer, QString to, bool) {
    rpc();
    const bool isNative = currency && EvmChainRegistry::instance().isNativeCurrency(*currency);
    const QString sender = QString::fromStdString(toLowerAddress(signer->address()));
    const BigInt nonce = co_await getTransactionCount(sender);
    std::optional<BigInt> tip;
    if (priority)
        tip = BigInt(priority->tip()) * kGwei;
    const BigInt value = isNative ? baseUnits(amount, currency->decimals()) : BigInt(0);
    EvmTransaction tx =
        createTransaction(value, signer->address(), gasPrice, maxFeePerGas, gasLimit, tip, nonce,
                          addressBytes(to), data ? hexToBytes(*data) : qvcommon::Bytes{});
    if (!isNative) {
        if (!contractAddress)
            throw ArgumentException(
                QString::fromLatin1("A token transfer needs the token's contract address"));
        tx.to = addressBytes(*contractAddress);
        tx.data =
            ERC20::transferData(to, baseUnits(amount, currency ? currency->decimals() : amount.decimals()));
        tx.value = 0;
    }
    co_return co_await pending(std::move(tx), std::move(signer), std::move(amount), std::move(fee), false);
}

QCoro::Task<std::shared_ptr<PendingEVMChainTransaction>> EVMChainClient::signApprovalTransaction(
    Money amount, QString contractAddress, BigInt gasLimit, Money fee, BigInt gasPrice, BigInt maxFeePerGas,
    const EVMChainTransactionPriority* priority, std::shared_ptr<EvmSigner> signer, QString spender, bool) {
    rpc();
    const QString sender = QString::fromStdString(toLowerAddress(signer->address()));
    const BigInt nonce = co_await getTransactionCount(sender);
    std::optional<BigInt> tip;
    if (priority)
        tip = BigInt(priority->tip()) * kGwei;
    const BigInt units = baseUnits(amount, amount.currency()->decimals());
    EvmTransaction tx = createTransaction(0, signer->address(), gasPrice, maxFeePerGas, gasLimit, tip, nonce,
                                          addressBytes(contractAddress), ERC20::approveData(spender, units));
    const bool infinite = units == maxUint256();
    co_return co_await pending(std::move(tx), std::move(signer), std::move(amount), std::move(fee), infinite);
}

QCoro::Task<QString> EVMChainClient::sendTransaction(qvcommon::Bytes signedBytes, bool) {
    JsonRpcClient& node = rpc();
    const QJsonArray params{hexText(prepareSignedTransactionForSending(std::move(signedBytes)))};
    QJsonValue hash = co_await node.call(kSendRawTransaction, params);
    if (!hash.isString())
        throw EvmAnswerException(QString::fromLatin1("The node gave no transaction hash"));
    co_return hash.toString();
}

QCoro::Task<EVMChainClient::TransactionFollowUp> EVMChainClient::followTransaction(QString hash) {
    const std::shared_ptr<JsonRpcClient> connection = m_rpc;
    if (!connection)
        throw NotConnectedException();
    const QString asked = hash.toLower();
    const auto sameHash = [&](const QJsonObject& answer) {
        const QJsonValue given = answer.value(QStringLiteral("transactionHash")).isUndefined()
                                     ? answer.value(QStringLiteral("hash"))
                                     : answer.value(QStringLiteral("transactionHash"));
        if (!given.isString() || given.toString().toLower() != asked)
            throw EvmAnswerException(QStringLiteral("The node answered about another transaction"));
    };
    TransactionFollowUp out;
    const QJsonArray params{asked};
    const QJsonValue receipt = co_await connection->call(kGetReceipt, params);
    if (receipt.isObject() && !receipt.toObject().value(QStringLiteral("blockNumber")).isNull()) {
        const QJsonObject r = receipt.toObject();
        sameHash(r);
        out.state = TransactionFollowUp::State::mined;
        out.blockNumber = parseQuantity(r.value(QStringLiteral("blockNumber")));
        // Receipts before Byzantium carry no status: such a transaction counts as done.
        const QJsonValue status = r.value(QStringLiteral("status"));
        if (!status.isUndefined() && !status.isNull())
            out.succeeded = parseQuantity(status) == 1;
        const QJsonValue used = r.value(QStringLiteral("gasUsed"));
        const QJsonValue price = r.value(QStringLiteral("effectiveGasPrice"));
        if (used.isString() && price.isString())
            out.fee = parseQuantity(used) * parseQuantity(price);
        co_return out;
    }
    if (!receipt.isNull() && !receipt.isObject())
        throw EvmAnswerException(QStringLiteral("The node's receipt is no object"));
    const QJsonValue tx = co_await connection->call(kGetTransaction, params);
    if (tx.isObject()) {
        const QJsonObject t = tx.toObject();
        sameHash(t);
        out.state = TransactionFollowUp::State::waiting;
        out.nonce = parseQuantity(t.value(QStringLiteral("nonce")));
    } else if (!tx.isNull()) {
        throw EvmAnswerException(QStringLiteral("The node's transaction is no object"));
    }
    co_return out;
}

QCoro::Task<BigInt> EVMChainClient::getBlockNumber() {
    JsonRpcClient& node = rpc();
    QJsonValue result = co_await node.call(kBlockNumber, QJsonArray());
    co_return parseQuantity(result);
}

QCoro::Task<BigInt> EVMChainClient::getMinedTransactionCount(QString address) {
    JsonRpcClient& node = rpc();
    const QJsonArray params{QString::fromStdString(toLowerAddress(addressBytes(address))), kLatest};
    QJsonValue result = co_await node.call(kGetTransactionCount, params);
    co_return parseQuantity(result);
}

std::optional<BigInt> EVMChainClient::signedNonce(const QString& hash) const {
    const auto found = m_signedNonces.find(hash.toLower());
    if (found == m_signedNonces.end())
        return std::nullopt;
    return found->second;
}

QCoro::Task<QList<QVariantMap>> EVMChainClient::fetchHistory(QString address, QString action,
                                                             std::optional<QString> contractAddress) {
    const EvmEndpoints endpoints = EvmEndpoints::current();
    if (endpoints.explorerKey.trimmed().isEmpty())
        throw EvmHistoryException(EvmHistoryFailure::notConfigured);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("chainid"), QString::number(m_chainId));
    query.addQueryItem(QStringLiteral("module"), QStringLiteral("account"));
    query.addQueryItem(QStringLiteral("action"), action);
    query.addQueryItem(QStringLiteral("address"), address);
    if (contractAddress)
        query.addQueryItem(QStringLiteral("contractaddress"), *contractAddress);
    query.addQueryItem(QStringLiteral("apikey"), endpoints.explorerKey);
    QUrl url(QStringLiteral("https://") + endpoints.explorerHost + QStringLiteral("/v2/api"));
    url.setQuery(query);
    HttpResponse response;
    try {
        http();
        std::shared_ptr<HttpRequestClient> client = m_http;
        response = co_await client->send(kGet, url, kMaxAnswerBytes, {}, std::nullopt, std::nullopt,
                                         std::chrono::seconds(20));
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM history request failed: %1").arg(QString::fromUtf8(e.what())));
        throw EvmHistoryException(EvmHistoryFailure::unavailable);
    }
    co_return readExplorerAnswer(response.statusCode, response.body);
}

BigInt EVMChainClient::getNetFlow(const QVariantMap& record, const QString& address) {
    const QString self = address.toLower();
    const QString to = record.value(QStringLiteral("to")).toString().toLower();
    const QString from = record.value(QStringLiteral("from")).toString().toLower();
    const BigInt value = record.contains(QStringLiteral("value")) ? recordValue(record) : BigInt(0);
    if (to == self && from != self)
        return value;
    if (from == self && to != self)
        return -value;
    return 0;
}

QCoro::Task<std::vector<EVMChainTransactionModel>>
EVMChainClient::fetchTransactions(QString address, std::optional<QString> contractAddress) {
    const QString action = contractAddress ? kTokenTx : kTxList;
    const QList<QVariantMap> records = co_await fetchHistory(address, action, contractAddress);
    const QString self = address.toLower();
    std::vector<QVariantMap> merged;
    std::vector<QString> keys;
    for (const QVariantMap& record : records) {
        if (contractAddress) {
            if (record.value(QStringLiteral("value")).toString() == QStringLiteral("0"))
                continue;
        } else {
            const QString to = record.value(QStringLiteral("to")).toString().toLower();
            const QString from = record.value(QStringLiteral("from")).toString().toLower();
            if (to == self && from != self) {
                bool dust = false;
                try {
                    dust = recordValue(record) < kDust;
                } catch (const std::exception&) {
                    dust = false; // a value that does not read stays, and fails as a record below
                }
                if (dust)
                    continue;
            }
        }
        const QString key = record.value(QStringLiteral("hash")).toString() + u'_' +
                            record.value(QStringLiteral("contractAddress")).toString();
        const auto found = std::find(keys.begin(), keys.end(), key);
        if (found == keys.end()) {
            keys.push_back(key);
            merged.push_back(record);
            continue;
        }
        QVariantMap& kept = merged[std::size_t(found - keys.begin())];
        try {
            const BigInt net = getNetFlow(kept, address) + getNetFlow(record, address);
            kept.insert(QStringLiteral("value"),
                        QString::fromStdString((net < 0 ? BigInt(-net) : net).str()));
            if (net < 0) {
                kept.insert(QStringLiteral("from"), address);
            } else {
                kept.insert(QStringLiteral("to"), address);
                kept.insert(QStringLiteral("from"), QString());
            }
        } catch (const std::exception& e) {
            printV(QStringLiteral("Error merging transaction values: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    std::vector<EVMChainTransactionModel> out;
    out.reserve(merged.size());
    try {
        for (const QVariantMap& record : merged)
            out.push_back(
                EVMChainTransactionModel::fromJson(record, defaultHistorySymbol(m_chainId), m_chainId));
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM history record does not read: %1").arg(QString::fromUtf8(e.what())));
        throw EvmHistoryException(EvmHistoryFailure::unavailable);
    }
    co_return out;
}

QCoro::Task<std::vector<EVMChainTransactionModel>>
EVMChainClient::fetchInternalTransactions(QString address) {
    const QList<QVariantMap> records = co_await fetchHistory(address, kInternalTx);
    std::vector<EVMChainTransactionModel> out;
    try {
        for (const QVariantMap& record : records)
            out.push_back(
                EVMChainTransactionModel::fromJson(record, defaultHistorySymbol(m_chainId), m_chainId));
    } catch (const std::exception& e) {
        printV(QStringLiteral("EVM history record does not read: %1").arg(QString::fromUtf8(e.what())));
        throw EvmHistoryException(EvmHistoryFailure::unavailable);
    }
    co_return out;
}

qvcommon::Bytes EVMChainClient::hexToBytes(const QString& text) {
    QString digits = text.startsWith(QString::fromLatin1("0x")) ? text.mid(2) : text;
    try {
        return qvcommon::fromHex(digits.toStdString());
    } catch (const qvcommon::CryptoError& e) {
        throw FormatException(QString::fromUtf8(e.what()));
    }
}

qvcommon::Bytes EVMChainClient::getEncodedDataForApprovalTransaction(const QString&, const QString& spender,
                                                                     const BigInt& amount) {
    return ERC20::approveData(spender, amount);
}

} // namespace qv::evmchain
