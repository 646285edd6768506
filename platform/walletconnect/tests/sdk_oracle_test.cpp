#include "sdk_oracle.h"

#include <gtest/gtest.h>

#include <QJsonArray>

// The oracle runs the SDK with every way to the network closed; each one it tries is refused.
TEST(SdkOracle, opensNoConnection) {
    const QJsonArray answers = qvwc::test::askSdk({QJsonObject{{"op", "networkGuard"}}});
    ASSERT_EQ(answers.size(), 1);
    const QJsonObject a = answers[0].toObject();
    ASSERT_TRUE(a.value("ok").toBool()) << a.value("error").toString().toStdString();
    EXPECT_GE(a.value("tried").toArray().size(), 8);
    EXPECT_EQ(a.value("refused").toArray(), a.value("tried").toArray());
}
