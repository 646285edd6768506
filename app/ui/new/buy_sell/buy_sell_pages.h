#pragma once
// Buying and selling through outside providers, inside one sheet with its own route stack: the choice
// between buying and selling, the amount page (currencies, presets or a typed amount), the providers'
// quotes, the payment methods and the last look at the chosen quote; the hand-over to the provider runs
// on the application's own navigator. Every page renders the one view model of the flow.

#include "buy/buy_sell_view_model_interface.h"
#include "ui/classic/kit/web_image.h"
#include "ui/classic/routing/page_route.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace qv {
class Navigator;
}

namespace qv::newui {

class FloatingAmountInput;
class ModalNavigator;
class NewPrimaryButton;
class ModalTopBar;

struct NewBuySellParams {
    BuySellPageMode mode = BuySellPageMode::buy;
    CryptoCurrency::Ptr currency;
};

// What the flow's pages need beyond the view model.
struct BuySellFlowServices {
    // The application's navigator, on which the hand-over page opens once the sheet has closed.
    std::function<Navigator*()> rootNavigator;
    // Where the redirecting page's two-second wait is timed; the default scheduler when null.
    reactive::Scheduler* scheduler = nullptr;
    // Fetches the providers' and payment methods' icons given by web addresses; none shows them failed.
    kit::WebImageLoaderPtr webImageLoader;
};

// "Buy", or "Sell" and the currency's full name: the provider and confirmation pages' title.
QString buySellPageTitle(BuySellPageMode mode, const CryptoCurrency* currency);
// "Buy"; in sell mode "Sell" and the full name when the view model offers only that currency.
QString buySellAmountPageTitle(const BuySellViewModelInterface& viewModel);
// Minimum (0 when none) " - " maximum, each with at least one fraction digit; none without a finite
// maximum.
std::optional<QString> quoteLimitsText(const QuoteLimits& limits);
// The payment type's title, else the quote's own name for it; none when neither is a text.
std::optional<QString> quotePaymentMethodText(const Quote& quote);
// The currency the amounts in a fiat currency are counted in (two decimals, its code as symbol).
CryptoCurrency::Ptr fiatMoneyCurrency(const FiatCurrency& fiat);

class BuySellSelectorModal : public QWidget {
    Q_OBJECT
public:
    // `openAmountPage` opens the flow in the mode chosen over the window this sheet covered, once the
    // sheet has closed.
    using Opener = std::function<void(QWidget* window, BuySellPageMode mode)>;
    explicit BuySellSelectorModal(Opener openAmountPage, QWidget* parent = nullptr);
    void choose(BuySellPageMode mode);

private:
    void retranslate();
    Opener m_openAmountPage;

protected:
    void changeEvent(QEvent* event) override;
};

class NewBuySellAmountPage : public QWidget {
    Q_OBJECT
public:
    NewBuySellAmountPage(std::shared_ptr<BuySellViewModelInterface> viewModel, BuySellFlowServices services,
                         QWidget* parent = nullptr);
    ~NewBuySellAmountPage() override;

    BuySellViewModelInterface& buySellViewModel() const { return *m_viewModel; }
    bool isCustomMode() const { return m_customMode.get(); }
    bool isBusy() const { return m_busy.get(); }
    QLineEdit* customField() const;

    // A preset's tap; an empty text is the custom cell.
    QCoro::Task<> choosePreset(QString preset);
    // To the providers once the payment methods are in; an alert when they failed.
    QCoro::Task<> navigateToProviders();

private:
    void retranslate();
    void selectCryptoCurrency();
    void selectFiatCurrency();
    void rebuildPresets();
    void selectAllPaymentMethods();
    // Shows the typed amount's message, or hides it; true while there is one.
    bool showAmountError();

    std::shared_ptr<BuySellViewModelInterface> m_viewModel;
    BuySellFlowServices m_services;
    reactive::Observable<bool> m_customMode{false};
    reactive::Observable<bool> m_busy{false};
    ModalTopBar* m_bar = nullptr;
    QStackedLayout* m_bodies = nullptr;
    QWidget* m_presets = nullptr;
    FloatingAmountInput* m_input = nullptr;
    QLabel* m_amountError = nullptr;
    NewPrimaryButton* m_continue = nullptr;
    std::vector<reactive::Disposer> m_disposers;
    reactive::Disposer m_methodsLoaded;

protected:
    void changeEvent(QEvent* event) override;
};

class BuySellProviderPage : public QWidget {
    Q_OBJECT
public:
    BuySellProviderPage(std::shared_ptr<BuySellViewModelInterface> viewModel, BuySellFlowServices services,
                        QWidget* parent = nullptr);
    bool showsMoreOptions() const { return m_moreOptions.get(); }

private:
    void rebuild();

    std::shared_ptr<BuySellViewModelInterface> m_viewModel;
    BuySellFlowServices m_services;
    reactive::Observable<bool> m_moreOptions{false};
    QWidget* m_body = nullptr;
    reactive::Disposer m_autorun;
};

class BuySellPaymentMethodPage : public QWidget {
    Q_OBJECT
public:
    explicit BuySellPaymentMethodPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                                      kit::WebImageLoaderPtr webImageLoader,
                                      QWidget* parent = nullptr);

private:
    void rebuild();
    std::shared_ptr<BuySellViewModelInterface> m_viewModel;
    kit::WebImageLoaderPtr m_webImageLoader;
    QWidget* m_body = nullptr;
    reactive::Disposer m_autorun;
};

class BuySellConfirmationPage : public QWidget {
    Q_OBJECT
public:
    BuySellConfirmationPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                            BuySellFlowServices services, QWidget* parent = nullptr);
    // Closes the flow's sheet and opens the hand-over on the application's navigator.
    void confirm();

private:
    void retranslate();
    void rebuild();
    std::shared_ptr<BuySellViewModelInterface> m_viewModel;
    BuySellFlowServices m_services;
    QWidget* m_body = nullptr;
    reactive::Disposer m_autorun;

protected:
    void changeEvent(QEvent* event) override;
};

class BuySellRedirectingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLaunchDelayMs = 2000;
    BuySellRedirectingPage(std::shared_ptr<BuySellViewModelInterface> viewModel,
                           reactive::Scheduler* scheduler, QWidget* parent = nullptr,
                           kit::WebImageLoaderPtr webImageLoader = nullptr);
    bool showsClose() const { return m_closeShown.get(); }

private:
    void rebuild();
    std::shared_ptr<BuySellViewModelInterface> m_viewModel;
    kit::WebImageLoaderPtr m_webImageLoader;
    reactive::Observable<bool> m_closeShown{false};
    QWidget* m_body = nullptr;
    reactive::Disposer m_autorun;
};

// The flow in a sheet over the context, with its own route stack whose first page the builder makes
// (the amount page); the navigator of the flow, null when the context is not shown.
ModalNavigator* openBuySellFlow(QWidget* context, PageBuilder firstPage);
ModalNavigator* openBuySellFlow(QWidget* context, std::shared_ptr<BuySellViewModelInterface> viewModel,
                                BuySellFlowServices services);

} // namespace qv::newui
