#pragma once
// The dashboard's pages open the product's token swap and DEX trade (the balance cards' Buy pill, the
// DEX tab), which a module above them builds: that module registers its openers under these names, and
// the dashboard places a DexNavigation over its tabs so that a page under it opens the trade there.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace qv {

class DashboardViewModel;

// (the widget it is opened from, the dashboard's view model, buy KVN or sell it)
using DexTradeOpener =
    std::function<void(QObject* context, std::shared_ptr<DashboardViewModel> model, bool buy)>;
inline QString kvnSwapOpenerName() {
    return QStringLiteral("openKvnSwap");
}
inline QString dexTradeOpenerName() {
    return QStringLiteral("DexTrade");
}

// A scope over a part of the window: the pages inside it open the DEX trade through its callback.
class DexNavigation : public QObject {
public:
    // Whether the trade was opened (false: the caller opens it itself).
    using OpenTrade = std::function<bool(bool buy)>;

    DexNavigation(QObject* scope, OpenTrade openTrade) : QObject(scope), m_openTrade(std::move(openTrade)) {}

    bool openTrade(bool buy) const { return m_openTrade && m_openTrade(buy); }

    // The nearest scope around the context (the context's own included), or none.
    static DexNavigation* maybeOf(const QObject* context) {
        for (const QObject* around = context; around; around = around->parent())
            for (QObject* child : around->children())
                if (auto* scope = dynamic_cast<DexNavigation*>(child))
                    return scope;
        return nullptr;
    }

private:
    OpenTrade m_openTrade;
};

} // namespace qv
