#include "address_book_test_support.h"
#include "fake_payjoin_servers.h"
#include "payjoin_test_wallet.h"

#include "core/payjoin_session.h"
#include "core_services/payment_uri.h"

namespace qv {
namespace {

class PayjoinAddressBookTest : public test::AddressBookTest {
protected:
    void SetUp() override {
        AddressBookTest::SetUp();
        store.registerAdapter(std::make_shared<PayjoinSessionAdapter>());
        wallet.network = QStringLiteral("bitcoin");
        manager = std::make_unique<payjoin::PayjoinManager>(
            payjoin::PayjoinStorage(store.openBox("PayjoinSessions")), wallet,
            payjoin::PayjoinEndpoints{{relay1.url(), relay2.url(), relay3.url()}, directory.url()});
        manager->setPrinter([](const QString&) {});
    }
    void TearDown() override {
        manager.reset();
        AddressBookTest::TearDown();
    }

    QTemporaryDir boxes;
    qvbox::BoxStore store{boxes.path().toStdString()};
    test::FakePayjoinDirectory directory;
    test::FakeOhttpRelay relay1{directory}, relay2{directory}, relay3{directory};
    test::TestWallet wallet{QStringLiteral("w"), 9, boxes.filePath(QStringLiteral("wallet"))};
    std::unique_ptr<payjoin::PayjoinManager> manager;
};

TEST_F(PayjoinAddressBookTest, InitPayjoinShowsTheReceiversEndpointInPaymentUris) {
    const auto book = test::initialisedBook(test::bookParams());
    EXPECT_FALSE(book->payjoinEndpoint.get().has_value());
    book->setPayjoinManager(manager.get());
    test::runTask(book->initPayjoin());
    ASSERT_TRUE(book->payjoinEndpoint.get().has_value());
    const QString endpoint = *book->payjoinEndpoint.get();
    EXPECT_TRUE(endpoint.startsWith(directory.url().toUpper() + "/"));
    EXPECT_EQ(endpoint, QString::fromStdString(book->currentReceiver->endpoint()));
    // The receiver is for the wallet's payjoin-compatible address, on the wallet's own network.
    const auto uri = qvpayjoin::parsePjUri(book->currentReceiver->pjUri());
    EXPECT_EQ(QString::fromStdString(uri.address), book->payjoinCompatibleAddress());
    EXPECT_TRUE(book->getPaymentUri(QStringLiteral("0.001"))->toString().contains("pj="));

    // A new receiver once the current one is taken: a new endpoint.
    payjoin::PayjoinStorage(store.box("PayjoinSessions"))
        .markReceiverSessionInProgress(QString::fromStdString(book->currentReceiver->id()));
    test::runTask(book->newPayjoinReceiver());
    EXPECT_NE(*book->payjoinEndpoint.get(), endpoint);
    EXPECT_TRUE(manager->isRunning(QString::fromStdString(book->currentReceiver->id())));

    manager->cleanupSessions();
    book->clearPayjoinReceiver();
    EXPECT_FALSE(book->payjoinEndpoint.get().has_value());
}

TEST_F(PayjoinAddressBookTest, ConnectivityFailuresLeaveNoEndpointAndOtherFailuresReachTheCaller) {
    const auto book = test::initialisedBook(test::bookParams());
    book->setPayjoinManager(manager.get());
    relay1.stopListening();
    relay2.stopListening();
    relay3.stopListening();
    EXPECT_NO_THROW(test::runTask(book->initPayjoin()));
    EXPECT_FALSE(book->payjoinEndpoint.get().has_value());

    // A wallet on a network without payjoin parameters is told so.
    wallet.network = QStringLiteral("dogecoin");
    payjoin::PayjoinManager other(payjoin::PayjoinStorage(store.box("PayjoinSessions")), wallet);
    book->setPayjoinManager(&other);
    EXPECT_THROW(test::runTask(book->initPayjoin()), std::runtime_error);
}

} // namespace
} // namespace qv
