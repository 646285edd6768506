#include "hardware/ledger_ethereum/ethereum_ledger_app.h"

#include "hardware/ledger_ethereum/ethereum_operations.h"
#include "hardware/ledger_ethereum/ledger_ethereum_endpoints.h"

#include "core_services/proxy_wrapper.h"
#include "psbt/bip_path.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace qv::ledger_ethereum {

namespace {

const EthereumTransformer kTransformer;

// The lists are a few megabytes for the largest chains.
constexpr qint64 kMaxListBytes = 32 * 1024 * 1024;

std::vector<std::uint32_t> levelsOf(const std::string& path) {
    return qvcommon::BIPPath::fromString(path).path();
}

// The body must be one JSON text (a string); anything else is refused before parsing.
std::string listText(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]", &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray())
        throw QovaException(QStringLiteral("The crypto-asset list is not JSON: ") + error.errorString());
    const QJsonArray values = wrapped.array();
    if (values.size() != 1 || !values.at(0).isString())
        throw QovaException(QStringLiteral("The crypto-asset list is not a JSON text"));
    return values.at(0).toString().toStdString();
}

LedgerEthereumException untrusted(const std::string& contract, int chainId) {
    return LedgerEthereumException(QString::fromStdString(contract) + QStringLiteral(" on ") +
                                   QString::number(chainId) + QStringLiteral(" seems to be not trusted by ledger"));
}

std::string lowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

QString erc20SignaturesUrl(const QString& host, int chainId) {
    return QStringLiteral("https://") + host + QStringLiteral("/cryptoassets/evm/") + QString::number(chainId) +
           QStringLiteral("/erc20-signatures.json");
}

EthereumLedgerApp::EthereumLedgerApp(std::shared_ptr<LedgerConnection> connection, std::string derivationPath)
    : m_connection(std::move(connection)), m_path(levelsOf(derivationPath)) {}

void EthereumLedgerApp::installMaker() {
    qv::EthereumLedgerApp::setMaker([](std::shared_ptr<LedgerConnection> connection, std::string path) {
        return std::make_shared<EthereumLedgerApp>(std::move(connection), std::move(path));
    });
}

QCoro::Task<EthereumAppConfig> EthereumLedgerApp::getAppConfig() {
    std::shared_ptr<LedgerConnection> connection = m_connection;
    EthereumAppConfigOperation operation;
    auto sent = connection->sendOperation(operation, &kTransformer);
    co_return co_await std::move(sent);
}

QCoro::Task<std::vector<std::string>> EthereumLedgerApp::getAccounts(std::string path) {
    std::shared_ptr<LedgerConnection> connection = m_connection;
    EthereumWalletAddressOperation operation(levelsOf(path), false, true);
    auto sent = connection->sendOperation(operation, &kTransformer);
    const EthereumAddress address = co_await std::move(sent);
    co_return std::vector<std::string>{address.address};
}

QCoro::Task<qvcommon::Bytes> EthereumLedgerApp::signTransaction(qvcommon::Bytes transaction) {
    std::shared_ptr<LedgerConnection> connection = m_connection;
    EthereumSignTxOperation operation(m_path, std::move(transaction));
    auto sent = connection->sendOperation(operation, &kTransformer);
    co_return co_await std::move(sent);
}

QCoro::Task<qvcommon::Bytes> EthereumLedgerApp::signMessage(qvcommon::Bytes message) {
    std::shared_ptr<LedgerConnection> connection = m_connection;
    EthereumSignMsgOperation operation(m_path, std::move(message));
    auto sent = connection->sendOperation(operation, &kTransformer);
    co_return co_await std::move(sent);
}

QCoro::Task<void> EthereumLedgerApp::getAndProvideERC20TokenInformation(int chainId, std::string contract) {
    auto lookup = getERC20Signatures(chainId, contract);
    const ERC20TokenRecord token = co_await std::move(lookup);
    auto provided = provideERC20TokenInformation(chainId, token.decimals, contract, token.ticker, token.signature);
    co_await std::move(provided);
}

QCoro::Task<void> EthereumLedgerApp::provideERC20TokenInformation(int chainId, std::uint32_t decimals,
                                                                  std::string contract, std::string ticker,
                                                                  std::string signatureHex) {
    std::shared_ptr<LedgerConnection> connection = m_connection;
    EthereumProvideERC20TokenInformationOperation operation(
        erc20TokenInformation(static_cast<std::uint32_t>(chainId), decimals, contract, ticker, signatureHex));
    auto sent = connection->sendOperation(operation, &kTransformer);
    co_await std::move(sent);
}

QCoro::Task<ERC20TokenRecord> EthereumLedgerApp::getERC20Signatures(int chainId, std::string contract) {
    const QUrl url(erc20SignaturesUrl(LedgerEthereumEndpoints::current().cryptoAssetsHost, chainId));
    auto request = ProxyWrapper::instance().get(url, kMaxListBytes);
    const HttpResponse response = co_await std::move(request);
    const ERC20TokenTable table = parseERC20Signatures(listText(response.body));
    const auto found = table.find(std::to_string(chainId) + ":" + lowerCase(contract));
    if (found == table.end())
        throw untrusted(contract, chainId);
    co_return found->second;
}

} // namespace qv::ledger_ethereum
