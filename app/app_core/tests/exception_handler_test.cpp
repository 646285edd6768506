#include "app_core/exception_handler.h"

#include "file_search.h"
#include "run_task.h"
#include "settings/preferences_key.h"
#include "wait_until.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qv {
namespace {

class FakePresenter : public ErrorPresenter {
public:
    bool context = true;
    bool holdOffer = false; // keeps the offer open until cleared
    bool chooseSend = false;
    bool chooseCopy = false;
    int offers = 0;
    QStringList ledgerKeys;
    QStringList copyPopups;
    QStringList clipboard;

    bool hasNavigatorContext() const override { return context; }
    QCoro::Task<bool> offerErrorReport() override {
        ++offers;
        while (holdOffer)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return chooseSend;
    }
    QCoro::Task<> showLedgerError(QString messageKey) override {
        ledgerKeys << messageKey;
        co_return;
    }
    QCoro::Task<bool> showCopyPopup(QString text) override {
        copyPopups << text;
        co_return chooseCopy;
    }
    void copyToClipboard(const QString& text) override { clipboard << text; }
};

class FakeComposer : public MailComposer {
public:
    MailResult result = MailResult::sent;
    QList<MailMessage> sent;
    QByteArray attachmentAtSend;
    QCoro::Task<MailResult> send(MailMessage message) override {
        QFile file(message.attachmentPaths.value(0));
        if (file.open(QIODevice::ReadOnly))
            attachmentAtSend = file.readAll();
        sent << message;
        co_return result;
    }
};

const QDateTime kNow(QDate(2026, 12, 16), QTime(11, 29, 44, 123));

class ExceptionHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        prefs = qvprefs::Preferences::open(dir.filePath(QStringLiteral("prefs.json")));
        presenter = std::make_shared<FakePresenter>();
        composer = std::make_shared<FakeComposer>();
        install();
    }
    void TearDown() override { ExceptionHandler::install({}); }

    void install(qint64 maxBytes = 512 * 1024) {
        ExceptionHandlerEnvironment env;
        env.preferences = prefs.get();
        env.presenter = presenter;
        env.mailComposer = composer;
        env.currentWalletType = [this] { return walletType; };
        env.now = [this] { return now; };
        env.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
        env.maxFileBytes = maxBytes;
        ExceptionHandler::install(std::move(env));
    }

    void raise(const QString& text, bool silent = false, std::optional<QString> trace = std::nullopt) {
        ErrorDetails details;
        details.exception = text;
        details.silent = silent;
        details.stackTrace = std::move(trace);
        test::runTask(ExceptionHandler::onError(std::move(details)));
    }

    QString errorFile() const { return test::fileText(dir.filePath(QStringLiteral("error.txt"))); }
    bool errorFileExists() const { return QFile::exists(dir.filePath(QStringLiteral("error.txt"))); }
    int records() const { return int(errorFile().count(ExceptionHandler::recordSeparator)); }

    void setLastPopup(const QDateTime& when) {
        prefs->setString(PreferencesKey::lastPopupDate, ExceptionHandler::formatDate(when));
    }

    QTemporaryDir dir;
    std::unique_ptr<qvprefs::Preferences> prefs;
    std::shared_ptr<FakePresenter> presenter;
    std::shared_ptr<FakeComposer> composer;
    std::optional<QString> walletType = QStringLiteral("bitcoin");
    QDateTime now = kNow;
};

TEST_F(ExceptionHandlerTest, BenignErrorLeavesNoTraceAndShowsNothing) {
    raise(QStringLiteral("SocketException: Connection reset by peer (OS Error: 104)"));
    raise(QStringLiteral("plain failure"), false,
          QStringLiteral("#0 a (x.cpp:1:1)\n#1 NetworkImageLoader::load (y.cpp:2:3)"));
    EXPECT_FALSE(errorFileExists());
    EXPECT_EQ(presenter->offers, 0);
}

TEST_F(ExceptionHandlerTest, RecordHasFieldsInOrderAndIsStoredOncePerWalletType) {
    const QString trace =
        QStringLiteral("#0 fail (core/a.cpp:3:1)\n#1 WalletLoader (app_core/loader.cpp:42:7)\n");
    raise(QStringLiteral("Boom"), true, trace);
    raise(QStringLiteral("Boom"), true, trace);
    const QString text = errorFile();
    EXPECT_EQ(records(), 1);
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("{2026-12-16 11:29:44.123000: {Error: Boom\n\n, WalletType: bitcoin\n\n, "
                       "VerboseLog: app_core/loader.cpp#42:7 WalletLoader\n\n, Library: null\n\n"
                       ", StackTrace: #0 fail")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("} ") + ExceptionHandler::recordSeparator));

    walletType = QStringLiteral("monero");
    raise(QStringLiteral("Boom"), true, trace);
    EXPECT_EQ(records(), 2);
    walletType.reset();
    raise(QStringLiteral("Boom"), true, trace);
    EXPECT_EQ(records(), 3);
    EXPECT_TRUE(errorFile().contains(QStringLiteral("WalletType: null")));
}

TEST_F(ExceptionHandlerTest, FailingWalletLookupReadsNullAndErrorWithoutTraceNamesCaller) {
    install();
    ExceptionHandlerEnvironment env;
    env.preferences = prefs.get();
    env.currentWalletType = []() -> std::optional<QString> { throw std::runtime_error("no store"); };
    env.now = [] { return kNow; };
    env.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
    ExceptionHandler::install(std::move(env));
    raise(QStringLiteral("Lookup"), true);
    EXPECT_TRUE(errorFile().contains(QStringLiteral("WalletType: null\n\n, VerboseLog: null\n\n")));

    install();
    raise(QStringLiteral("Caller"), true);
    EXPECT_TRUE(errorFile().contains(QStringLiteral("exception_handler_test.cpp#")))
        << errorFile().toStdString();
}

TEST_F(ExceptionHandlerTest, OfferIsMadeAtMostOncePerSevenWholeDays) {
    struct Case {
        const char* name;
        std::optional<qint64> secondsAgo; // none: no date stored
        bool offered;
    };
    const Case cases[] = {
        {"never offered", std::nullopt, true},
        {"six days 23 hours", 6 * 86400 + 23 * 3600, false},
        {"seven days", 7 * 86400, true},
        {"yesterday", 86400, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->remove(PreferencesKey::lastPopupDate);
        if (c.secondsAgo)
            setLastPopup(kNow.addSecs(-*c.secondsAgo));
        presenter->offers = 0;
        raise(QStringLiteral("Error %1").arg(QLatin1String(c.name)));
        EXPECT_EQ(presenter->offers, c.offered ? 1 : 0);
        if (c.offered) {
            EXPECT_EQ(prefs->getString(PreferencesKey::lastPopupDate), ExceptionHandler::formatDate(kNow));
        }
    }
    // Just offered: another error at once is recorded without an offer.
    presenter->offers = 0;
    raise(QStringLiteral("Another"));
    EXPECT_EQ(presenter->offers, 0);
    EXPECT_TRUE(errorFile().contains(QStringLiteral("Another")));

    test::runTask(ExceptionHandler::resetLastPopupDate());
    EXPECT_EQ(prefs->getString(PreferencesKey::lastPopupDate), QStringLiteral("1971-01-01 00:00:00.000000"));
    raise(QStringLiteral("After reset"));
    EXPECT_EQ(presenter->offers, 1);
}

TEST_F(ExceptionHandlerTest, OpenOfferBlocksAnotherPopupButNotRecording) {
    presenter->holdOffer = true;
    ErrorDetails first;
    first.exception = QStringLiteral("First");
    auto pending = ExceptionHandler::onError(first);
    for (int i = 0; i < 100 && presenter->offers == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(presenter->offers, 1);

    // A week later, while the first offer is still open.
    now = kNow.addDays(8);
    raise(QStringLiteral("Second"));
    test::runTask(ExceptionHandler::showError(QStringLiteral("Copy me")));
    EXPECT_EQ(presenter->offers, 1);
    EXPECT_TRUE(presenter->copyPopups.isEmpty());
    EXPECT_EQ(records(), 2);

    presenter->holdOffer = false;
    test::runTask(std::move(pending));
    raise(QStringLiteral("Third"));
    EXPECT_EQ(presenter->offers, 2);
}

TEST_F(ExceptionHandlerTest, OfferStillWaitingWhenTheHandlerIsInstalledAgainIsDropped) {
    ErrorDetails details;
    details.exception = QStringLiteral("Before the new install");
    auto pending = ExceptionHandler::onError(details);
    // The offer waits for the next turn of the loop; the handler is installed anew before that.
    install();
    test::runTask(std::move(pending));
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(presenter->offers, 0);

    // The new install offers for a later error as usual.
    now = kNow.addDays(8);
    raise(QStringLiteral("After the new install"));
    EXPECT_EQ(presenter->offers, 1);
}

TEST_F(ExceptionHandlerTest, SilentErrorIsRecordedButNeverOffered) {
    raise(QStringLiteral("Quiet"), true);
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(presenter->offers, 0);
    EXPECT_FALSE(prefs->containsKey(PreferencesKey::lastPopupDate));
}

TEST_F(ExceptionHandlerTest, WithoutNavigatorTheDateIsStillSet) {
    presenter->context = false;
    raise(QStringLiteral("Early"));
    EXPECT_EQ(presenter->offers, 0);
    EXPECT_EQ(prefs->getString(PreferencesKey::lastPopupDate), ExceptionHandler::formatDate(kNow));
}

TEST_F(ExceptionHandlerTest, LedgerErrorsAreExplainedAndNotRecorded) {
    struct Case {
        const char* text;
        const char* key;
    };
    const Case cases[] = {
        {"LedgerException: Exception: 6985", "ledger_error_tx_rejected_by_user"},
        {"Wrong Device Status: 0x5515 locked", "ledger_error_device_locked"},
        {"Exception: 6e00 CLA not supported", "ledger_error_wrong_app"},
        {"Make sure no other program is communicating with the Ledger", "ledger_connection_error"},
        {"PlatformException: Failed to write: (Unknown Error: 133)", "ledger_connection_error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        presenter->ledgerKeys.clear();
        raise(QLatin1String(c.text));
        EXPECT_EQ(presenter->ledgerKeys, QStringList{QLatin1String(c.key)});
    }
    EXPECT_FALSE(errorFileExists());
    EXPECT_EQ(presenter->offers, 0);
    EXPECT_FALSE(ExceptionHandler::isLedgerError(QStringLiteral("Exception: 6986")));
}

TEST_F(ExceptionHandlerTest, SendingTheReportEmptiesTheFileUnlessCancelled) {
    struct Case {
        MailResult result;
        bool emptied;
    };
    const Case cases[] = {{MailResult::sent, true},
                          {MailResult::saved, true},
                          {MailResult::unknown, true},
                          {MailResult::cancelled, false},
                          {MailResult::failed, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.result));
        QFile::remove(dir.filePath(QStringLiteral("error.txt")));
        prefs->remove(PreferencesKey::lastPopupDate);
        presenter->chooseSend = true;
        composer->result = c.result;
        composer->sent.clear();
        raise(QStringLiteral("Report me"));
        ASSERT_EQ(composer->sent.size(), 1);
        const MailMessage& m = composer->sent.front();
        EXPECT_EQ(m.subject, QStringLiteral("Mobile App Issue"));
        EXPECT_EQ(m.recipients.size(), 1);
        EXPECT_EQ(m.attachmentPaths, QStringList{dir.filePath(QStringLiteral("error.txt"))});
        EXPECT_TRUE(composer->attachmentAtSend.contains("Report me"));
        // The project's version, as the build names it.
        EXPECT_TRUE(composer->attachmentAtSend.contains("App Version: " QV_PROJECT_VERSION "\nApp Name: "));
        EXPECT_TRUE(composer->attachmentAtSend.contains("Device Info {arch: "));
        if (c.emptied) {
            EXPECT_TRUE(errorFileExists() && errorFile().isEmpty());
        } else {
            EXPECT_TRUE(errorFile().contains(QStringLiteral("Report me")));
        }
    }
}

TEST_F(ExceptionHandlerTest, SecretsNeverReachTheDisk) {
    const QString seed =
        QStringLiteral("hamster diagram private dutch cause delay private meat slide toddler razor book "
                       "happy fancy gospel tennis maple dilemma loan word shrug inflict delay length");
    const QString moneroLike =
        QStringLiteral("sorry alpha cable dozen eject foamy gills hatchet irate jaded kiosk "
                       "lukewarm mural nuance obnoxious pebbles");
    const QString hexKey = QStringLiteral("e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b35");
    const QString wif = QStringLiteral("L1aW4aubDFB7yfras2S1mN3bqg9nwySY8nkoLmJebSLD5BWv3ENZ");
    const QString error =
        QStringLiteral("Restore failed for %1 | key %2 | wif %3 | other %4 | password=hunter22 pin: 4821")
            .arg(seed, hexKey, wif, moneroLike);
    raise(error, true, QStringLiteral("#0 restore (a.cpp:1:1)\n#1 seed: %1 (b.cpp:2:2)").arg(seed));
    presenter->chooseSend = true;
    composer->result = MailResult::cancelled;
    raise(error);

    const QStringList seedWords = seed.split(QLatin1Char(' '));
    int files = 0;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        ++files;
        SCOPED_TRACE(file.fileName().toStdString());
        // No two consecutive words of the phrase survive anywhere.
        for (int i = 0; i + 1 < seedWords.size(); ++i)
            EXPECT_FALSE(text.contains(seedWords[i] + QLatin1Char(' ') + seedWords[i + 1])) << i;
        for (const QString& secret : {hexKey, wif, QStringLiteral("hunter22"), QStringLiteral("4821"),
                                      QStringLiteral("obnoxious pebbles")})
            EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    }
    EXPECT_GE(files, 2);
    EXPECT_TRUE(
        errorFile().contains(QStringLiteral("{Error: Restore [redacted] | key [redacted] | wif [redacted]")))
        << errorFile().toStdString();
}

TEST_F(ExceptionHandlerTest, AnErrorIsLoggedWithItsCauseAndWithoutItsSecrets) {
    ::testing::internal::CaptureStdout();
    raise(QStringLiteral("route argument of /unspent_coins_list has the wrong type | password=hunter22"));
    raise(QStringLiteral("SocketException: Connection reset by peer (OS Error: 104)"));
    const QString log = QString::fromStdString(::testing::internal::GetCapturedStdout());
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR]"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("route argument of /unspent_coins_list has the wrong type")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("hunter22"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Connection reset"))) << "a benign error stays out of the log";
    EXPECT_EQ(presenter->offers, 1);
}

TEST_F(ExceptionHandlerTest, RedactionKeepsOrdinaryErrorTexts) {
    const QString texts[] = {
        QStringLiteral("Failed to connect to the node at 127.0.0.1:18081 after 3 tries"),
        QStringLiteral("Invalid address length for wallet type bitcoin"),
        QStringLiteral("Address bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq is not valid"),
    };
    for (const QString& t : texts)
        EXPECT_EQ(ExceptionHandler::redactSecrets(t), t);
}

// A report must not tie its user to their coins: no address of any family and no transaction id reaches
// the file, while the rest of the text does.
TEST_F(ExceptionHandlerTest, TheReportFileHoldsNoAddressOrTransactionId) {
    const QString identifiers[] = {
        QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"),
        QStringLiteral("bc1p5d7rjq7g6rdk2yhzks9smlaqtedr4dekq08ge8ztwac72sfr9rusxg3297"),
        QStringLiteral("ltc1qg82hyx7g7hmg5cztvc6v4xqzf0kx6ertdz0yd0"),
        QStringLiteral("1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2"),
        QStringLiteral("3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy"),
        QStringLiteral("LVg2kJoFNg45Nbpy53h7Fe1wKyeXVRhMH9"),
        QStringLiteral("bitcoincash:qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"),
        QStringLiteral("qpm2qsznhks23z7629mms6s4cwef74vcwvy22gdx6a"),
        QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"),
        QStringLiteral("TJRabPrwbZy45sbavfcjinPJC18kjpRTv8"),
        QStringLiteral("7EcDhSYGxXyscszYEp35KHN8vvw3svAuLKTzXwCFLtV"),
        QStringLiteral("t1Hsc1LR8yKnbbe3twRp88p6vFfC5t7DLbs"),
        QStringLiteral("4f3bd6a2c9e1f8b7d05a4c3e2b1f0a9d8c7b6a5f4e3d2c1b0a9f8e7d6c5b4a39"),
    };
    for (const QString& identifier : identifiers)
        raise(
            QStringLiteral("The server sent a malformed history entry for the address %1, seen in block 812")
                .arg(identifier),
            true);
    const QString text = errorFile();
    for (const QString& identifier : identifiers)
        EXPECT_FALSE(text.contains(identifier)) << identifier.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(
        "The server sent a malformed history entry for the address [redacted], seen in block 812")))
        << text.toStdString();
}

TEST_F(ExceptionHandlerTest, FileIsCappedByDroppingOldestRecords) {
    install(4000);
    for (int i = 0; i < 40; ++i)
        raise(QStringLiteral("Distinct failure number %1 %2").arg(i).arg(QString(60, QLatin1Char('x'))),
              true);
    const QString text = errorFile();
    EXPECT_LE(text.toUtf8().size(), 4000);
    EXPECT_TRUE(text.startsWith(QStringLiteral("{2026-12-16")));
    EXPECT_TRUE(text.contains(QStringLiteral("Distinct failure number 39 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("Distinct failure number 0 ")));
    EXPECT_GT(records(), 3);
}

QCoro::Task<int> failLater() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("sync worker lost its node");
}

TEST_F(ExceptionHandlerTest, TheErrorFileIsReadableByItsOwnerOnly) {
    const QString path = dir.filePath(QStringLiteral("error.txt"));
    // One written by an earlier version for everyone to read.
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("{Error: earlier\n");
    earlier.close();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    raise(QStringLiteral("wallet file locked"), true);
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(errorFile().contains(QStringLiteral("wallet file locked")));
}

TEST_F(ExceptionHandlerTest, ErrorEscapingAnUnawaitedTaskIsRecordedOnce) {
    // Nothing awaits the guarded task, so the test watches its end itself: no coroutine of it may
    // still be suspended when the test is over (the leak checker counts its frame as lost).
    bool taskEnded = false;
    struct EndMark {
        bool& ended;
        ~EndMark() { ended = true; }
    };
    ExceptionHandler::runGuarded([](bool& ended) -> QCoro::Task<int> {
        EndMark mark{ended};
        co_return co_await failLater();
    }(taskEnded));
    // The handling ends with the offer to send the report, after the record is written.
    ASSERT_TRUE(test::waitUntil([&] { return taskEnded && presenter->offers == 1; }));
    EXPECT_EQ(errorFile().count(QStringLiteral("sync worker lost its node")), 1);
}

TEST_F(ExceptionHandlerTest, FatalQtMessageIsRecordedBeforeTheProcessEnds) {
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying process is this binary running this test again from its start, with a fixture of its
    // own: it inherits the name of our file and must not replace it.
    if (!qEnvironmentVariableIsSet("QV_TEST_FATAL_ERROR_FILE"))
        qputenv("QV_TEST_FATAL_ERROR_FILE", dir.filePath(QStringLiteral("error.txt")).toUtf8());
    EXPECT_DEATH(
        {
            ExceptionHandlerEnvironment env;
            env.errorFilePath = qEnvironmentVariable("QV_TEST_FATAL_ERROR_FILE");
            ExceptionHandler::install(env);
            ExceptionHandler::installQtMessageHook();
            qCritical("not fatal, not recorded");
            qFatal("renderer state corrupt");
        },
        "renderer state corrupt");
    qunsetenv("QV_TEST_FATAL_ERROR_FILE");
    GTEST_FLAG_SET(death_test_style, previousStyle);
    const QString text = errorFile();
    EXPECT_TRUE(text.contains(QStringLiteral("{Error: renderer state corrupt\n\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Library: Qt")));
    EXPECT_FALSE(text.contains(QStringLiteral("not fatal"))) << text.toStdString();
}

TEST(ExceptionHandlerRules, IgnoreListAndToolkitRule) {
    struct Case {
        const char* text;
        std::optional<const char*> trace;
        bool ignored;
    };
    const Case cases[] = {
        {"HandshakeException: Handshake error in client", std::nullopt, true},
        {"Something else", "#0 x\n#1 SvgParser::parse (s.cpp:1:1)", true},
        {"Null check operator used on a null value", std::nullopt, true},
        {"Null check operator used on a null value", "#0 HighlightModeManager::update", true},
        {"Null check operator used on a null value", "#0 SendViewModel::commit", false},
        {"Cannot add event after closing",
         "#0 StreamSink::add\n#1 MappedStream::handleData\n#2 HandleErrorStream::handleData", true},
        {"Cannot add event after closing", "#0 StreamSink::add\n#1 MappedStream::handleData", false},
        {"Insufficient funds", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<QString> trace;
        if (c.trace)
            trace = QLatin1String(*c.trace);
        EXPECT_EQ(ExceptionHandler::isIgnored(QLatin1String(c.text), trace), c.ignored);
    }
}

TEST(ExceptionHandlerRules, DateTextRoundTrips) {
    EXPECT_EQ(ExceptionHandler::formatDate(kNow), QStringLiteral("2026-12-16 11:29:44.123000"));
    EXPECT_EQ(ExceptionHandler::parseDate(QStringLiteral("2026-12-16 11:29:44.123456")), kNow);
    EXPECT_EQ(ExceptionHandler::parseDate(QStringLiteral("2026-12-16 11:29:44")), kNow.addMSecs(-123));
    EXPECT_FALSE(ExceptionHandler::parseDate(QStringLiteral("yesterday")));
    EXPECT_FALSE(ExceptionHandler::parseDate(QStringLiteral("2026-13-40 11:29:44")));
}

TEST_F(ExceptionHandlerTest, ShowErrorOffersCopyOnce) {
    presenter->chooseCopy = true;
    test::runTask(ExceptionHandler::showError(QStringLiteral("Bad input")));
    EXPECT_EQ(presenter->copyPopups, QStringList{QStringLiteral("Bad input")});
    EXPECT_EQ(presenter->clipboard, QStringList{QStringLiteral("Bad input")});

    presenter->context = false;
    test::runTask(ExceptionHandler::showError(QStringLiteral("Hidden")));
    EXPECT_EQ(presenter->copyPopups.size(), 1);
    // The flag was cleared after each: a later one shows again.
    presenter->context = true;
    test::runTask(ExceptionHandler::showError(QStringLiteral("Again")));
    EXPECT_EQ(presenter->copyPopups.size(), 2);
}

// What the application's guarded dispatch does with an error escaping an event handler.
void guarded(const std::function<void()>& handler, const QString& trace) {
    try {
        handler();
    } catch (const std::exception& e) {
        reportUncaughtError(QString::fromUtf8(e.what()), trace);
    }
}

QCoro::Task<> failingCoroutine(int* thrown) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    ++*thrown;
    throw std::runtime_error("coroutine lost its wallet");
}

TEST_F(ExceptionHandlerTest, ErrorsOfASlotACoroutineAndATimerEachLandOnceAndOneOfferIsMade) {
    QObject sender;
    QObject::connect(&sender, &QObject::objectNameChanged, [] {
        guarded([] { throw std::runtime_error("slot failed to parse"); },
                QStringLiteral("#0 parse (a.cpp:1:1)\n#1 onNameChanged (b.cpp:2:2)"));
    });
    QObject::connect(&sender, &QObject::destroyed, [] {
        guarded([] { throw std::runtime_error("SocketException: Connection reset by peer"); }, QString());
    });
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        guarded([] { throw std::runtime_error("timer tick failed"); },
                QStringLiteral("#0 tick (c.cpp:3:3)\n#1 QTimer::timeout (qtimer.cpp:4:4)"));
    });
    timer.start(1);
    int thrown = 0;
    for (int i = 0; i < 3; ++i) {
        sender.setObjectName(QStringLiteral("name %1").arg(i));
        ExceptionHandler::runGuarded(failingCoroutine(&thrown));
    }
    // Every coroutine has thrown (the guard records its error in the same turn) and the first error's offer
    // is made.
    ASSERT_TRUE(test::waitUntil([&] { return ticks >= 3 && thrown == 3 && presenter->offers >= 1; }));
    timer.stop();
    // A report flow yields to the loop once before it offers: a second offer would have come by now.
    ASSERT_TRUE(test::passTimersOf(1));
    ASSERT_TRUE(test::drainPostedEvents());

    const QString text = errorFile();
    for (const char* error : {"slot failed to parse", "timer tick failed", "coroutine lost its wallet"})
        EXPECT_EQ(text.count(QLatin1String(error)), 1) << error;
    EXPECT_EQ(records(), 3);
    // No date was stored: the first error offers a report, the others fall in the same week.
    EXPECT_EQ(presenter->offers, 1);
}

TEST_F(ExceptionHandlerTest, BenignUncaughtErrorIsNotRecorded) {
    reportUncaughtError(QStringLiteral("SocketException: Connection reset by peer"), QString());
    reportUncaughtError(QStringLiteral("HandshakeException: Handshake error in client"),
                        QStringLiteral("#0 a (x.cpp:1:1)"));
    EXPECT_FALSE(errorFileExists());
    EXPECT_EQ(presenter->offers, 0);
    // The record is on the disk as soon as the call returns.
    reportUncaughtError(QStringLiteral("ledger page state lost"), QStringLiteral("#0 a (x.cpp:1:1)"));
    EXPECT_TRUE(errorFile().contains(QStringLiteral("{Error: ledger page state lost\n\n")));
    // The recorded error goes on to offer a report.
    EXPECT_TRUE(test::waitUntil([&] { return presenter->offers == 1; }));
}

TEST(MailtoComposerTest, OpensTheMailClientWithThePathAndNeverClaimsItWasSent) {
    QList<QUrl> opened;
    bool accept = true;
    MailtoComposer composer([&](const QUrl& url) {
        opened << url;
        return accept;
    });
    MailMessage message;
    message.subject = QStringLiteral("Mobile App Issue");
    message.recipients = {QStringLiteral("support@corvanewallet.net")};
    message.attachmentPaths = {QStringLiteral("/home/a b/error & more.txt")};
    EXPECT_EQ(test::runTask(composer.send(message)), MailResult::handedOver);
    ASSERT_EQ(opened.size(), 1);
    const QUrl& url = opened.front();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("support@corvanewallet.net"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Mobile App Issue"));
    EXPECT_TRUE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .contains(QStringLiteral("/home/a b/error & more.txt")));
    EXPECT_FALSE(url.toEncoded().contains(' '));

    accept = false;
    EXPECT_EQ(test::runTask(composer.send(message)), MailResult::failed);
    EXPECT_EQ(test::runTask(MailtoComposer({}).send(message)), MailResult::failed);
}

TEST_F(ExceptionHandlerTest, ReportHandedToTheMailClientKeepsTheFile) {
    ExceptionHandlerEnvironment env;
    env.preferences = prefs.get();
    env.presenter = presenter;
    QList<QUrl> opened;
    env.mailComposer = std::make_shared<MailtoComposer>([&](const QUrl& url) {
        opened << url;
        return true;
    });
    env.now = [this] { return now; };
    env.errorFilePath = dir.filePath(QStringLiteral("error.txt"));
    ExceptionHandler::install(std::move(env));
    presenter->chooseSend = true;
    raise(QStringLiteral("Keep me until sent"));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(QUrlQuery(opened.front())
                    .queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded)
                    .contains(dir.filePath(QStringLiteral("error.txt"))));
    EXPECT_TRUE(errorFile().contains(QStringLiteral("Keep me until sent")));
}

} // namespace
} // namespace qv
