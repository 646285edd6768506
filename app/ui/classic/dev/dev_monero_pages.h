#pragma once
// The Monero developer pages: the call profiler, the wallet-cache explorer and the background-sync
// test, all over the Monero proxy; and the QR tools page.

#include "dev/call_profiler.h"
#include "dev/dev_monero_background_sync.h"
#include "dev/qr_tools_view_model.h"
#include "ui/classic/dev/dev_page_parts.h"
#include "ui/classic/dev/json_explorer.h"

#include <memory>

namespace qv {

class Monero;

// The report of the Monero C API's call timings, taken when the page is built and after a purge.
class DevMoneroCallProfilerPage : public dev::DevPage {
    Q_OBJECT
public:
    // Throws "Unknown wallet type" for a wallet without a timing table.
    DevMoneroCallProfilerPage(WalletType walletType, Monero* monero, QWidget* parent = nullptr);
    void purge();

protected:
    QWidget* body() override;

private:
    QWidget* buildReport();

    Monero* m_monero;
    reactive::Observable<int> m_revision{0};
};

// The document of the wallet library's cache, with the application's outputs under "qova:unspent".
QVariantMap moneroWalletCache(WalletBase& wallet, Monero& monero);

class DevMoneroBackgroundSyncPage : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevMoneroBackgroundSyncPage(std::shared_ptr<DevMoneroBackgroundSync> viewModel,
                                         QWidget* parent = nullptr);
    ~DevMoneroBackgroundSyncPage() override;

protected:
    QWidget* body() override;
    void popWidget() override;

private:
    std::shared_ptr<DevMoneroBackgroundSync> m_viewModel;
};

class DevQRToolsPage : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevQRToolsPage(std::shared_ptr<QRToolsViewModel> viewModel, QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    std::shared_ptr<QRToolsViewModel> m_viewModel;
    reactive::Disposer m_follow;
};

} // namespace qv
