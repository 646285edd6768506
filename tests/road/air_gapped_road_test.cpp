// The road of an air-gapped signer's animated codes through the running application: the send flow's
// opener from the application's registry shows the animated page on the root navigator with a PSBT's two
// formats; a scanner reads the UR part off the window, the format card opens the dialog, which switches to
// the BBQr frames in upper case; going back ends the page without a signed answer. Every current node
// points at a closed loopback port.

#include "core_services/hardware/animated_qr_page_opener.h"
#include "core_services/service_registry.h"
#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "app_road.h"
#include "qr_test_support.h"
#include "wait_until.h"

#include "qvcommon/encoding.h"

#include <QAbstractButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::AppRoad;

quint16 closedPort() {
    QTcpServer server;
    EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    return server.serverPort();
}

::testing::AssertionResult pageChecks(const AppRoad& road) {
    if (auto r = road.noSidewaysOverflow(); !r)
        return r;
    if (auto r = road.backOnPushedPage(); !r)
        return r;
    return road.tabReachesEveryInput();
}

QString readBack(const AppRoad& road) {
    QWidget* code = road.find(QStringLiteral("urqr_code"));
    if (!code)
        return {};
    const ZXing::Result result = test::readQrCode(*code);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

QCoro::Task<> openAndKeep(std::shared_ptr<AnimatedQrPageOpener> opener, QMap<QString, QString> formats,
                          std::optional<bool>* answer) {
    auto opened = opener->open(std::move(formats));
    const bool signedResult = co_await std::move(opened);
    *answer = signedResult;
}

TEST(AirGappedRoad, TheAnimatedPageShowsBothFormatsInTheWindowAndEndsWithoutAnAnswerWhenLeft) {
    AppRoad road{AppRoad::loopbackOptions(QString(), closedPort())};
    ASSERT_TRUE(road.start());
    ASSERT_TRUE(road.setUpPin(QStringLiteral("2580")));

    qvcommon::Bytes psbt = qvcommon::fromHex("70736274ff01007102000000");
    for (int i = 0; psbt.size() < 420; ++i)
        psbt.push_back(static_cast<std::uint8_t>(i * 53 + 7));
    // Key-sorted, as the wallet hands them over.
    QMap<QString, QString> formats;
    QStringList urParts;
    QStringList bbqrFrames;
    for (const auto& [key, text] : btc::psbtQrFormats(psbt)) {
        formats.insert(QString::fromStdString(key), QString::fromStdString(text));
        (key == btc::kUrQrFormat ? urParts : bbqrFrames) = QString::fromStdString(text).split(QLatin1Char('\n'));
    }
    std::optional<bool> answer;
    [[maybe_unused]] auto running = openAndKeep(serviceRegistry().get<AnimatedQrPageOpener>(), formats, &answer);

    ASSERT_TRUE(road.waitForPage(QStringLiteral("animated_ur_page")));
    EXPECT_TRUE(pageChecks(road));
    EXPECT_TRUE(road.imagesFound());
    // The UR parts come first: the frames a scanner reads off the window are among them.
    ASSERT_TRUE(test::waitUntil([&] { return urParts.contains(readBack(road)); }));
    road.shoot(QStringLiteral("air_gapped_01_ur"));

    ASSERT_TRUE(road.tap(QStringLiteral("qr_format_card")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("qr_format_entry_1")));
    EXPECT_TRUE(road.tabReachesEveryInputOf(road.find(QStringLiteral("qr_format_selection_dialog"))));
    road.shoot(QStringLiteral("air_gapped_02_format_dialog"));
    ASSERT_TRUE(road.tap(QStringLiteral("qr_format_entry_1")));
    ASSERT_TRUE(test::waitUntil([&] { return bbqrFrames.contains(readBack(road)); }));
    EXPECT_EQ(readBack(road), readBack(road).toUpper());
    EXPECT_EQ(road.labelText(QStringLiteral("qr_format_name")), "ColdCard");
    road.shoot(QStringLiteral("air_gapped_03_bbqr"));

    ASSERT_TRUE(road.tap(QStringLiteral("qr_format_info")));
    ASSERT_TRUE(road.waitFor(QStringLiteral("qr_format_info_sheet")));
    road.shoot(QStringLiteral("air_gapped_04_format_info"));
    road.press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return !road.find(QStringLiteral("qr_format_info_sheet")); }));

    auto* page = road.page();
    ASSERT_TRUE(page);
    auto* back = page->findChild<QAbstractButton*>(QStringLiteral("back_button"));
    if (back)
        QTest::mouseClick(back, Qt::LeftButton);
    else
        road.press(Qt::Key_Escape);
    ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(*answer);
}

} // namespace
} // namespace qv
