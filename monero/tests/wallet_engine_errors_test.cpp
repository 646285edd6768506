// The wallet object over the scripted engine: what it does when the library fails where no real wallet
// fails on demand.

#include "fake_monero_engine.h"
#include "layer_fixtures.h"
#include "wallet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Monero::Wallet;
using Monero::WalletImpl;
using monero_wallet::EngineError;
using qv::test::FakeMoneroEngine;
using qv::test::FakeMoneroEngineScript;

namespace {

using Fixture = drazmel_test::FakeEngineWallet;

EngineError libraryError(const char* text) {
    return EngineError(EngineError::Kind::Wallet, text);
}

TEST(MoneroWalletEngine, StoreKeepsRefreshAsItWasAlsoOnFailure) {
    for (const bool enabled : {true, false}) {
        for (const bool fails : {false, true}) {
            Fixture f;
            if (enabled)
                f.wallet->startRefresh();
            if (fails)
                f.script->fail("store", libraryError("disk full"));
            EXPECT_EQ(f.wallet->store(""), !fails);
            EXPECT_EQ(f.wallet->status(), fails ? Wallet::Status_Error : Wallet::Status_Ok);
            EXPECT_EQ(f.wallet->errorString(), fails ? "disk full" : "");
            EXPECT_EQ(f.script->refreshEnabled.load(), enabled)
                << "enabled " << enabled << " fails " << fails;
            EXPECT_EQ(f.script->count("store"), 1);
            // The engine was stopped before it wrote.
            EXPECT_GE(f.script->count("stop"), 1);
        }
    }
}

TEST(MoneroWalletEngine, StoreToANewPathMovesTheWallet) {
    Fixture f;
    ASSERT_TRUE(f.wallet->store("/elsewhere/w"));
    EXPECT_EQ(f.script->count("storeTo"), 1);
    EXPECT_EQ(f.script->count("store"), 0);
}

TEST(MoneroWalletEngine, CloseOfACriticalWalletWritesNothing) {
    Fixture f;
    f.script->fail("load", libraryError("invalid password"));
    EXPECT_FALSE(f.wallet->open("/w", "bad"));
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Critical);
    const int writes = f.script->writes;
    EXPECT_TRUE(f.wallet->close(true));
    EXPECT_EQ(f.script->writes, writes);
    EXPECT_EQ(f.script->count("deinit"), 1);
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);
}

TEST(MoneroWalletEngine, CloseThatFailsIsCritical) {
    Fixture f;
    f.script->fail("deinit", libraryError("cannot release"));
    EXPECT_FALSE(f.wallet->close(false));
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Critical);
    EXPECT_EQ(f.wallet->errorString(), "cannot release");
}

TEST(MoneroWalletEngine, CreatingFailuresCarryTheLibraryText) {
    const struct {
        const char* name;
        const char* operation;
        std::function<bool(WalletImpl&)> run;
        int status;
        const char* error;
    } cases[] = {
        {"create", "generateRandom", [](WalletImpl& w) { return w.create("/w", "", "English"); },
         Wallet::Status_Critical, "boom"},
        {"device", "restoreFromDevice", [](WalletImpl& w) { return w.recoverFromDevice("/w", "", "Trezor"); },
         Wallet::Status_Error, "failed to generate new wallet: boom"},
        {"open", "load", [](WalletImpl& w) { return w.open("/w", ""); }, Wallet::Status_Critical, "boom"},
        {"spend key", "generateFromRecoveryKey",
         [](WalletImpl& w) {
             return w.recoverDeterministicWalletFromSpendKey("/w", "", "English", std::string(64, '1'));
         },
         Wallet::Status_Critical, "boom"},
        {"password", "changePassword", [](WalletImpl& w) { return w.setPassword("new"); },
         Wallet::Status_Error, "boom"},
        {"device pin", "setDevicePin", [](WalletImpl& w) { return w.setDevicePin("1234"); },
         Wallet::Status_Error, "boom"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.script->fail(c.operation, libraryError("boom"));
        EXPECT_FALSE(c.run(*f.wallet)) << c.name;
        EXPECT_EQ(f.wallet->status(), c.status) << c.name;
        EXPECT_EQ(f.wallet->errorString(), c.error) << c.name;
    }
}

TEST(MoneroWalletEngine, AGetterWhoseDeviceFailsReportsInsteadOfThrowing) {
    Fixture f;
    ASSERT_EQ(f.wallet->address(), "fake-address-0-0");
    f.script->fail("address", libraryError("device not answering"));
    f.script->fail("secretViewKey", libraryError("device not answering"));
    EXPECT_EQ(f.wallet->address(), "");
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Error);
    EXPECT_EQ(f.wallet->errorString(), "device not answering");
    EXPECT_EQ(f.wallet->secretViewKey(), "");
}

TEST(MoneroWalletEngine, DestroyingAWalletNeverWritesIt) {
    auto script = std::make_shared<FakeMoneroEngineScript>();
    {
        WalletImpl wallet(std::make_unique<FakeMoneroEngine>(script), Monero::MAINNET);
        wallet.startRefresh();
    }
    EXPECT_EQ(script->writes, 0);
    EXPECT_EQ(script->count("deinit"), 1);
    EXPECT_FALSE(script->refreshEnabled);
}

} // namespace

TEST(MoneroWalletEngine, DeviceOperationsReportAsEachIsMeantTo) {
    Fixture f;
    // A payment id shown with the address is a short one; anything else never reaches the device.
    for (const char* bad : {"xyz", "0123456789abcde", "0123456789abcdef0", "0123456789abcdeg",
                            "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}) {
        try {
            f.wallet->deviceShowAddress(0, 1, bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Invalid payment ID") << bad;
        }
    }
    EXPECT_EQ(f.script->count("deviceShowAddress"), 0);
    f.wallet->deviceShowAddress(0, 1, "0123456789ABCDEF");
    f.wallet->deviceShowAddress(0, 1, "");
    EXPECT_EQ(f.script->count("deviceShowAddress"), 2);
    // The device's own failure reaches the caller.
    f.script->fail("deviceShowAddress", libraryError("device not answering"));
    EXPECT_THROW(f.wallet->deviceShowAddress(0, 0, ""), EngineError);

    EXPECT_TRUE(f.wallet->reconnectDevice());
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Ok);
    f.script->fail("reconnectDevice", libraryError("no device"));
    EXPECT_FALSE(f.wallet->reconnectDevice());
    EXPECT_EQ(f.wallet->status(), Wallet::Status_Error);
    EXPECT_EQ(f.wallet->errorString(), "no device");
}
