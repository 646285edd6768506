#pragma once
// The dEuro savings of an Ethereum wallet: the savings card, the interest card and the two link chips.
// The page starts the view model's operations in a fixed order (amount sheet, then the hardware device
// when the wallet needs one, then the preparation), and its reactions show what follows: the
// confirmation sheets, the sent, no-ETH and error messages. One action runs at a time.

#include "ui/classic/kit/base_page.h"
#include "web3/deuro_view_model.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace qv {

namespace kit {
class BaseBottomSheet;
}

class DEuroSavingsPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kRoute = "/integration/dEuro/savings";

    struct Links {
        // The dEuro project's website; its "/what-is-deuro.html" page and its "#faq" section.
        QUrl site;
        std::function<bool(const QUrl&)> open;
    };

    DEuroSavingsPage(std::shared_ptr<DEuroViewModel> viewModel, Links links, QWidget* parent = nullptr);
    ~DEuroSavingsPage() override;

    bool isBusy() const { return m_isBusy; }
    bool reactionsInstalled() const { return m_reactionsInstalled; }
    bool isRefreshing() const { return m_refreshing; }

    // The actions of the cards.
    void onSavingsAdd();
    void onSavingsRemove();
    void onCollectInterest();
    void onReinvestInterest();
    void onWithdrawV1();
    void onApproval();
    void onSavingsTooltipPressed();
    void onInterestTooltipPressed();
    void showWelcomeTooltip();
    // What pulling the body down does.
    void refresh();

protected:
    QString title() const override;
    void retranslate() override;
    bool transparentBackground() const override { return true; }
    QWidget* rootWrapper(QWidget* page) override;
    QWidget* body() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Action { add, remove, collect, reinvest, withdrawV1, approve };
    static QCoro::Task<> run(QPointer<DEuroSavingsPage> page, std::shared_ptr<DEuroViewModel> vm,
                             Action action);
    static QCoro::Task<std::optional<QString>>
    showEditBottomSheet(QPointer<DEuroSavingsPage> page, std::shared_ptr<DEuroViewModel> vm, bool isAdding);
    static QCoro::Task<> requireHardwareWallet(QPointer<DEuroSavingsPage> page,
                                               std::shared_ptr<DEuroViewModel> vm);
    static QCoro::Task<> reload(QPointer<DEuroSavingsPage> page, std::shared_ptr<DEuroViewModel> vm);
    void start(Action action);
    void setReactions();
    void showConfirmation(bool approval);
    void showSentSheet();
    void showNoEthTooltip();
    void showError(const QString& message);
    // Content and title are read again on a language change while the sheet is open.
    void showTooltip(std::function<QString()> content, const QString& name, std::function<QString()> title);
    void openSite(const QString& path);
    void rebuildSavingsCard();
    void rebuildInterestCard();

    std::shared_ptr<DEuroViewModel> m_viewModel;
    Links m_links;
    bool m_isBusy = false;
    bool m_reactionsInstalled = false;
    bool m_refreshing = false;
    int m_pull = 0;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_refreshIndicator = nullptr;
    QVBoxLayout* m_savingsHost = nullptr;
    QVBoxLayout* m_interestHost = nullptr;
    std::vector<reactive::Disposer> m_reactions;
};

} // namespace qv
