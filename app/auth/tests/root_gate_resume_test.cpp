#include "auth/root_gate.h"
#include "core_services/socket_health_logger.h"
#include "stub_wallet.h"

#include <gtest/gtest.h>

#include <QCoroTask>

namespace qv {
namespace {

class CheckedWallet : public test::StubWallet {
public:
    using StubWallet::StubWallet;
    int checks = 0;
    bool healthy = false;
    QCoro::Task<bool> checkSocketHealth() override {
        ++checks;
        co_return healthy;
    }
};

std::shared_ptr<CheckedWallet> wallet(WalletType type) {
    return std::make_shared<CheckedWallet>(test::walletInfoFor(QStringLiteral("Main"), type), nullptr, type,
                                           std::nullopt);
}

TEST(SocketHealthOnResume, ElectrumWalletsLogTheStatusAndTheCheckOthersNothing) {
    const std::pair<WalletType, bool> cases[] = {
        {WalletType::bitcoin, true},  {WalletType::litecoin, true}, {WalletType::bitcoinCash, true},
        {WalletType::dogecoin, true}, {WalletType::monero, false},  {WalletType::ethereum, false}};
    for (const auto& [type, checked] : cases) {
        SocketHealthLogger::instance().clearLogs();
        auto w = wallet(type);
        QCoro::waitFor(checkSocketHealthOnResume(w));
        const QList<SocketHealthLogEntry>& logs = SocketHealthLogger::instance().logs();
        EXPECT_EQ(w->checks, checked ? 1 : 0) << static_cast<int>(type);
        ASSERT_EQ(logs.size(), checked ? 2 : 0) << static_cast<int>(type);
        if (!checked)
            continue;
        EXPECT_EQ(logs[0].trigger, QStringLiteral("app_resume"));
        EXPECT_FALSE(logs[0].wasReconnected);
        EXPECT_FALSE(logs[0].isHealthy.has_value());
        EXPECT_EQ(logs[0].walletName, QStringLiteral("Main"));
        EXPECT_EQ(logs[0].walletType, type);
        EXPECT_EQ(logs[1].trigger, QStringLiteral("app_resume_socket_health_check"));
        EXPECT_TRUE(logs[1].wasReconnected);
        EXPECT_EQ(logs[1].isHealthy, std::optional<bool>(false));
    }
    SocketHealthLogger::instance().clearLogs();
    QCoro::waitFor(checkSocketHealthOnResume(nullptr));
    EXPECT_TRUE(SocketHealthLogger::instance().logs().isEmpty());
}

} // namespace
} // namespace qv
