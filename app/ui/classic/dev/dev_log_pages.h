#pragma once
// The developer log pages: the proxy request log, the exchange-provider call log, the background-sync
// log and the socket-health log.

#include "dev/background_sync_logs_view_model.h"
#include "dev/exchange_provider_logs_view_model.h"
#include "dev/network_requests_view_model.h"
#include "dev/socket_health_logs_view_model.h"
#include "ui/classic/dev/dev_page_parts.h"

#include <functional>
#include <memory>

namespace qv {

class DevNetworkRequests : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevNetworkRequests(std::shared_ptr<NetworkRequestsViewModel> viewModel,
                                QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    std::shared_ptr<NetworkRequestsViewModel> m_viewModel;
};

class DevExchangeProviderLogsPage : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevExchangeProviderLogsPage(std::shared_ptr<ExchangeProviderLogsViewModel> viewModel,
                                         QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    QWidget* buildContent();
    void confirmClear();

    std::shared_ptr<ExchangeProviderLogsViewModel> m_viewModel;
    reactive::Observable<bool> m_statsExpanded{false};
};

class DevBackgroundSyncLogsPage : public dev::DevPage {
    Q_OBJECT
public:
    explicit DevBackgroundSyncLogsPage(std::shared_ptr<BackgroundSyncLogsViewModel> viewModel,
                                       QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    QWidget* buildContent();
    void confirmClear();

    std::shared_ptr<BackgroundSyncLogsViewModel> m_viewModel;
};

class DevSocketHealthLogsPage : public dev::DevPage {
    Q_OBJECT
public:
    using CurrentWallet = std::function<std::shared_ptr<WalletBase>()>;
    DevSocketHealthLogsPage(std::shared_ptr<SocketHealthLogsViewModel> viewModel, CurrentWallet currentWallet,
                            QWidget* parent = nullptr);

protected:
    QWidget* body() override;

private:
    QWidget* buildContent();
    void runEnhancedCheck();

    std::shared_ptr<SocketHealthLogsViewModel> m_viewModel;
    CurrentWallet m_currentWallet;
};

} // namespace qv
