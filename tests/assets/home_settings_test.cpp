// The token list settings over real EVM wallets made by the lifecycle: the scam checks against the
// token-metadata and explorer fakes (scripted per address, recording what they were asked), the symbol
// checks against the engine's built-in tokens, and adding a token on ganache and deleting it with its
// history rows.

#include "assets/fiat_conversion_service.h"
#include "assets/home_settings_view_model.h"
#include "core/app_database.h"
#include "core/erc20_token.h"
#include "core/qt_timer_scheduler.h"
#include "core/wallet_addresses.h"
#include "core/wallet_info.h"
#include "lifecycle/wallet_new_vm.h"
#include "proxies/proxy_globals.h"
#include "proxies/wallet_service_table.h"
#include "wallets/evm/evm_chain_transaction_info.h"
#include "wallets/evm/evm_endpoints.h"
#include "wallets/evm/proxy/evm_proxy_registration.h"

#include "evm_explorer/ganache_explorer.h"
#include "evm_fixtures.h"
#include "evm_token_api/fake_token_api.h"
#include "ganache_node.h"
#include "installation_test.h"
#include "price_service/fake_price_service.h"
#include "qstring_printer.h"
#include "run_task.h"
#include "test_certificate.h"
#include "wait_until.h"

#include "qvcommon/abi.h"
#include "qvcommon/encoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::runTask;

// The fixture token's code stands at this address on the node.
const QString kToken = QStringLiteral("0x00000000000000000000000000000000000C0FFE");
// Another, which the page hands over marked as a potential scam.
const QString kScamToken = QStringLiteral("0x0000000000000000000000000000000000005CA3");

quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

QString contractNo(int n) {
    return QStringLiteral("0x%1").arg(n, 40, 10, QChar(u'0'));
}

QByteArray json(const QJsonValue& value) {
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QJsonObject metadataRecord(std::optional<bool> possibleSpam, std::optional<int> score) {
    QJsonObject record{{QStringLiteral("address"), QStringLiteral("0x")},
                       {QStringLiteral("symbol"), QStringLiteral("X")},
                       {QStringLiteral("verified_contract"), false}};
    if (possibleSpam)
        record.insert(QStringLiteral("possible_spam"), *possibleSpam);
    if (score)
        record.insert(QStringLiteral("security_score"), *score);
    return record;
}

class HomeSettingsTest : public test::InstallationTest {
protected:
    static void SetUpTestSuite() { registerEvmProxy(); }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        m_previousScheduler = reactive::setDefaultScheduler(&m_scheduler);
        m_endpoints = evmchain::EvmEndpoints::current();
        const auto& certificate = test::loopbackCertificate();
        explorer.useTls(certificate.certificate, certificate.key);
        rates.useTls(certificate.certificate, certificate.key);
        useKeys(true);
        for (const QString& contract : {kToken, kScamToken})
            ganache.rpc(QStringLiteral("evm_setAccountCode"), {contract, test::fixtureTokenCode()});
        Node::Params node;
        node.uri = ganache.hostPort();
        node.type = WalletType::ethereum;
        node.useSSL = false;
        settings->saveCurrentNode(Node(node), WalletType::ethereum);
        Node::Params closed;
        closed.uri = QStringLiteral("127.0.0.1:%1").arg(closedPort());
        closed.type = WalletType::robinhood;
        closed.useSSL = false;
        settings->saveCurrentNode(Node(closed), WalletType::robinhood);
    }
    void TearDown() override {
        m_vm.reset();
        for (const auto& wallet : m_wallets)
            runTask(wallet->close(true));
        evmchain::EvmEndpoints::replace(m_endpoints);
        InstallationTest::TearDown();
        reactive::setDefaultScheduler(m_previousScheduler);
    }

    WalletServiceFactory services() override {
        return [](WalletType type) { return requireWalletServiceFor(type, {}); };
    }

    void useKeys(bool withKeys) {
        evmchain::EvmEndpoints local = m_endpoints;
        local.explorerHost = explorer.host();
        local.explorerKey = withKeys ? explorer.key() : QString();
        local.tokenApiHost = tokenApi.host();
        local.tokenApiKey = withKeys ? tokenApi.key() : QString();
        local.backendHost.clear();
        evmchain::EvmEndpoints::replace(local);
    }

    // A wallet made by the lifecycle, current, with the view model over it.
    HomeSettingsViewModel& open(WalletType type) {
        const auto vm = std::make_shared<WalletNewVM>(NewWalletArguments{type, std::nullopt, false}, appStore,
                                                      creationService(type), seedSettings());
        reactive::runInAction([&] { vm->name.set(enumName(type)); });
        runTask(vm->create());
        EXPECT_EQ(vm->state.get(), ExecutionState::success()) << vm->state.get().text.toStdString();
        m_wallets.push_back(appStore->wallet.get());
        m_balances =
            std::make_shared<BalanceViewModel>(appStore, std::make_shared<FiatConversionStore>(), settings);
        m_vm.reset();
        auto priceApi = std::make_shared<PriceApiClient>([this] {
            return PriceServiceConfig{QStringLiteral("127.0.0.1:") + QString::number(rates.port()),
                                      QStringLiteral("rates.onion"), QStringLiteral("test-key")};
        });
        m_vm = std::make_shared<HomeSettingsViewModel>(
            settings, m_balances,
            std::make_shared<FiatConversionService>(
                FiatConversionService::Sources{priceApi, nullptr, [] { return QString(); }}));
        return *m_vm;
    }

    test::GanacheNode ganache{test::GanacheNode::Options{}};
    test::GanacheExplorer explorer{ganache.port(), QStringLiteral("EXPLORERKEY")};
    test::FakeTokenApi tokenApi{QStringLiteral("TOKENKEY")};
    test::FakePriceService rates;
    std::vector<std::shared_ptr<WalletBase>> m_wallets;
    std::shared_ptr<BalanceViewModel> m_balances;
    std::shared_ptr<HomeSettingsViewModel> m_vm;

private:
    evmchain::EvmEndpoints m_endpoints;
    QtTimerScheduler m_scheduler;
    reactive::Scheduler* m_previousScheduler = nullptr;
};

TEST_F(HomeSettingsTest, FlagsAContractThatEitherServiceDistrusts) {
    HomeSettingsViewModel& vm = open(WalletType::ethereum);
    struct Case {
        const char* what;
        std::optional<test::FakeTokenApi::Answer> metadata;  // none: an unflagged record
        std::optional<test::GanacheExplorer::Answer> source; // none: the source is verified
        bool scam;
    };
    const QByteArray verified = json(QJsonObject{
        {QStringLiteral("status"), QStringLiteral("1")},
        {QStringLiteral("result"), QJsonArray{QJsonObject{{QStringLiteral("ABI"), QStringLiteral("[]")}}}}});
    const Case cases[] = {
        {"both trust it", std::nullopt, std::nullopt, false},
        {"possible spam",
         test::FakeTokenApi::Answer{200, json(QJsonArray{metadataRecord(true, std::nullopt)})}, std::nullopt,
         true},
        {"score 39", test::FakeTokenApi::Answer{200, json(QJsonArray{metadataRecord(false, 39)})},
         std::nullopt, true},
        {"score 40", test::FakeTokenApi::Answer{200, json(QJsonArray{metadataRecord(false, 40)})},
         std::nullopt, false},
        {"metadata 500", test::FakeTokenApi::Answer{500, "oops"}, std::nullopt, true},
        {"metadata 401 with a list",
         test::FakeTokenApi::Answer{401, json(QJsonArray{metadataRecord(false, 90)})}, std::nullopt, false},
        {"metadata not JSON", test::FakeTokenApi::Answer{200, "<html>"}, std::nullopt, true},
        {"a text where a boolean belongs",
         test::FakeTokenApi::Answer{200, json(QJsonArray{QJsonObject{
                                             {QStringLiteral("verified_contract"), QStringLiteral("yes")}}})},
         std::nullopt, true},
        {"a 16 MiB metadata body", test::FakeTokenApi::Answer{200, QByteArray(16 << 20, ' ')}, std::nullopt,
         true},
        {"explorer status 0", std::nullopt,
         test::GanacheExplorer::Answer{
             200, json(QJsonObject{{QStringLiteral("status"), QStringLiteral("0")},
                                   {QStringLiteral("result"), QStringLiteral("NOTOK")}})},
         true},
        {"not verified", std::nullopt,
         test::GanacheExplorer::Answer{
             200, json(QJsonObject{
                      {QStringLiteral("status"), QStringLiteral("1")},
                      {QStringLiteral("result"),
                       QJsonArray{QJsonObject{
                           {QStringLiteral("ABI"), QStringLiteral("Contract source code not verified")}}}}})},
         true},
        {"explorer 500", std::nullopt, test::GanacheExplorer::Answer{500, "oops"}, true},
        {"explorer not JSON", std::nullopt, test::GanacheExplorer::Answer{200, "<html>"}, true},
        {"a 16 MiB explorer body", std::nullopt,
         test::GanacheExplorer::Answer{200, QByteArray(16 << 20, ' ')}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString address = contractNo(++n);
        tokenApi.metadataAnswers[address.toLower()] =
            c.metadata.value_or(test::FakeTokenApi::Answer{200, json(QJsonArray{metadataRecord(false, 80)})});
        explorer.sourceCodeAnswers[address.toLower()] =
            c.source.value_or(test::GanacheExplorer::Answer{200, verified});
        EXPECT_EQ(runTask(vm.checkIfERC20TokenContractAddressIsAPotentialScamAddress(address)), c.scam);
        EXPECT_FALSE(vm.isValidatingContractAddress.get());
    }
    // Each check asked each service once, with its key.
    ASSERT_EQ(tokenApi.requests.size(), std::size(cases));
    EXPECT_TRUE(tokenApi.requests.back().target.contains("chain=eth"));

    // Without keys nothing is sent and the contract counts as a potential scam.
    useKeys(false);
    const std::size_t asked = tokenApi.requests.size();
    const std::size_t explorerAsked = explorer.targets.size();
    EXPECT_TRUE(runTask(vm.checkIfERC20TokenContractAddressIsAPotentialScamAddress(contractNo(1))));
    EXPECT_EQ(tokenApi.requests.size(), asked);
    EXPECT_EQ(explorer.targets.size(), explorerAsked);
}

TEST_F(HomeSettingsTest, OnTheRobinhoodChainOnlyTheExplorerDecides) {
    HomeSettingsViewModel& vm = open(WalletType::robinhood);
    const QString address = contractNo(1);
    tokenApi.metadataAnswers[address.toLower()] =
        test::FakeTokenApi::Answer{200, json(QJsonArray{metadataRecord(true, 0)})};
    explorer.sourceCodeAnswers[address.toLower()] = test::GanacheExplorer::Answer{
        200, json(QJsonObject{{QStringLiteral("status"), QStringLiteral("1")},
                              {QStringLiteral("result"),
                               QJsonArray{QJsonObject{{QStringLiteral("ABI"), QStringLiteral("[]")}}}}})};
    EXPECT_FALSE(runTask(vm.checkIfERC20TokenContractAddressIsAPotentialScamAddress(address)));
    EXPECT_TRUE(tokenApi.requests.empty());
    ASSERT_FALSE(explorer.targets.empty());
    EXPECT_TRUE(explorer.targets.back().contains("chainid=4663"));
}

TEST_F(HomeSettingsTest, ChecksSymbolsAndAddressesAgainstTheBuiltInTokens) {
    HomeSettingsViewModel& vm = open(WalletType::ethereum);
    const auto usdt = evm()->getDefaultTokensByChainId(1);
    QString tetherContract;
    for (const auto& token : usdt)
        if (token->symbol() == QStringLiteral("USDT"))
            tetherContract = token->contractAddress();
    ASSERT_FALSE(tetherContract.isEmpty());
    EXPECT_TRUE(vm.checkIfTokenIsWhitelisted(tetherContract.toUpper().replace("0X", "0x")));
    EXPECT_FALSE(vm.checkIfTokenIsWhitelisted(kToken));
    struct Case {
        QString symbol;
        bool matches;
    };
    const Case cases[] = {{QStringLiteral("USDT"), true},      {QStringLiteral(" usdt "), true},
                          {QStringLiteral("USD\u0422"), true}, // a Cyrillic Te
                          {QStringLiteral("\u0055SDT"), true}, {QStringLiteral("USDX"), false},
                          {QStringLiteral("  "), false}};
    for (const Case& c : cases)
        EXPECT_EQ(vm.checkIfTokenSymbolMatchesDefaultToken(c.symbol), c.matches) << c.symbol.toStdString();
}

TEST_F(HomeSettingsTest, AddsATokenOnTheNodeAndDeletesIt) {
    HomeSettingsViewModel& vm = open(WalletType::ethereum);
    const std::shared_ptr<WalletBase> wallet = m_wallets.back();
    Node::Params node;
    node.uri = ganache.hostPort();
    node.type = WalletType::ethereum;
    node.useSSL = false;
    runTask(wallet->connectToNode(std::make_shared<Node>(node)));
    const QString owner = wallet->walletAddresses().address();
    // The fixture token's open mint, sent by the node's first account.
    const QString payer = ganache.rpc(QStringLiteral("eth_accounts")).toArray().at(0).toString();
    const qvcommon::Bytes mint = qvcommon::abi::encodeCall(
        "mint(address,uint256)",
        {qvcommon::abi::Value::address(owner.toStdString()), qvcommon::abi::Value::integer(2500000)});
    const QString minted =
        ganache
            .rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), payer},
                              {QStringLiteral("to"), kToken},
                              {QStringLiteral("data"),
                               QStringLiteral("0x") + QString::fromStdString(qvcommon::toHex(mint))}}})
            .toString();
    // And a payment in the native coin, whose row must outlive the token.
    const QString paid =
        ganache
            .rpc(QStringLiteral("eth_sendTransaction"),
                 {QJsonObject{{QStringLiteral("from"), payer},
                              {QStringLiteral("to"), owner},
                              {QStringLiteral("value"), QStringLiteral("0xde0b6b3a7640000")}}})
            .toString();
    ASSERT_FALSE(minted.isEmpty());
    ASSERT_FALSE(paid.isEmpty());

    const CryptoCurrency::Ptr details = runTask(vm.getToken(kToken));
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(vm.checkIfTokenIsAlreadyAdded(kToken));
    runTask(vm.addToken(kToken, details));
    EXPECT_FALSE(vm.isAddingToken.get());

    const auto rows = Erc20Token::selectList(QStringLiteral("walletName = ? AND contractAddress = ?"),
                                             {wallet->walletInfo()->name, kToken.toLower()});
    ASSERT_EQ(rows.size(), 1) << "stored under the lower-case address";
    EXPECT_TRUE(vm.checkIfTokenIsAlreadyAdded(kToken));
    CryptoCurrency::Ptr added;
    for (const CryptoCurrency::Ptr& token : vm.tokens.values())
        if (vm.getTokenAddressBasedOnWallet(*token) == kToken.toLower())
            added = token;
    ASSERT_NE(added, nullptr) << "listed";
    ASSERT_TRUE(wallet->balance.contains(added));
    EXPECT_EQ((*wallet->balance.get(added))->available().amount(), BigInt(2500000))
        << "the token's balanceOf";

    // The new token's price, once asked; a potential scam is asked nothing and gets none.
    EXPECT_TRUE(test::waitUntil([&] { return m_balances->fiatConvertationStore->prices.contains(added); }));
    Erc20Token::Args flagged;
    flagged.contractAddress = kScamToken;
    flagged.decimal = 18;
    flagged.name = QStringLiteral("Look-alike");
    flagged.symbol = QStringLiteral("USDT");
    flagged.isPotentialScam = true;
    const qsizetype asked = rates.requests.size();
    runTask(vm.addToken(kScamToken, std::make_shared<Erc20Token>(flagged)));
    EXPECT_TRUE(vm.checkIfTokenIsAlreadyAdded(kScamToken));
    QCoreApplication::processEvents();
    EXPECT_EQ(rates.requests.size(), asked);
    int listed = 0;
    for (const CryptoCurrency::Ptr& token : vm.tokens.values())
        if (vm.getTokenAddressBasedOnWallet(*token) == kScamToken.toLower()) {
            ++listed;
            EXPECT_TRUE(token->isPotentialScam());
            EXPECT_FALSE(m_balances->fiatConvertationStore->prices.contains(token));
        }
    EXPECT_EQ(listed, 1);

    // The history read from the explorer holds the token's mint and the native payment.
    runTask(wallet->updateTransactionsHistory());
    const auto& history = wallet->transactionHistory().transactions;
    const auto mintRow = history.get(minted);
    ASSERT_TRUE(mintRow.has_value()) << "the token's transfer is in the history";
    const auto tokenRow = std::dynamic_pointer_cast<evmchain::EVMChainTransactionInfo>(*mintRow);
    ASSERT_NE(tokenRow, nullptr);
    EXPECT_EQ(tokenRow->contractAddress.value_or(QString()).toLower(), kToken.toLower());
    EXPECT_EQ(tokenRow->tokenSymbol, added->title());
    ASSERT_TRUE(history.contains(paid)) << "the native payment is in the history";

    runTask(vm.deleteToken(added));
    EXPECT_FALSE(vm.isDeletingToken.get());
    EXPECT_TRUE(Erc20Token::selectList(QStringLiteral("walletName = ? AND contractAddress = ?"),
                                       {wallet->walletInfo()->name, kToken.toLower()})
                    .isEmpty());
    EXPECT_FALSE(vm.checkIfTokenIsAlreadyAdded(kToken));
    for (const CryptoCurrency::Ptr& token : vm.tokens.values())
        EXPECT_NE(vm.getTokenAddressBasedOnWallet(*token), kToken.toLower());
    EXPECT_FALSE(history.contains(minted)) << "the token's rows go with it";
    EXPECT_TRUE(history.contains(paid)) << "the native coin's rows stay";
}

} // namespace
} // namespace qv
