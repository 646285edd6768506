#pragma once
// The pages around a swap: its options (fixed rate, refund address, providers, coin control, fiat
// currency), the provider options with the "Decentralized Only" preference, the Trocador partners and
// the provider selector. They keep no state: every value is read from the view models.

#include "exchange/exchange_view_model_interface.h"

#include <qvreactive/reactive.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace qv {
class TrocadorProvidersViewModel;
}

namespace qv::newui {

struct SwapPagesContext {
    // Shows a sub-page over the current one; `closed` runs when it has gone.
    std::function<void(QWidget* page, std::function<void()> closed)> pushPage;
    // The back arrow of the pages pushed from here.
    std::function<void()> popPage;
    std::function<std::shared_ptr<TrocadorProvidersViewModel>()> newTrocadorViewModel;
    // The fiat currency sheet over this widget; none opens the application's picker sheet.
    std::shared_ptr<FiatCurrencyPicker> fiatPicker;
};

// Opens the fiat currency sheet over a widget.
class SheetFiatCurrencyPicker : public FiatCurrencyPicker {
public:
    explicit SheetFiatCurrencyPicker(QWidget* context) : m_context(context) {}
    void pick(const FiatCurrency* current, std::function<void(const FiatCurrency*)> chosen) override;

private:
    QPointer<QWidget> m_context;
};

class SwapOptionsPage : public QWidget {
    Q_OBJECT
public:
    SwapOptionsPage(std::shared_ptr<ExchangeViewModelInterface> viewModel, SwapPagesContext context,
                    std::function<void()> back, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    std::vector<reactive::Disposer> m_reactions;
};

class ProviderOptionsPage : public QWidget {
    Q_OBJECT
public:
    ProviderOptionsPage(std::shared_ptr<ExchangeViewModelInterface> viewModel, SwapPagesContext context,
                        std::function<void()> back, QWidget* parent = nullptr);
    // The availability check, then add or remove and save.
    void switchProviderStatus(const ExchangeProviderPtr& provider, bool enabled);
    void selectAll(bool centralized, bool enabled);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    std::shared_ptr<ExchangeViewModelInterface> m_viewModel;
    SwapPagesContext m_context;
    QWidget* m_lists;
    std::vector<reactive::Disposer> m_reactions;
};

class TrocadorProvidersSettings : public QWidget {
    Q_OBJECT
public:
    TrocadorProvidersSettings(std::shared_ptr<TrocadorProvidersViewModel> viewModel,
                              std::function<void()> back, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    static QString trocadorTitle();
    void retranslate();
    std::shared_ptr<TrocadorProvidersViewModel> m_viewModel;
    QWidget* m_list;
    reactive::Disposer m_autorun;
};

class ProviderSelectorPage : public QWidget {
    Q_OBJECT
public:
    ProviderSelectorPage(std::shared_ptr<ExchangeViewModelInterface> viewModel, std::function<void()> back,
                         QWidget* parent = nullptr);
    // The section headings shown, in order.
    QStringList sectionTitles() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    // The headings' object names, in order.
    QStringList m_sectionNames;
    bool m_bestIsCentralized = false;
};

// The back-arrow top bar of these pages.
QWidget* swapPageTopBar(const QString& title, std::function<void()> back, QWidget* parent);

} // namespace qv::newui
