#pragma once
// How the home screen shows the current wallet's balances: their order, whether token balances are
// combined into one total, the favourite token (while they are not combined), and which tokens show,
// one switch each. The search field filters the tokens and, holding a contract address of the wallet's
// chain, starts adding that token. Every change is the view model's; the page keeps only the search text.

#include "l10n/texts.h"
#include "ui/classic/details/token_settings_model.h"
#include "ui/classic/kit/base_page.h"

#include <qvreactive/reactive.h>

#include <QAbstractListModel>
#include <QListView>

#include <memory>
#include <vector>

class QPushButton;

namespace qv {

class ObservedSections;

namespace kit {
class BaseTextFormField;
class PickerView;
} // namespace kit

// "Fiat Balance", "Gross Balance", "Alphabetical".
QString sortBalanceByTitle(SortBalanceBy sortBy);
// What a token's round placeholder shows: the first two characters of its title (all of a shorter one).
QString tokenPlaceholderLetters(const QString& title);

// The tokens as rows of one delegate: a switch cell each.
class TokenSwitchListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TokenTitleRole = Qt::UserRole + 1, IconPathRole, EnabledRole, LettersRole };
    using QAbstractListModel::QAbstractListModel;

    void setTokens(std::vector<CryptoCurrency::Ptr> tokens);
    const std::vector<CryptoCurrency::Ptr>& tokens() const { return m_tokens; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<CryptoCurrency::Ptr> m_tokens;
};

// The list shows all its rows at once (the page scrolls); a press on the switch flips it, elsewhere it
// opens the token. Space flips the current row's switch, Return opens it.
class TokenSwitchList : public QListView {
    Q_OBJECT
public:
    static constexpr int kCellHeight = 56;
    static constexpr int kGap = 16;
    static constexpr int kSwitchArea = 82;

    explicit TokenSwitchList(QWidget* parent = nullptr);
    void fitRows();
    // Where row `row`'s switch is, in viewport coordinates.
    QRect switchRect(int row) const;

    std::function<void(int row)> onToggle;
    std::function<void(int row)> onOpen;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

class HomeSettingsPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit HomeSettingsPage(std::shared_ptr<TokenSettingsModel> model, QWidget* parent = nullptr);

    QString title() const override { return S::current().home_screen_settings(); }

    TokenSettingsModel& model() { return *m_model; }
    kit::BaseTextFormField* searchField() const { return m_search; }
    TokenSwitchList* tokenList() const { return m_list; }
    TokenSwitchListModel* tokenListModel() const { return m_rows; }

    kit::PickerView* openSortPicker();
    QWidget* openFavoriteSheet();
    // The "+" button: the editor, with the search text when it is a contract address of the wallet.
    void addToken();
    void openToken(const CryptoCurrency::Ptr& token);

protected:
    QWidget* body() override;

private:
    std::shared_ptr<TokenSettingsModel> m_model;
    ObservedSections* m_options = nullptr;
    kit::BaseTextFormField* m_search = nullptr;
    QPushButton* m_add = nullptr;
    TokenSwitchList* m_list = nullptr;
    TokenSwitchListModel* m_rows = nullptr;
    reactive::Disposer m_tokensAutorun;
};

} // namespace qv
