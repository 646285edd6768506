#include "ui/new/bridge/bridge_history_page.h"

#include "web3/bridge_transfers_store.h"

#include "core/app_database.h"
#include "core/app_directory.h"

#include "app_directory_scope.h"
#include "kit_themed_test.h"
#include "l10n_pseudo_walk.h"
#include "page_test_support.h"
#include "qstring_printer.h"
#include "wait_until.h"

#include "ui/classic/routing/navigator.h"
#include "ui/new/kit/kit_style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// The history of one wallet over the real store: its transfers only, split by status.
class StoreHistory : public BridgeHistoryViewModelInterface {
public:
    StoreHistory(std::shared_ptr<BridgeTransfersStore> store, QString walletName)
        : m_store(std::move(store)), m_wallet(std::move(walletName)) {}
    std::vector<BridgeTransfer> activeTransfers() const override {
        return of(m_store->activeTransfers.get());
    }
    std::vector<BridgeTransfer> pastTransfers() const override { return of(m_store->pastTransfers.get()); }
    bool isEmpty() const override { return activeTransfers().empty() && pastTransfers().empty(); }

private:
    std::vector<BridgeTransfer> of(const std::vector<BridgeTransfer>& all) const {
        std::vector<BridgeTransfer> out;
        for (const BridgeTransfer& t : all)
            if (t.walletId == m_wallet)
                out.push_back(t);
        return out;
    }
    std::shared_ptr<BridgeTransfersStore> m_store;
    QString m_wallet;
};

// Scripted detail items, changed by the test.
class ScriptedDetails : public BridgeDetailsViewModelInterface {
public:
    reactive::Observable<std::vector<BridgeDetailItem>> shown;
    std::vector<BridgeDetailItem> items() const override { return shown.get(); }
};

QString chainName(int id) {
    switch (id) {
    case 1:
        return QStringLiteral("Ethereum");
    case 137:
        return QStringLiteral("Polygon");
    case 42161:
        return QStringLiteral("Arbitrum");
    default:
        return {};
    }
}

BridgeTransfer transfer(const QString& id, const QString& wallet, const QString& status,
                        const QDateTime& created) {
    BridgeTransfer t;
    t.id = id;
    t.walletId = wallet;
    t.sourceChainId = 137;
    t.destinationChainId = 42161;
    t.tokenSymbol = QStringLiteral("USDT0");
    t.tokenContract = QStringLiteral("0xc2132d05d31c914a87c6611c10748aeb04b58e8f");
    t.amount = QStringLiteral("12,5");
    t.recipientAddress = QStringLiteral("0x00000000000000000000000000000000000000aa");
    t.sourceTxHash = QStringLiteral("0x") + QString(64, QLatin1Char('b'));
    t.status = status;
    t.createdAt = created;
    return t;
}

class BridgeHistoryPagesTest : public ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        m_scale = newui::setAnimationScale(0);
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(nameAppDirectory(dir.path()));
        initDb();
        store = std::make_shared<BridgeTransfersStore>();
        window.resize(420, 800);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override {
        closeWindowAndDialogs(window);
        closeAppDatabase();
        leaveAppDirectory();
        newui::setAnimationScale(m_scale);
    }
    newui::BridgeHistoryPage* showHistory() {
        history.reset(new newui::BridgeHistoryPage(
            std::make_shared<StoreHistory>(store, QStringLiteral("Main")), chainName,
            [this](QWidget*, const BridgeTransfer& t) { opened << t.id; }, &window));
        history->setGeometry(window.rect());
        history->show();
        QApplication::processEvents();
        return history.get();
    }
    QStringList texts(QWidget* root, const QString& name) const {
        QApplication::processEvents(); // new rows show on the next turn
        QStringList out;
        for (QLabel* label : root->findChildren<QLabel*>(name))
            if (label->isVisibleTo(root))
                out << label->text();
        return out;
    }
    void picture(QWidget* page, const QString& name) {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&window) || label->text().isEmpty() || label->wordWrap())
                continue;
            const QRect box(label->mapTo(&window, QPoint(0, 0)), label->size());
            EXPECT_TRUE(window.rect().contains(box))
                << name.toStdString() << ": " << label->objectName().toStdString();
            if (label->textFormat() != Qt::RichText) {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                          label->contentsRect().width() + 1)
                    << name.toStdString() << ": " << label->objectName().toStdString() << " cut";
            }
        }
        const QImage image = window.grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (const QString shots = qEnvironmentVariable("SHOTS_DIR"); !shots.isEmpty()) {
            EXPECT_TRUE(image.save(QDir(shots).filePath(QStringLiteral("bridge_%1.png").arg(name))));
        }
    }

    QTemporaryDir dir;
    std::shared_ptr<BridgeTransfersStore> store;
    QWidget window;
    std::unique_ptr<newui::BridgeHistoryPage> history;
    QStringList opened;
    double m_scale = 1;
};

TEST_F(BridgeHistoryPagesTest, TransfersAreListedBySectionNewestFirstAndFollowTheStore) {
    auto* page = showHistory();
    EXPECT_EQ(texts(page, QStringLiteral("bridge_history_empty")), QStringList{"No bridge transfers yet."});
    picture(page, QStringLiteral("history_empty"));

    const QDateTime day(QDate(2026, 12, 19), QTime(0, 0));
    store->addTransfer(transfer(QStringLiteral("old"), QStringLiteral("Main"), QStringLiteral("completed"),
                                day.addSecs(9 * 3600 + 5 * 60)));
    store->addTransfer(transfer(QStringLiteral("other"), QStringLiteral("Savings"),
                                QStringLiteral("submitted"), day.addSecs(10 * 3600)));
    EXPECT_TRUE(texts(page, QStringLiteral("bridge_history_in_progress")).isEmpty());
    EXPECT_EQ(texts(page, QStringLiteral("bridge_history_past")), QStringList{"Past"});

    store->addTransfer(transfer(QStringLiteral("failed"), QStringLiteral("Main"), QStringLiteral("failed"),
                                day.addSecs(14 * 3600 + 30 * 60)));
    store->addTransfer(transfer(QStringLiteral("sent"), QStringLiteral("Main"), QStringLiteral("submitted"),
                                day.addSecs(14 * 3600 + 30 * 60 + 20)));
    EXPECT_EQ(texts(page, QStringLiteral("bridge_history_in_progress")), QStringList{"In progress"});
    EXPECT_EQ(texts(page, QStringLiteral("bridge_transfer_status")),
              (QStringList{"Submitted", "Failed", "Completed"}));
    EXPECT_EQ(texts(page, QStringLiteral("bridge_transfer_time")), (QStringList{"14:30", "14:30", "09:05"}));
    EXPECT_EQ(texts(page, QStringLiteral("bridge_transfer_chains")).first(),
              QStringLiteral("Polygon \u2192 Arbitrum"));
    EXPECT_EQ(texts(page, QStringLiteral("bridge_transfer_amount")).first(), QStringLiteral("12,5 USDT0"));
    for (const auto& [status, colour] :
         {std::pair{"completed", QColor(0xFF12A439)},
          std::pair{"failed", newui::themeColor(kit::ColorRole::error)},
          std::pair{"submitted", QColor(0xFFFFB84E)}, std::pair{"initiated", QColor(0xFFFFB84E)},
          std::pair{"paused", QColor(0xFFFFB84E)}})
        EXPECT_EQ(newui::TransferHistoryRow::statusColor(QString::fromLatin1(status)), colour) << status;
    picture(page, QStringLiteral("history_light"));
    useTheme(ThemeList::darkTheme());
    showHistory();
    picture(history.get(), QStringLiteral("history_dark"));

    // The polling moves a transfer to "Past" while the page is open; a tap opens its details.
    BridgeTransfer moved = store->bridgeTransfers.at(0);
    moved.status = QStringLiteral("completed");
    store->updateTransfer(moved);
    QApplication::processEvents();
    EXPECT_TRUE(texts(history.get(), QStringLiteral("bridge_history_in_progress")).isEmpty());
    auto* row = history->findChild<QWidget*>(QStringLiteral("bridge_transfer_row_sent"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{"sent"});
}

TEST(BridgeStatusLabel, KnownStatusesHaveTheirLabelsAndOthersShowThemselves) {
    const std::pair<const char*, const char*> cases[] = {
        {"submitted", "Submitted"},
        {"confirming", "Confirming on source"},
        {"initiated", "Bridge initiated"},
        {"completed", "Completed"},
        {"failed", "Failed"},
        {"paused", "paused"},
    };
    for (const auto& [status, label] : cases)
        EXPECT_EQ(bridgeStatusLabel(QString::fromLatin1(status)), QString::fromLatin1(label));
}

TEST_F(BridgeHistoryPagesTest, DetailRowsShowStatusAddressAndLinkAndCopyTheirValue) {
    auto details = std::make_shared<ScriptedDetails>();
    bool linkOpened = false;
    const auto items = [&](const QString& status, bool withError) {
        std::vector<BridgeDetailItem> list{
            {BridgeDetailItem::Kind::plain, QStringLiteral("Status"), status, {}},
            {BridgeDetailItem::Kind::plain, QStringLiteral("Source chain"), QStringLiteral("Polygon"), {}},
            {BridgeDetailItem::Kind::plain, QStringLiteral("Destination chain"), QStringLiteral("42161"), {}},
            {BridgeDetailItem::Kind::plain, QStringLiteral("Amount"), QStringLiteral("12,5 USDT0"), {}},
            {BridgeDetailItem::Kind::address,
             QStringLiteral("Recipient"),
             QStringLiteral("0x00000000000000000000000000000000000000aa"),
             {}},
            {BridgeDetailItem::Kind::link, QStringLiteral("View Transaction on polygonscan.com"),
             QStringLiteral("https://polygonscan.com/tx/0xbb"), [&] { linkOpened = true; }},
        };
        if (withError)
            list.push_back({BridgeDetailItem::Kind::plain,
                            QStringLiteral("Error"),
                            QStringLiteral("Transaction reverted"),
                            {}});
        return list;
    };
    details->shown.set(items(QStringLiteral("Completed \u00b7 Delivered"), false));
    newui::BridgeDetailPage page(details, &window);
    page.setGeometry(window.rect());
    page.show();
    QApplication::processEvents();
    EXPECT_EQ(texts(&page, QStringLiteral("bridge_detail_status_value")),
              QStringList{QStringLiteral("Completed \u00b7 Delivered")});
    picture(&page, QStringLiteral("detail_completed_light"));

    // A failed transfer: the label on the right, no dot, and the error row after the link's section.
    details->shown.set(items(QStringLiteral("Failed"), true));
    QApplication::processEvents();
    EXPECT_TRUE(texts(&page, QStringLiteral("bridge_detail_status_value")).isEmpty());
    const QString all = [&] {
        QStringList shown;
        for (QLabel* label : page.findChildren<QLabel*>())
            if (label->isVisibleTo(&page))
                shown << label->text();
        return shown.join(QLatin1Char('|'));
    }();
    EXPECT_TRUE(all.contains(QStringLiteral("Failed"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Transaction reverted"))) << all.toStdString();
    useTheme(ThemeList::darkTheme());
    newui::BridgeDetailPage dark(details, &window);
    dark.setGeometry(window.rect());
    page.hide();
    dark.show();
    picture(&dark, QStringLiteral("detail_failed_dark"));

    auto* amount = dark.findChild<QWidget*>(QStringLiteral("Amount"));
    ASSERT_NE(amount, nullptr);
    QTest::mouseClick(amount, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("12,5 USDT0"));
    auto* link = dark.findChild<QWidget*>(QStringLiteral("view tx on"));
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_TRUE(linkOpened);
}

// Open while the language changes, the history and details pages name their back buttons in the new
// language (their other texts have no key in the table).
TEST_F(BridgeHistoryPagesTest, OpenPagesNameTheirBackButtonsInANewLanguage) {
    auto details = std::make_shared<ScriptedDetails>();
    newui::BridgeDetailPage detail(details, &window);
    QWidget* pages[] = {showHistory(), &detail};
    for (QWidget* page : pages) {
        SCOPED_TRACE(page->objectName().toStdString());
        auto* back = page->findChild<QAbstractButton*>(page->objectName() + QStringLiteral("_back"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->accessibleName(), S::current().seed_alert_back());
        EXPECT_EQ(l10n::englishLeftAfterALanguageChange(*page), QStringList());
        EXPECT_EQ(back->accessibleName(), l10n::pseudoTable().seed_alert_back());
        l10n::TextTable::setCurrent(S::base());
    }
}

} // namespace
} // namespace qv::test
