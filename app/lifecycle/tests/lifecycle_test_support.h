#pragma once
// One installation per test for the lifecycle (installation_test.h) over a new wallet engine double behind
// the proxy doubles, with the corrupted-seeds dialogs and the authenticated error stream recorded.

#include "core/wallet_info.h"
#include "lifecycle/wallet_loading_service.h"
#include "proxies/wallet_service_table.h"

#include "file_search.h"
#include "installation_test.h"
#include "proxy_doubles.h"
#include "run_task.h"

namespace qv::test {

// The dialogs as the user would see them; nothing is clicked, the notice answers `showSeeds`.
class RecordingSeedsPresenter : public CorruptedSeedsPresenter {
public:
    int notices = 0;
    QStringList shown;
    bool answerShow = true;
    QCoro::Task<bool> showCorruptedSeedsNotice() override {
        ++notices;
        co_return answerShow;
    }
    QCoro::Task<> showSeeds(QString text) override {
        shown.append(text);
        co_return;
    }
};

class LifecycleTest : public InstallationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(InstallationTest::SetUp());
        engine = std::make_shared<WalletEngineDouble>();
        proxyEngine() = engine;
        errors = std::make_shared<AuthenticatedErrorStream>();
    }
    void TearDown() override {
        proxyEngine().reset();
        InstallationTest::TearDown();
    }

    WalletServiceFactory services() override {
        return [](WalletType type) { return createWalletServiceFor(type, WalletServiceInputs{}); };
    }

    std::shared_ptr<WalletLoadingService> loadingService() {
        WalletLoadingEnvironment environment = loadingEnvironment();
        environment.presenter = presenter;
        environment.authenticatedErrors = errors;
        return std::make_shared<WalletLoadingService>(std::move(environment));
    }

    // A stored wallet of an earlier run: its record (in this sort order), its file and its password.
    QString storeWallet(const QString& name, WalletType type, int sortOrder, const QString& password,
                        const QString& phrase = newDoublePhrase()) {
        auto record = std::make_shared<WalletInfo>();
        record->name = name;
        record->type = type;
        record->id = WalletBase::idFor(name, type);
        record->sortOrder = sortOrder;
        record->save();
        runTask(keys->saveWalletPassword(password, name));
        return WalletEngineDouble::writeWalletFile(name, type, password,
                                                   DoubleWallet::Contents{phrase, {}, {}, {}});
    }

    QString errorFile() const { return fileText(dir.filePath(QStringLiteral("error.txt"))); }

    std::shared_ptr<WalletEngineDouble> engine;
    std::shared_ptr<RecordingSeedsPresenter> presenter = std::make_shared<RecordingSeedsPresenter>();
    std::shared_ptr<AuthenticatedErrorStream> errors;
};

} // namespace qv::test
