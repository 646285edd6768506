// The EVM history notice: what each status shows with and without saved entries, more history and an
// explorer page, what its buttons call, its Russian texts, and the registered type the history list
// builds it by.

#include "ui/classic/corvane/evm_history_notice.h"
#include "ui/classic/corvane/corvane_module.h"

#include "core_services/service_registry.h"
#include "ui/classic/routing/registered_page.h"

#include "kit_themed_test.h"


#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using Status = EvmHistoryStatus;

const QString kStale = QStringLiteral("Showing saved history. Refresh is temporarily unavailable.");
const QString kRewards =
    QStringLiteral("Corvane rewards are included. Other internal BNB transfers are not shown yet.");
const QString kEarlier = QStringLiteral("Earlier transactions are available on the explorer.");
const QString kExplorer = QStringLiteral("View on explorer");
const QString kLoading = QStringLiteral("Loading history…");
const QString kDisabledTitle = QStringLiteral("Transaction history is disabled");
const QString kUnavailableTitle = QStringLiteral("Transaction history is unavailable");
const QString kEnable = QStringLiteral("Enable transaction history in connection and sync settings.");
const QString kRefreshFailed = QStringLiteral("Could not refresh history. Saved transactions are shown below.");
const QString kLoadFailed = QStringLiteral("Could not load transactions. You can view them on the block explorer.");

class EvmHistoryNoticeTest : public test::ThemedTest {
protected:
    EvmHistoryNotice& make(Status status, bool entries, bool more, bool explorer, const char* language = "en") {
        EvmHistoryNoticeArguments arguments;
        arguments.inputs.status = status;
        arguments.inputs.hasEntries = entries;
        arguments.inputs.hasMore = more;
        if (explorer)
            arguments.inputs.explorerPage = QUrl(QStringLiteral("https://explorer.test/address/0x1"));
        arguments.languageCode = QString::fromLatin1(language);
        arguments.retry = [this] { ++retries; };
        if (explorer)
            arguments.openExplorer = [this] { ++explorers; };
        // In a column as the history list holds it.
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(0, 0, 0, 0);
        notice = new EvmHistoryNotice(std::move(arguments));
        column->addWidget(notice);
        column->addStretch(1);
        host->resize(420, 400);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return *notice;
    }
    // The texts shown, top to bottom.
    QStringList texts() const {
        QStringList out;
        for (QLabel* label : notice->findChildren<QLabel*>())
            if (label->isVisibleTo(notice))
                out << label->text();
        return out;
    }
    QStringList buttons() const {
        QStringList out;
        for (QPushButton* button : notice->findChildren<QPushButton*>())
            if (button->isVisibleTo(notice))
                out << button->text();
        return out;
    }

    std::unique_ptr<QWidget> host;
    EvmHistoryNotice* notice = nullptr;
    int retries = 0;
    int explorers = 0;
};

TEST_F(EvmHistoryNoticeTest, EachStatusShowsItsLinesAndButtons) {
    struct Row {
        Status status;
        bool entries, more, explorer;
        QStringList texts, buttons;
    };
    const QString retry = QStringLiteral("Retry");
    const std::vector<Row> rows{
        {Status::ready, false, true, true, {}, {}},
        {Status::loading, true, false, true, {}, {}},
        {Status::idle, true, false, false, {}, {}},
        {Status::loading, false, false, true, {kLoading}, {}},
        {Status::idle, false, true, false, {kLoading}, {}},
        {Status::partial, true, false, false, {kRewards}, {}},
        {Status::partial, true, true, true, {kRewards, kEarlier}, {kExplorer}},
        {Status::stale, true, false, false, {kStale, kRewards}, {}},
        {Status::stale, false, true, true, {kStale, kRewards, kEarlier}, {kExplorer}},
        {Status::disabled, true, false, true, {kDisabledTitle, kEnable}, {kExplorer}},
        {Status::disabled, false, false, false, {kDisabledTitle, kEnable}, {}},
        {Status::unavailable, true, false, false, {kUnavailableTitle, kRefreshFailed}, {retry}},
        {Status::unavailable, false, true, true, {kUnavailableTitle, kLoadFailed}, {retry, kExplorer}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.status) << " entries " << row.entries << " more " << row.more
                                        << " explorer " << row.explorer);
        make(row.status, row.entries, row.more, row.explorer);
        EXPECT_EQ(notice->showsSomething(), !row.texts.isEmpty());
        EXPECT_EQ(texts(), row.texts);
        EXPECT_EQ(buttons(), row.buttons);
        if (row.texts.isEmpty()) {
            EXPECT_EQ(notice->height(), 0);
        }
    }
}

TEST_F(EvmHistoryNoticeTest, TheButtonsCallRetryAndTheExplorer) {
    make(Status::unavailable, false, false, true);
    QTest::mouseClick(notice->findChild<QPushButton*>(EvmHistoryNotice::retryKey()), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(explorers, 0);
    QTest::mouseClick(notice->findChild<QPushButton*>(EvmHistoryNotice::explorerKey()), Qt::LeftButton);
    EXPECT_EQ(explorers, 1);
    make(Status::partial, true, true, true);
    QTest::mouseClick(notice->findChild<QPushButton*>(EvmHistoryNotice::explorerKey()), Qt::LeftButton);
    EXPECT_EQ(explorers, 2);
    EXPECT_EQ(retries, 1);
}

TEST_F(EvmHistoryNoticeTest, RussianTexts) {
    make(Status::unavailable, true, false, true, "ru");
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("История недоступна"),
                                    QStringLiteral("Не удалось обновить историю. Ниже показаны сохранённые операции.")}));
    EXPECT_EQ(buttons(), (QStringList{QStringLiteral("Повторить"), QStringLiteral("Открыть обозреватель")}));
    make(Status::stale, true, true, false, "ru");
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Показана сохранённая история. Обновление временно недоступно."),
                                    QStringLiteral("Награды Corvane включены. Другие внутренние переводы BNB пока не "
                                                   "отображаются."),
                                    QStringLiteral("Более ранние операции доступны в обозревателе.")}));
    make(Status::disabled, false, false, false, "ru");
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("История отключена"),
                                    QStringLiteral("Включите загрузку истории в настройках подключения и синхронизации.")}));
    make(Status::loading, false, false, false, "ru");
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Загружаем историю…")});
}

TEST_F(EvmHistoryNoticeTest, TheModuleRegistersItForTheHistoryList) {
    ServiceRegistry registry;
    registerCorvanePages(registry);
    ASSERT_TRUE(hasRegisteredPage(registry, evmHistoryNoticeType()));
    EvmHistoryNoticeArguments arguments;
    arguments.inputs.status = Status::unavailable;
    QWidget parent;
    QWidget* built = buildRegisteredPage(registry, evmHistoryNoticeType(), arguments, std::nullopt, &parent);
    auto* made = qobject_cast<EvmHistoryNotice*>(built);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->findChild<QLabel*>(EvmHistoryNotice::titleKey())->text(), kUnavailableTitle);
    EXPECT_FALSE(made->findChild<QPushButton*>(EvmHistoryNotice::explorerKey()));
}

TEST_F(EvmHistoryNoticeTest, PicturesForReview) {
    const QString folder = qEnvironmentVariable("QV_ROAD_SHOTS");
    if (folder.isEmpty())
        GTEST_SKIP() << "QV_ROAD_SHOTS not set";
    struct Shot {
        const char* name;
        Status status;
        bool entries, more, explorer;
    };
    const Shot shots[] = {
        {"loading", Status::loading, false, false, true},   {"partial", Status::partial, true, true, true},
        {"stale", Status::stale, true, true, true},         {"disabled", Status::disabled, true, false, true},
        {"unavailable_saved", Status::unavailable, true, false, true},
        {"unavailable_empty", Status::unavailable, false, false, true},
    };
    for (const auto& [theme, themeName] :
         {std::pair{ThemeList::lightTheme(), "light"}, std::pair{ThemeList::darkTheme(), "dark"}}) {
        useTheme(theme);
        for (const char* code : {"en", "ru"})
            for (const Shot& shot : shots) {
                make(shot.status, shot.entries, shot.more, shot.explorer, code);
                host->resize(400, notice->sizeHint().height());
                QApplication::processEvents();
                EXPECT_TRUE(host->grab().save(QStringLiteral("%1/evm_history_notice_%2_%3_%4.png")
                                                  .arg(folder, QLatin1String(shot.name), QLatin1String(themeName),
                                                       QLatin1String(code))));
            }
    }
}

} // namespace
} // namespace qv
