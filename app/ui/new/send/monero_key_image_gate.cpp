#include "ui/new/send/monero_key_image_gate.h"

#include "core/wallet_base.h"
#include "core_services/one_shot.h"
#include "proxies/monero/monero.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/routing/navigator.h"

#include <qvreactive/scheduler.h>

#include <QVariantMap>

namespace qv::newui {

namespace {

// Until the pushed route is popped, or its navigator has gone.
QCoro::Task<> pushAndAwaitPop(Navigator* navigator, const QString& name, std::any arguments) {
    OneShot popped;
    QPointer<OneShot> guard(&popped);
    QObject::connect(navigator, &QObject::destroyed, &popped, [&popped] { popped.fire(); });
    navigator->pushNamed(name, std::move(arguments), [guard](const std::any&) {
        if (guard)
            guard->fire();
    });
    if (!popped.hasFired())
        (void)co_await popped.wait(std::chrono::milliseconds(-1));
}

QCoro::Task<> waitOneSecond() {
    constexpr std::chrono::milliseconds second(1000);
    OneShot elapsed;
    reactive::Scheduler* scheduler = reactive::defaultScheduler();
    if (!scheduler) {
        (void)co_await elapsed.wait(second);
        co_return;
    }
    QPointer<OneShot> guard(&elapsed);
    scheduler->schedule(second, [guard] {
        if (guard)
            guard->fire();
    });
    (void)co_await elapsed.wait(std::chrono::milliseconds(-1));
}

} // namespace

QCoro::Task<bool> moneroOutputsReadyToSpend(QPointer<QWidget> page, Monero& proxy,
                                            std::shared_ptr<WalletBase> wallet, Money total) {
    if (!wallet)
        co_return false;
    Navigator* navigator = page && page->isVisible() ? navigatorOf(page) : nullptr;
    if (navigator && proxy.hasUnknownKeyImages(*wallet)) {
        QVariantMap outputs;
        for (const auto& [label, code] : proxy.exportOutputsUR(*wallet))
            outputs.insert(label, code);
        co_await pushAndAwaitPop(navigator, QStringLiteral("/device/sync_key_images"), outputs);
        co_await waitOneSecond();
    }
    co_return !proxy.needExportOutputs(*wallet, total);
}

} // namespace qv::newui
