#include "lifecycle/wallet_loading_service.h"
#include "settings/preferences_key.h"

#include "app_core/exception_handler.h"
#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/wallet_directories.h"
#include "core/wallet_info.h"
#include "core/wallet_keys_file.h"
#include "core_services/print_v.h"
#include "lifecycle/proxy_access.h"
#include "lifecycle/wallet_rename.h"

namespace qv {

namespace {

const QString kReportHeader = QStringLiteral("Corrupted wallets seeds (if retrievable, empty otherwise):");

QString failedToFetch(const QString& name, const std::exception_ptr& error) {
    return QStringLiteral("\nFailed to fetch ") + name + QStringLiteral(" seeds: ") + describeError(error);
}

// A wallet that is given up is closed, so that no engine keeps its sockets and timers; a failing close
// is only logged.
QCoro::Task<> closeQuietly(std::shared_ptr<WalletBase> wallet) {
    if (!wallet)
        co_return;
    try {
        co_await wallet->close(false);
    } catch (...) {
        printV(QStringLiteral("Closing a wallet that was given up failed: ") +
                   describeError(std::current_exception()),
               {}, LogLevel::error);
    }
}

// What the service that opened the wallet has to tell the user reaches them once they are let in.
void passOnOpenNotice(WalletBase& wallet, const std::shared_ptr<AuthenticatedErrorStream>& stream) {
    const std::optional<QString> notice = std::exchange(wallet.openNotice, std::nullopt);
    if (!notice)
        return;
    printV(*notice, {}, LogLevel::error);
    if (stream)
        stream->add(*notice);
}

QCoro::Task<> showDialogs(std::shared_ptr<CorruptedSeedsPresenter> presenter, QString text) {
    // Awaited apart from the condition: g++ 12 never frees a task awaited inside an if's condition.
    const bool show = co_await presenter->showCorruptedSeedsNotice();
    if (show)
        co_await presenter->showSeeds(std::move(text));
}

} // namespace

void CorruptedSeedsNotice::offer(QString text, std::shared_ptr<AuthenticationStore> authentication,
                                 std::shared_ptr<CorruptedSeedsPresenter> presenter) {
    auto pending = std::make_shared<bool>(true);
    m_pending = pending;
    m_waiting = reactive::when(
        [authentication] {
            const AuthenticationState state = authentication->state.get();
            return state == AuthenticationState::allowed || state == AuthenticationState::allowedCreate;
        },
        [pending, text = std::move(text), presenter = std::move(presenter)] {
            *pending = false;
            ExceptionHandler::runGuarded(showDialogs(presenter, text));
        },
        "corruptedSeedsNotice");
}

CorruptedSeedsNotice& corruptedSeedsNotice() {
    static CorruptedSeedsNotice notice;
    return notice;
}

WalletLoadingService::WalletLoadingService(WalletLoadingEnvironment environment)
    : m_env(std::move(environment)) {}

std::unique_ptr<WalletService> WalletLoadingService::serviceFor(WalletType type) const {
    std::unique_ptr<WalletService> service = m_env.walletServices ? m_env.walletServices(type) : nullptr;
    if (!service)
        throwUnexpectedType(type);
    return service;
}

QCoro::Task<std::shared_ptr<WalletBase>> WalletLoadingService::load(WalletType type, QString name,
                                                                    bool isBackground,
                                                                    std::optional<QString> password) {
    if (!isBackground)
        m_env.preferences->setString(PreferencesKey::backgroundSyncLastTrigger(name),
                                     m_env.now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    const bool typed = password.has_value();
    std::exception_ptr error;
    try {
        std::shared_ptr<WalletBase> wallet = co_await open(type, name, std::move(password));
        passOnOpenNotice(*wallet, m_env.authenticatedErrors);
        co_return wallet;
    } catch (...) {
        error = std::current_exception();
    }
    // A typed password that does not open the wallet is the user's mistake: the recovery pass would
    // make another wallet current and offer seeds of one that is not damaged.
    if (typed)
        std::rethrow_exception(error);
    co_return co_await recover(error, type, name);
}

QCoro::Task<std::shared_ptr<WalletBase>> WalletLoadingService::open(WalletType type, QString name,
                                                                    std::optional<QString> password) {
    std::unique_ptr<WalletService> service = serviceFor(type);
    const bool given = password.has_value();
    // No co_await inside a conditional expression: g++ 12 destroys its temporaries twice.
    QString stored;
    if (given)
        stored = *password;
    else
        stored = co_await m_env.keyService->getWalletPassword(name);

    std::shared_ptr<WalletBase> wallet;
    std::exception_ptr openError;
    try {
        wallet = co_await service->openWallet(name, stored);
    } catch (...) {
        openError = std::current_exception();
    }
    if (openError) {
        // A renewal cut short after the files were re-encrypted: only the kept copy opens them now.
        std::optional<QString> kept;
        if (!given && type == WalletType::monero &&
            m_env.preferences->getBool(PreferencesKey::moneroWalletUpdateV1Key(name)) != true) {
            try {
                kept = co_await m_env.keyService->getWalletPassword(renewalBackupName(name));
            } catch (...) {
                // No kept copy: the open's own error goes on, below.
            }
        }
        if (!kept || *kept == stored)
            std::rethrow_exception(openError);
        try {
            wallet = co_await service->openWallet(name, *kept);
        } catch (...) {
            std::rethrow_exception(openError);
        }
        co_await m_env.keyService->saveWalletPassword(*kept, name);
        m_env.preferences->setBool(PreferencesKey::moneroWalletUpdateV1Key(name), true);
        co_return wallet;
    }

    if (type == WalletType::monero) {
        std::exception_ptr renewalError;
        try {
            co_await updateMoneroWalletPassword(wallet);
        } catch (...) {
            renewalError = std::current_exception();
        }
        if (renewalError) {
            // The recovery pass opens it again; two engines must not hold the same files.
            co_await closeQuietly(wallet);
            std::rethrow_exception(renewalError);
        }
    }
    co_return wallet;
}

QCoro::Task<std::shared_ptr<WalletBase>> WalletLoadingService::recover(std::exception_ptr error,
                                                                       WalletType type, QString name) {
    co_await ExceptionHandler::resetLastPopupDate();
    const QString errorText = describeError(error);
    if (ExceptionHandler::isLedgerError(errorText))
        std::rethrow_exception(error);
    bool needsDevice = false;
    try {
        needsDevice = co_await requireHardwareWalletConnection(type, name);
    } catch (...) {
        // Not known to need a device: the recovery below is tried, and fails with its own error.
    }
    if (needsDevice)
        std::rethrow_exception(error);

    ErrorDetails details;
    details.exception = errorText;
    co_await ExceptionHandler::onError(std::move(details));

    // The report holds seeds: it goes to the dialogs only, never into an error, a log or the stream.
    QString report = kReportHeader;
    try {
        report += co_await getCorruptedWalletSeeds(name, type);
    } catch (...) {
        report += failedToFetch(name, std::current_exception());
    }

    std::shared_ptr<WalletBase> fallback;
    for (const std::shared_ptr<WalletInfo>& record : WalletInfo::getAll()) {
        std::exception_ptr failure;
        try {
            std::unique_ptr<WalletService> service = serviceFor(record->type);
            const QString password = co_await m_env.keyService->getWalletPassword(record->name);
            std::shared_ptr<WalletBase> opened = co_await service->openWallet(record->name, password);
            passOnOpenNotice(*opened, m_env.authenticatedErrors);
            co_await closeQuietly(std::exchange(fallback, opened));
            if (record->type == WalletType::monero)
                co_await updateMoneroWalletPassword(opened);
            m_env.preferences->setString(PreferencesKey::currentWalletName,
                                         opened->walletInfo() ? opened->walletInfo()->name : record->name);
            m_env.preferences->setInt(PreferencesKey::currentWalletType, serializeToInt(opened->type()));
            if (m_env.authenticatedErrors)
                m_env.authenticatedErrors->add(errorText);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure)
            continue;
        printV(QStringLiteral("Recovery: wallet \"%1\" could not be opened: %2")
                   .arg(record->name, describeError(failure)),
               {}, LogLevel::error);
        try {
            const QString block = co_await getCorruptedWalletSeeds(record->name, record->type);
            if (!report.contains(block))
                report += block;
        } catch (...) {
            report += failedToFetch(record->name, std::current_exception());
        }
    }

    if (m_env.presenter && m_env.authentication)
        corruptedSeedsNotice().offer(errorText + QStringLiteral("\n") + report, m_env.authentication,
                                     m_env.presenter);
    if (!fallback)
        throw WalletOpenException(QStringLiteral("Wallet is null"));
    co_return fallback;
}

QCoro::Task<bool> WalletLoadingService::requireHardwareWalletConnection(WalletType type, QString name) {
    std::unique_ptr<WalletService> service = serviceFor(type);
    co_return service->requireHardwareWalletConnection(name);
}

QCoro::Task<> WalletLoadingService::updateMoneroWalletPassword(std::shared_ptr<WalletBase> wallet) {
    const QString name = wallet->walletInfo()->name;
    const QString key = PreferencesKey::moneroWalletUpdateV1Key(name);
    if (m_env.preferences->getBool(key) == true)
        co_return;
    const QString password = generateKey();
    co_await m_env.keyService->saveWalletPassword(password, renewalBackupName(name));
    co_await wallet->changePassword(password);
    co_await m_env.keyService->saveWalletPassword(password, name);
    m_env.preferences->setBool(key, true);
}

QCoro::Task<> WalletLoadingService::renameWallet(WalletType type, QString name, QString newName,
                                                 std::optional<QString> password) {
    std::exception_ptr error;
    try {
        if (newName.trimmed().isEmpty())
            throw ArgumentException(QStringLiteral("Not a valid wallet name"));
        std::unique_ptr<WalletService> service = serviceFor(type);
        QString current;
        if (password)
            current = *password;
        else
            current = co_await m_env.keyService->getWalletPassword(name);
        co_await renameWalletDurably(*service, *m_env.keyService, *m_env.preferences, type, name, newName,
                                     current);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    co_await ExceptionHandler::resetLastPopupDate();
    ErrorDetails details;
    details.exception = describeError(error);
    co_await ExceptionHandler::onError(std::move(details));
}

QCoro::Task<QString> WalletLoadingService::getCorruptedWalletSeeds(QString name, WalletType type) {
    std::unique_ptr<WalletService> service = serviceFor(type);
    const QString password = co_await m_env.keyService->getWalletPassword(name);
    const QString seeds = co_await service->getSeeds(name, password, type);
    co_return QStringLiteral("\n\n") + enumToString(type) + QStringLiteral(" (") + name +
        QStringLiteral("): ") + seeds;
}

QCoro::Task<> loadCurrentWallet(std::shared_ptr<qvprefs::Preferences> preferences,
                                std::shared_ptr<WalletLoadingService> loading,
                                std::shared_ptr<AppStore> appStore) {
    const std::optional<QString> name = preferences->getString(PreferencesKey::currentWalletName);
    if (!name)
        throw WalletOpenException(QStringLiteral("Incorrect current wallet name: null"));
    const WalletType type =
        deserializeFromInt(int(preferences->getInt(PreferencesKey::currentWalletType).value_or(0)));
    const std::shared_ptr<WalletBase> wallet = co_await loading->load(type, *name);
    co_await appStore->changeCurrentWallet(wallet);
}

QCoro::Task<bool> currentWalletRequiresHardwareConnection(std::shared_ptr<qvprefs::Preferences> preferences,
                                                          std::shared_ptr<WalletLoadingService> loading) {
    const std::optional<QString> name = preferences->getString(PreferencesKey::currentWalletName);
    const std::optional<qint64> storedType = preferences->getInt(PreferencesKey::currentWalletType);
    // A first start stores no type: nothing to open, so no device to wait for.
    if (!storedType)
        co_return false;
    if (!name)
        throw WalletOpenException(QStringLiteral("Incorrect current wallet name: null"));
    const WalletType type = deserializeFromInt(int(*storedType));
    co_return co_await loading->requireHardwareWalletConnection(type, *name);
}

} // namespace qv
