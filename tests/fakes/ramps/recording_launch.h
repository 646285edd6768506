#pragma once
// Test doubles of the ways out of a provider's launch: a browser that records the links it was asked to
// open (and can refuse them), and a page that records its alerts and device-connection pushes.

#include "buy/buy_launch_ui.h"
#include "core/link_opener.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <utility>

namespace qv::test {

struct RecordingBrowser {
    QList<QUrl> opened;
    // What `open` answers: false stands for a platform that could not open the link.
    bool opens = true;

    // A LinkOpener over this record; the record must outlive it.
    std::shared_ptr<LinkOpener> opener() {
        return std::make_shared<LinkOpener>(LinkOpener{[this](const QUrl& url) {
            opened << url;
            return opens;
        }});
    }
};

struct RecordingLaunchUi {
    struct Alert {
        QString title;
        QString message;
    };
    bool dark = false;
    QList<Alert> alerts;
    QList<ConnectDevicePageParams> devicePages;
    // Runs while the device page is "open", before the push ends (a test connects the device here).
    std::function<void(const ConnectDevicePageParams&)> onDevicePage;

    // A BuyLaunchUi over this record; the record must outlive it.
    std::shared_ptr<BuyLaunchUi> ui() {
        auto made = std::make_shared<BuyLaunchUi>();
        made->isDarkTheme = [this](QWidget*) { return dark; };
        made->showAlert = [this](QWidget*, QString title, QString message) -> QCoro::Task<> {
            alerts << Alert{std::move(title), std::move(message)};
            co_return;
        };
        made->connectDevice = [this](QWidget*, ConnectDevicePageParams params) -> QCoro::Task<> {
            devicePages << params;
            if (onDevicePage)
                onDevicePage(devicePages.back());
            co_return;
        };
        return made;
    }
};

} // namespace qv::test
