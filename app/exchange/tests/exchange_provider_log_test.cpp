#include "exchange/exchange_provider_logger.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace qv {
namespace {

ExchangeProviderLogEntry entry(const ExchangeProviderDescription* provider, bool success) {
    ExchangeProviderLogEntry e;
    e.timestamp = QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9, 123));
    e.provider = provider;
    e.function = QStringLiteral("fetchRate");
    e.requestData = {
        {QStringLiteral("from"), QStringLiteral("BTC")},
        {QStringLiteral("body"), QVariantMap{{QStringLiteral("amount"), QStringLiteral("0.5")}}}};
    e.isSuccess = success;
    if (success)
        e.responseData = QVariantMap{{QStringLiteral("rate"), 12.5}};
    else
        e.error = QStringLiteral("Unexpected http status: 500");
    return e;
}

TEST(ExchangeProviderLogEntry, JsonHasEveryKeyInOrder) {
    EXPECT_EQ(
        entry(&ExchangeProviderDescription::sideShift(), true).toJson(),
        QByteArray(R"({"timestamp":"2025-03-01T14:05:09.123","provider":"SideShift","function":"fetchRate",)"
                   R"("error":null,"stackTrace":null,"callStack":null,)"
                   R"("requestData":{"body":{"amount":"0.5"},"from":"BTC"},"responseData":{"rate":12.5},)"
                   R"("isSuccess":true})"));
    const QJsonObject failed = QJsonDocument::fromJson(entry(nullptr, false).toJson()).object();
    EXPECT_TRUE(failed.value(QStringLiteral("provider")).isNull());
    EXPECT_EQ(failed.value(QStringLiteral("error")).toString(),
              QStringLiteral("Unexpected http status: 500"));
    EXPECT_TRUE(failed.value(QStringLiteral("responseData")).isNull());
    EXPECT_TRUE(failed.contains(QStringLiteral("callStack")));
}

TEST(ExchangeProviderLogEntry, TextHasOnlyTheLinesThatApply) {
    EXPECT_EQ(entry(&ExchangeProviderDescription::exolix(), true).toLogString(),
              QStringLiteral("Provider: Exolix\nFunction: fetchRate\nTimestamp: 2025-03-01T14:05:09.123\n"
                             "Success: true\nRequest: {\"body\":{\"amount\":\"0.5\"},\"from\":\"BTC\"}\n"
                             "Response: {\"rate\":12.5}\n---\n"));
    ExchangeProviderLogEntry failed = entry(nullptr, false);
    failed.stackTrace = QStringLiteral("#0 somewhere");
    EXPECT_EQ(
        failed.toLogString(),
        QStringLiteral("Provider: Unknown/Empty\nFunction: fetchRate\nTimestamp: 2025-03-01T14:05:09.123\n"
                       "Success: false\nError: Unexpected http status: 500\nStackTrace: #0 somewhere\n"
                       "Request: {\"body\":{\"amount\":\"0.5\"},\"from\":\"BTC\"}\n---\n"));
}

TEST(ExchangeProviderLogger, KeepsNewestFirstAndTrimsTo100Past200) {
    ExchangeProviderLogger::clearLogs();
    EXPECT_EQ(ExchangeProviderLogger::getLogsAsText(), QStringLiteral("No exchange provider logs available"));
    EXPECT_EQ(ExchangeProviderLogger::getLogsAsJson(), QByteArray("[]"));

    for (int i = 0; i < 200; ++i)
        ExchangeProviderLogger::logSuccess(QStringLiteral("call%1").arg(i),
                                           ExchangeProviderDescription::sideShift(),
                                           {{QStringLiteral("i"), i}}, {});
    EXPECT_EQ(ExchangeProviderLogger::logs().size(), 200);
    ExchangeProviderLogger::logError(QStringLiteral("boom"), QStringLiteral("call200"), nullptr, {});
    const QList<ExchangeProviderLogEntry> kept = ExchangeProviderLogger::logs();
    ASSERT_EQ(kept.size(), 100);
    EXPECT_EQ(kept.first().function, QStringLiteral("call200"));
    EXPECT_FALSE(kept.first().isSuccess);
    EXPECT_EQ(kept.first().error, QStringLiteral("boom"));
    EXPECT_EQ(kept.last().function, QStringLiteral("call101"));

    const QJsonArray json = QJsonDocument::fromJson(ExchangeProviderLogger::getLogsAsJson()).array();
    ASSERT_EQ(json.size(), 100);
    EXPECT_EQ(json.first().toObject().value(QStringLiteral("function")).toString(),
              QStringLiteral("call200"));

    const QString text = ExchangeProviderLogger::getLogsAsText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Exchange Provider Logs\nGenerated: ")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("\nTotal logs: 100\nSuccess logs: 99\nError logs: 1\n\nProvider: "
                                     "Unknown/Empty\nFunction: call200\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("---\n\n")));
    ExchangeProviderLogger::clearLogs();
    EXPECT_TRUE(ExchangeProviderLogger::logs().isEmpty());
}

} // namespace
} // namespace qv
