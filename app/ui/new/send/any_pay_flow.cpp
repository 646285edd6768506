#include "ui/new/send/any_pay_flow.h"

#include "core/crypto_currency.h"
#include "core_services/one_shot.h"
#include "core_services/print_v.h"
#include "l10n/texts.h"
#include "proxies/evm/evm.h"
#include "proxies/proxy_globals.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/alerts.h"
#include "ui/classic/kit/bottom_sheet.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/routing/route_table.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/send/network_decision_pages.h"
#include "ui/new/send/symbol_icons.h"
#include "web3/wallet_connect/wallet_connect_chains.h"

#include <QCoreApplication>
#include <QTimer>

#include <limits>

namespace qv::newui {

namespace {

PageRoute slidingRoute(PageBuilder builder) {
    PageRoute route = handleRouteWithPlatformAwareness(std::move(builder));
    route.kind = PageRouteKind::sliding;
    route.surface = true;
    return route;
}

// Pushes the route and waits until it is popped: its result, or none when the navigator goes away first.
QCoro::Task<std::any> pushForResult(Navigator* navigator, PageRoute route) {
    auto result = std::make_shared<std::optional<std::any>>();
    OneShot shot;
    QPointer<OneShot> guard(&shot);
    QObject::connect(navigator, &QObject::destroyed, &shot, [&shot] { shot.fire(); });
    navigator->push(std::move(route), [guard, result](const std::any& popped) {
        *result = popped;
        if (guard)
            guard->fire();
    });
    if (!shot.hasFired())
        (void)co_await shot.wait(std::chrono::milliseconds(-1));
    co_return result->value_or(std::any());
}

PageRoute decisionRoute(const NetworkDecisionOptions& options) {
    return slidingRoute([options](QWidget* parent) { return new NetworkDecisionPage(options, parent); });
}

const QString kWalletIcon = QStringLiteral("assets/new-ui/wallet_filled.svg");
const QString kSwapIcon = QStringLiteral("assets/new-ui/swap_arrows.svg");

std::shared_ptr<WalletInfo> walletOf(const std::any& result) {
    const auto* wallet = std::any_cast<std::shared_ptr<WalletInfo>>(&result);
    return wallet ? *wallet : nullptr;
}

// The error alerts' messages, read from the table of the moment (made outside the coroutines).
std::function<QString()> unsupportedTokenText() {
    return [] { return S::current().unsupported_token_requested(); };
}
std::function<QString()> switchFailedText() {
    return [] { return S::current().network_switch_failed(); };
}
std::function<QString()> unsupportedNetworkText(qint64 chainId) {
    return [chainId] { return S::current().unsupported_network_requested(QString::number(chainId)); };
}
std::function<QString()> needsNetworkWalletText(const QString& network) {
    return [network] { return S::current().swap_unavailable_needs_network_wallet(network); };
}

} // namespace

AnyPayFlow::AnyPayFlow(AnyPayFlowArgs args) : m_args(std::move(args)) {}

AnyPayFlow::~AnyPayFlow() {
    *m_alive = false;
}

QString AnyPayFlow::networkDisplayName(WalletType type, std::optional<qint64> chainId) {
    // An id beyond any registered chain is named by its type, as an unknown chain is.
    const bool fits = chainId && *chainId >= 0 && *chainId <= std::numeric_limits<int>::max();
    return ::qv::networkDisplayName(type, fits ? std::optional<int>(int(*chainId)) : std::nullopt);
}

void AnyPayFlow::showError(QWidget* context, std::function<QString()> message) {
    if (!context)
        return;
    kit::showPopUp(
        [&](QWidget* window) {
            auto* alert = new kit::AlertWithOneAction(
                window,
                [message] {
                    const S& s = S::current();
                    return kit::AlertTexts{s.error(), message(), {}, s.ok()};
                },
                {}, true, QStringLiteral("any_pay_error_ok"));
            alert->setObjectName(QStringLiteral("any_pay_error_alert"));
            kit::closeOnPress(alert, QStringLiteral("any_pay_error_ok"), {});
            return alert;
        },
        context);
}

QCoro::Task<std::optional<AnyPayFormFill>>
AnyPayFlow::handleEvaluation(QPointer<QWidget> context, AnyPayEvaluation evaluation,
                             CryptoCurrency::Ptr fallbackCurrency) {
    const AnyPayRequest& request = evaluation.request;
    // A name handle ("user@domain") is resolved by the page's own name lookup, not paid from here.
    if (!request.rawInput.toLower().startsWith(QLatin1String("ethereum:")) &&
        (request.rawInput.contains(QLatin1Char('@')) ||
         request.paymentRequest.address.contains(QLatin1Char('@'))))
        co_return std::nullopt;
    AnyPayRequest kept = request;
    try {
        co_return co_await handleDecision(context, std::move(evaluation), std::move(fallbackCurrency));
    } catch (const std::exception& e) {
        printV(QStringLiteral("Payment flow error: ") + QString::fromUtf8(e.what()));
    }
    co_return AnyPayFormFill{std::move(kept), nullptr, nullptr, std::nullopt};
}

QCoro::Task<std::optional<AnyPayFormFill>> AnyPayFlow::handleDecision(QPointer<QWidget> context,
                                                                      AnyPayEvaluation evaluation,
                                                                      CryptoCurrency::Ptr fallbackCurrency) {
    AnyPayRequest& request = evaluation.request;
    if (std::holds_alternative<AnyPayUnsupportedToken>(evaluation.decision)) {
        showError(context, unsupportedTokenText());
        co_return std::nullopt;
    }
    if (const auto* network = std::get_if<AnyPayUnsupportedNetwork>(&evaluation.decision)) {
        showError(context, unsupportedNetworkText(network->chainId));
        co_return std::nullopt;
    }
    if (const auto* cross = std::get_if<AnyPayCrossChainPayment>(&evaluation.decision))
        co_return co_await handleCrossChain(context, std::move(request), *cross, std::move(fallbackCurrency));
    if (std::holds_alternative<AnyPayEvmNetworkChoice>(evaluation.decision))
        co_return co_await pickEvmNetwork(context, std::move(request));
    if (const auto* apply = std::get_if<AnyPayApplyToCurrentWallet>(&evaluation.decision)) {
        if (request.isLightning())
            enterLightningMode();
        co_return AnyPayFormFill{std::move(request), apply->token,
                                 fallbackCurrency ? fallbackCurrency : apply->requestCurrency,
                                 apply->tokenAmount};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<AnyPayFormFill>>
AnyPayFlow::handleCrossChain(QPointer<QWidget> context, AnyPayRequest request,
                             AnyPayCrossChainPayment decision, CryptoCurrency::Ptr fallbackCurrency) {
    const std::shared_ptr<bool> alive = m_alive;
    const bool evmTarget = isEvmWalletType(decision.walletType);
    const QString targetName = networkDisplayName(decision.walletType, decision.chainId);
    const QString targetIcon = symbolIconForWalletType(decision.walletType);
    if (!decision.canSwap && !decision.hasCompatibleWallet()) {
        showError(context, needsNetworkWalletText(targetName));
        co_return std::nullopt;
    }
    const std::shared_ptr<WalletBase> current =
        m_args.appStore ? reactive::untracked([&] { return m_args.appStore->wallet.get(); }) : nullptr;
    const WalletType currentType = current ? current->type() : WalletType::none;
    std::optional<qint64> currentChain;
    if (isEvmWalletType(currentType) && evm()) {
        const std::optional<int> selected = evm()->getSelectedChainId(*current);
        currentChain = selected ? *selected : evm()->getChainIdByWalletType(currentType);
    }
    const QString currentName = networkDisplayName(currentType, currentChain);
    const QString currentIcon = symbolIconForWalletType(currentType);
    Navigator* navigator = context ? navigatorOf(context) : nullptr;
    if (!navigator)
        co_return std::nullopt;

    NetworkDecisionOptions page;
    page.targetIcon = targetIcon;
    if (decision.hasCompatibleWallet()) {
        page.fillTexts = [evmTarget, canSwap = decision.canSwap, targetName,
                          currentName](NetworkDecisionOptions& texts) {
            const S& s = S::current();
            texts.title = evmTarget ? s.send_to_network(targetName) : s.network_address_detected(targetName);
            texts.description = canSwap ? s.send_to_network_description(targetName, currentName)
                                        : s.swap_unavailable_switch_to_network(targetName);
            texts.primaryLabel = s.switch_to_x_wallet(targetName);
            texts.secondaryLabel = canSwap ? s.swap_from_network(currentName) : s.cancel();
        };
        page.primaryIcon = kWalletIcon;
        page.onPrimary = [this, alive, decision, targetName](NetworkDecisionPage& shown) {
            if (*alive)
                [](AnyPayFlow* flow, QPointer<QWidget> at, AnyPayCrossChainPayment d,
                   QString name) -> QCoro::Task<> {
                    co_await flow->pickDestinationWallet(at, std::move(d), std::move(name));
                }(this, &shown, decision, targetName);
        };
        if (decision.canSwap) {
            page.secondaryIcon = kSwapIcon;
            page.onSecondary = [this, alive, request, decision](NetworkDecisionPage& shown) {
                if (*alive)
                    [](AnyPayFlow* flow, QPointer<QWidget> at, AnyPayRequest r,
                       AnyPayCrossChainPayment d) -> QCoro::Task<> {
                        co_await flow->openSwap(at, std::move(r), std::move(d));
                    }(this, &shown, request, decision);
            };
        }
        // Built before the wait: temporaries inside a co_await expression are not safe with this compiler.
        PageRoute route = decisionRoute(page);
        const std::any result = co_await pushForResult(navigator, std::move(route));
        const std::shared_ptr<WalletInfo> chosen = walletOf(result);
        if (!chosen || !context || !*alive)
            co_return std::nullopt;
        co_return co_await switchWallet(context, chosen, std::move(request), std::move(decision),
                                        std::move(fallbackCurrency));
    }

    page.fillTexts = [evmTarget, targetName, currentName](NetworkDecisionOptions& texts) {
        const S& s = S::current();
        texts.title = evmTarget ? s.swap_from_network(currentName) : s.network_address_detected(targetName);
        texts.description = s.swap_from_network_description(targetName, currentName);
        texts.primaryLabel = evmTarget ? s.continue_to_swap() : s.swap_from_network(currentName);
        texts.secondaryLabel = s.cancel();
    };
    page.sourceIcon = currentIcon;
    if (!evmTarget)
        page.primaryIcon = kSwapIcon;
    page.onPrimary = [this, alive, request, decision](NetworkDecisionPage& shown) {
        if (*alive)
            [](AnyPayFlow* flow, QPointer<QWidget> at, AnyPayRequest r,
               AnyPayCrossChainPayment d) -> QCoro::Task<> {
                co_await flow->openSwap(at, std::move(r), std::move(d));
            }(this, &shown, request, decision);
    };
    PageRoute route = decisionRoute(page);
    (void)co_await pushForResult(navigator, std::move(route));
    co_return std::nullopt;
}

QCoro::Task<> AnyPayFlow::pickDestinationWallet(QPointer<QWidget> decisionPage,
                                                AnyPayCrossChainPayment decision, QString targetName) {
    std::shared_ptr<WalletInfo> chosen;
    if (decision.compatibleWallets.size() <= 1) {
        chosen = decision.compatibleWallets.value(0);
    } else {
        Navigator* navigator = decisionPage ? navigatorOf(decisionPage) : nullptr;
        if (!navigator)
            co_return;
        const QString icon = symbolIconForWalletType(decision.walletType);
        const auto wallets = decision.compatibleWallets;
        PageRoute route = slidingRoute(
            [=](QWidget* parent) { return new SwitchNetworkWalletPage(targetName, icon, wallets, parent); });
        const std::any result = co_await pushForResult(navigator, std::move(route));
        chosen = walletOf(result);
    }
    if (chosen && decisionPage)
        popPageOf(decisionPage, chosen);
}

QCoro::Task<std::optional<AnyPayFormFill>>
AnyPayFlow::switchWallet(QPointer<QWidget> context, std::shared_ptr<WalletInfo> wallet, AnyPayRequest request,
                         AnyPayCrossChainPayment decision, CryptoCurrency::Ptr fallbackCurrency) {
    const std::shared_ptr<bool> alive = m_alive;
    if (request.isLightning())
        enterLightningMode();
    m_isSwitching = true;
    const auto finished = std::make_shared<bool>(false);
    const auto sheet = std::make_shared<QPointer<ModalSheet>>();
    // A switch that ends before the next frame never shows the sheet.
    QTimer::singleShot(0, context.data(), [context, finished, sheet] {
        if (!context || *finished)
            return;
        ModalSheet* shown = showModalSheet(
            context,
            [](ModalSheet& host) -> QWidget* {
                auto* loading = new kit::LoadingBottomSheet(S::current().loading_your_wallet(), &host);
                loading->setObjectName(QStringLiteral("any_pay_loading_sheet"));
                return loading;
            },
            false);
        if (shown)
            shown->setDragDismissible(false);
        *sheet = shown;
    });
    const auto end = [&] {
        *finished = true;
        if (*alive)
            m_isSwitching = false;
        if (*sheet)
            (*sheet)->close();
    };
    std::optional<int> chainId;
    if (decision.chainId)
        chainId = int(*decision.chainId);
    bool switched = false;
    try {
        switched = co_await m_args.anyPayService->switchWalletForPayment(wallet, chainId);
    } catch (...) {
        end();
        throw;
    }
    end();
    if (!context || !*alive)
        co_return std::nullopt;
    if (!switched) {
        showError(context, switchFailedText());
        co_return std::nullopt;
    }
    CryptoCurrency::Ptr fallback = fallbackCurrency ? fallbackCurrency : request.detection.currency;
    co_return AnyPayFormFill{std::move(request), decision.token, std::move(fallback), decision.tokenAmount};
}

QCoro::Task<> AnyPayFlow::openSwap(QPointer<QWidget> decisionPage, AnyPayRequest request,
                                   AnyPayCrossChainPayment decision) {
    if (!decisionPage)
        co_return;
    if (request.hasContract() && !decision.token) {
        showError(decisionPage, unsupportedTokenText());
        co_return;
    }
    std::optional<int> chainId;
    if (decision.chainId)
        chainId = int(*decision.chainId);
    const AnyPaySwapIntent intent =
        m_args.anyPayService->buildSwapIntent(request, chainId, decision.walletType, decision.token);
    const SwapFromSendArgs args = SwapFromSendArgs::fromIntent(intent);
    Navigator* navigator = navigatorOf(decisionPage);
    if (!navigator)
        co_return;
    // The decision page stays underneath.
    PageRoute page = slidingRoute([make = m_args.makeSwapPage, args](QWidget* parent) -> QWidget* {
        if (make)
            return make(args, parent);
        return makeNoRoutePage(QStringLiteral("/exchange"), parent);
    });
    (void)co_await pushForResult(navigator, std::move(page));
}

QCoro::Task<std::optional<AnyPayFormFill>> AnyPayFlow::pickEvmNetwork(QPointer<QWidget> context,
                                                                      AnyPayRequest request) {
    const std::shared_ptr<bool> alive = m_alive;
    EVM* proxy = evm();
    if (!proxy)
        throw QovaException(QStringLiteral("The EVM wallets are not available"));
    const QList<ChainInfo> chains = proxy->getAllChains();
    const std::shared_ptr<WalletBase> current =
        m_args.appStore ? reactive::untracked([&] { return m_args.appStore->wallet.get(); }) : nullptr;
    QList<RecipientNetworkItem> items;
    for (const ChainInfo& chain : chains) {
        const WalletType type = proxy->getWalletTypeByChainId(chain.chainId)
                                    .value_or(current ? current->type() : WalletType::none);
        items.append({chain.chainId, chain.name, getCryptoCurrencyIconForWalletListItem(type, chain.chainId),
                      symbolIconForWalletType(type)});
    }
    if (!m_args.pickEvmNetwork || !context)
        co_return std::nullopt;
    const std::optional<qint64> picked = co_await m_args.pickEvmNetwork(context, items);
    if (!picked || !context || !*alive || chains.isEmpty())
        co_return std::nullopt;
    ChainInfo chain = chains.first();
    for (const ChainInfo& c : chains) {
        if (c.chainId == *picked) {
            chain = c;
            break;
        }
    }
    AnyPayEvaluation again = co_await m_args.anyPayService->evaluateForEvmChain(request, chain.chainId);
    if (!context || !*alive)
        co_return std::nullopt;
    co_return co_await handleEvaluation(context, std::move(again), chain.nativeCurrency);
}

void AnyPayFlow::enterLightningMode() {
    SendViewModel& vm = *m_args.sendViewModel;
    reactive::runInAction([&] {
        vm.selectedCryptoCurrency.set(CryptoCurrency::deserialize(currency_raw::btcln));
        vm.coinTypeToSpendFrom.set(UnspentCoinType::lightning);
    });
}

} // namespace qv::newui
