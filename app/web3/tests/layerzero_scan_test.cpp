#include "web3/layerzero_scan_service.h"

#include "layerzero_scan/fake_layerzero_scan.h"
#include "qstring_printer.h"
#include "run_task.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using Answer = test::FakeLayerZeroScan::Answer;

const QString kHash = QStringLiteral("0x") + QString(64, u'a');

TEST(LayerZeroScan, ChoosesTheFirstMessageAndRefusesEveryWrongType) {
    const struct {
        const char* body;
        std::optional<const char*> guid; // none: no status
    } cases[] = {
        {"[]", std::nullopt},
        {R"({"data": []})", std::nullopt},
        {R"({"data": [{"guid": "A"}, {"guid": "B"}]})", "A"},
        {R"([{"guid": "A"}, {"guid": "B"}])", "A"},
        {R"({"guid": "A", "data": "not a list"})", "A"},
        {R"({"guid": "A"})", "A"},
        {R"([null])", std::nullopt},
        {R"("text")", std::nullopt},
        {"42", std::nullopt},
        {"not json", std::nullopt},
        {R"([1])", std::nullopt},
        {R"({"guid": "A", "status": "DELIVERED"})", std::nullopt},
        {R"({"guid": 7})", std::nullopt},
        {R"({"guid": "A", "status": null, "source": null})", "A"},
        {R"({"guid": "A", "source": {"tx": {"blockNumber": 123}}})", "A"},
        {R"({"guid": "A", "source": {"tx": {"blockNumber": "123"}}})", "A"},
        {R"({"guid": "A", "source": {"tx": {"blockNumber": 1.5}}})", std::nullopt},
        {R"({"guid": "A", "source": {"tx": {"blockTimestamp": "5"}}})", std::nullopt},
        {R"({"guid": "A", "verification": {"dvn": {"dvns": {"x": {"blockNumber": 9}}}}})", "A"},
        {R"({"guid": "A", "verification": {"dvn": {"dvns": {"x": {"blockNumber": "9"}}}}})", std::nullopt},
        {R"({"guid": "A", "verification": {"dvn": {"dvns": {"x": "y"}}}})", std::nullopt},
        {R"({"guid": "A", "destination": {"nativeDrop": []}})", std::nullopt},
        {R"({"guid": "A", "destination": {"lzCompose": {"status": 1}}})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto status = LayerZeroScanService::parseAnswer(QByteArray(c.body));
        ASSERT_EQ(status.has_value(), c.guid.has_value());
        if (status) {
            EXPECT_EQ(status->guid, QString::fromLatin1(*c.guid));
        }
    }
    const auto tx = LayerZeroScanService::parseAnswer(R"({"source": {"tx": {"blockNumber": 123}}})");
    ASSERT_TRUE(tx && tx->source && tx->source->tx);
    EXPECT_EQ(tx->source->tx->blockNumber, QStringLiteral("123"));
    const auto dvn = LayerZeroScanService::parseAnswer(
        R"({"verification": {"dvn": {"dvns": {"x": {"blockNumber": 9}}}}})");
    ASSERT_TRUE(dvn && dvn->verification && dvn->verification->dvn && dvn->verification->dvn->dvns);
    EXPECT_EQ(dvn->verification->dvn->dvns->at(QStringLiteral("x")).blockNumber, 9);
}

TEST(LayerZeroScan, DeliveredAndFailedAreExactNames) {
    const struct {
        const char* body;
        bool delivered;
        bool failed;
    } cases[] = {
        {R"({"status": {"name": "DELIVERED"}})", true, false},
        {R"({"status": {"name": "delivered"}})", false, false},
        {R"({"destination": {"status": "DELIVERED"}})", true, false},
        {R"({"destination": {"status": "SUCCEEDED"}})", true, false},
        {R"({"status": {"name": "SUCCEEDED"}})", false, false},
        {R"({"status": {"name": "FAILED"}})", false, true},
        {R"({"destination": {"status": "FAILED"}})", false, true},
        {R"({"status": {"name": "DELIVERED"}, "destination": {"status": "FAILED"}})", true, true},
        {R"({"status": {"name": "INFLIGHT", "message": "on its way"}})", false, false},
        {R"({})", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto status = LayerZeroScanService::parseAnswer(QByteArray(c.body));
        ASSERT_TRUE(status);
        EXPECT_EQ(status->isDelivered(), c.delivered);
        EXPECT_EQ(status->isFailed(), c.failed);
    }
}

TEST(LayerZeroScan, AsksThePathOfTheHashAndEveryFaultyAnswerIsNoStatus) {
    // No node: every send is unknown to this scan, which answers its faulty forms by switch.
    const auto none = [](const QString&, const QJsonArray&) { return QJsonValue(); };
    test::FakeLayerZeroScan scan(none, QStringLiteral("0x01"), none, QStringLiteral("0x02"));
    const LayerZeroScanEndpoints before = LayerZeroScanEndpoints::current();
    LayerZeroScanEndpoints::replace({scan.baseUrl()});
    for (const Answer answer : {Answer::fromChains, Answer::notFound, Answer::serverError, Answer::emptyList,
                                Answer::emptyData, Answer::wrongTypes}) {
        scan.answer = answer;
        EXPECT_EQ(test::runTask(LayerZeroScanService::getMessageStatus(kHash)), std::nullopt)
            << static_cast<int>(answer);
    }
    ASSERT_EQ(scan.asked.size(), 6u);
    EXPECT_EQ(scan.asked.front(), kHash);
    // A host that does not answer at all is no status too, not an error.
    scan.stopListening();
    EXPECT_EQ(test::runTask(LayerZeroScanService::getMessageStatus(kHash)), std::nullopt);
    LayerZeroScanEndpoints::replace(before);
}

} // namespace
} // namespace qv
