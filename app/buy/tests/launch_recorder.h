#pragma once
// What a signed launch did: the links it opened, the alerts it showed, the device pages it pushed; and
// a device view model whose connection the test sets.

#include "buy/buy_launch_ui.h"
#include "core/link_opener.h"
#include "core_services/hardware/hardware_wallet_view_model.h"

#include <QObject>
#include <QUrl>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qv::test {

struct LaunchRecorder {
    struct Alert {
        QString title;
        QString message;
    };
    std::vector<QUrl> opened;
    // What the browser answers.
    bool canOpen = true;
    std::vector<Alert> alerts;
    std::vector<ConnectDevicePageParams> devicePages;
    // What the user does on the device page before it closes (nothing: closed without connecting).
    std::function<void(const ConnectDevicePageParams&, QObject* page)> onDevicePage;
    std::vector<QObject*> closedPages;
    QObject devicePage;

    std::shared_ptr<LinkOpener> opener() {
        auto made = std::make_shared<LinkOpener>();
        made->open = [this](const QUrl& url) {
            opened.push_back(url);
            return canOpen;
        };
        return made;
    }
    std::shared_ptr<BuyLaunchUi> ui() {
        auto made = std::make_shared<BuyLaunchUi>();
        made->isDarkTheme = [](QWidget*) { return false; };
        made->showAlert = [this](QWidget*, QString title, QString message) -> QCoro::Task<> {
            alerts.push_back({title, message});
            co_return;
        };
        made->connectDevice = [this](QWidget*, ConnectDevicePageParams params) -> QCoro::Task<> {
            devicePages.push_back(params);
            if (onDevicePage)
                onDevicePage(params, &devicePage);
            co_return;
        };
        made->closePage = [this](QObject* page) { closedPages.push_back(page); };
        return made;
    }
};

class FakeDevice : public HardwareWalletViewModel {
public:
    bool connected = false;
    bool failSetUp = false;
    std::vector<std::shared_ptr<WalletBase>> setUp;

    bool isConnected(WalletType) const override { return connected; }
    QCoro::Task<> initWallet(std::shared_ptr<WalletBase> wallet) override {
        setUp.push_back(wallet);
        if (failSetUp)
            throw std::runtime_error("the device refused");
        co_return;
    }
};

} // namespace qv::test
