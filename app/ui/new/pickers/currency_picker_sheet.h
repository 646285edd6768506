#pragma once
// The sheet in which the user picks one asset: across networks (chips per network, recents, stablecoin
// pills that may ask for the network, the coins, the other coins, tokenized stocks and the whole list
// A-Z), or within one network with balances, the network's own coin first. The choice goes to the
// arguments' onSelected before the sheet closes; the close button is the only other way out.

#include "dashboard/currency_picker_rules.h"

#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace qv {
class PickerRecentsLoader;
}

namespace qv::newui {

class CurrencyPickerSearchField;
class ModalSheet;

class CurrencyPickerSheet : public QWidget {
    Q_OBJECT
public:
    // `recents` may be null (no recents); `close` closes the sheet that holds this.
    CurrencyPickerSheet(CurrencyPickerArgs args, std::shared_ptr<const PickerRecentsLoader> recents,
                        std::function<void()> close, QWidget* parent = nullptr);

    static ModalSheet* show(QWidget* context, CurrencyPickerArgs args,
                            std::shared_ptr<const PickerRecentsLoader> recents = nullptr);

    // The network page slides in from the bottom edge, and out again, in this time.
    static constexpr int kNetworkSlideMs = 250;

    // Opens the network page over the picker; its back returns without a choice.
    void pushNetworkPage(const CryptoCurrency::Ptr& asset, std::vector<CryptoCurrency::Ptr> candidates);
    bool showsNetworkPage() const;
    void popNetworkPage();
    void select(const CryptoCurrency::Ptr& currency);
    // Whether the network page is still moving in or out.
    bool isSliding() const { return m_slides > 0; }

private:
    void retranslate();
    // Moves the page between one full height below and its place; `done` runs at the end (at once
    // without animations or while the sheet is not shown).
    void slide(QWidget* page, bool in, std::function<void()> done);
    void placePage(QWidget* page);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CurrencyPickerArgs m_args;
    std::function<void()> m_close;
    QStackedLayout* m_stack;
    QWidget* m_main;
    QWidget* m_networkPage = nullptr;
    int m_slides = 0;
};

class MultiNetworkCurrencyPicker : public QWidget {
    Q_OBJECT
public:
    MultiNetworkCurrencyPicker(const CurrencyPickerArgs& args,
                               std::shared_ptr<const PickerRecentsLoader> recents, CurrencyPickerSheet* sheet,
                               QWidget* parent = nullptr);

    CurrencyPickerSearchField* searchField() const { return m_search; }
    const std::vector<WalletType>& networks() const { return m_networks; }
    void chooseNetwork(std::optional<WalletType> network);
    bool recentsLoaded() const { return m_recentsLoaded; }
    bool moreExpanded() const { return m_moreExpanded; }
    // The section headers now shown, in order.
    QStringList sectionTitles() const { return m_titles; }

private:
    void retranslate();
    void loadRecents(std::shared_ptr<const PickerRecentsLoader> loader);
    void rebuild();
    void stablecoinTapped(const CryptoCurrency::Ptr& currency);
    QWidget* row(const CryptoCurrency::Ptr& currency, bool marked, bool withChain);
    QWidget* chipStrip();
    QWidget* pills(const std::vector<CryptoCurrency::Ptr>& list, const CryptoCurrency::Ptr& marked,
                   bool grid);

    const CurrencyPickerArgs& m_args;
    CurrencyPickerSheet* m_sheet;
    CurrencySet m_natives;
    std::vector<WalletType> m_networks;
    std::optional<WalletType> m_selectedNetwork;
    std::vector<CryptoCurrency::Ptr> m_recents;
    bool m_recentsLoaded = false;
    bool m_moreExpanded = false;
    bool m_xstocksExpanded = false;
    QWidget* m_chips = nullptr;
    QScrollArea* m_scroll;
    CurrencyPickerSearchField* m_search;
    QStringList m_titles;

protected:
    void changeEvent(QEvent* event) override;
};

class SingleNetworkCurrencyPicker : public QWidget {
    Q_OBJECT
public:
    SingleNetworkCurrencyPicker(const CurrencyPickerArgs& args, CurrencyPickerSheet* sheet,
                                QWidget* parent = nullptr);

    CurrencyPickerSearchField* searchField() const { return m_search; }
    QStringList sectionTitles() const { return m_titles; }

private:
    void retranslate();
    void rebuild();

    const CurrencyPickerArgs& m_args;
    CurrencyPickerSheet* m_sheet;
    QScrollArea* m_scroll;
    CurrencyPickerSearchField* m_search;
    QStringList m_titles;

protected:
    void changeEvent(QEvent* event) override;
};

} // namespace qv::newui
