#include "ui/classic/routing/present_qr_scanner.h"

#include "app_core/scanner/ur_qr_data.h"
#include "ui/classic/routing/route_table.h"

#include <QCoroSignal>

namespace qv {

namespace {

ScanPageBuilder& scanPageBuilder() {
    static ScanPageBuilder builder;
    return builder;
}

// Carries the route's result from the navigator's callback into the awaiting coroutine.
class RouteResultWaiter : public QObject {
    Q_OBJECT
public:
    std::any result;
    bool done = false;
Q_SIGNALS:
    void completed();
};

// Clears the flag on every way out of the call.
struct ScannerOpenScope {
    ScannerOpenScope() { setQrScannerOpen(true); }
    ~ScannerOpenScope() { setQrScannerOpen(false); }
};

} // namespace

void setScanPageBuilder(ScanPageBuilder builder) {
    scanPageBuilder() = std::move(builder);
}

bool hasScanPage() {
    return static_cast<bool>(scanPageBuilder());
}

QCoro::Task<std::optional<QString>> presentQRScanner(Navigator& navigator, bool showHelp,
                                                     bool showManualInput) {
    const ScannerOpenScope open;
    const ScanPageBuilder builder = scanPageBuilder();
    PageRoute route;
    route.kind = PageRouteKind::sliding;
    // Until a scan page is registered the route table's page for a route without a name stands there; it
    // pops with nothing.
    route.builder = [builder, showHelp, showManualInput](QWidget* parent) {
        return builder ? builder(showHelp, showManualInput, parent) : makeNoRoutePage(std::nullopt, parent);
    };
    auto waiter = std::make_shared<RouteResultWaiter>();
    navigator.push(std::move(route), [waiter](const std::any& result) {
        waiter->result = result;
        waiter->done = true;
        Q_EMIT waiter->completed();
    });
    if (!waiter->done)
        co_await qCoro(waiter.get(), &RouteResultWaiter::completed);
    co_return route_args::optional<QString>(waiter->result);
}

} // namespace qv

#include "present_qr_scanner.moc"
