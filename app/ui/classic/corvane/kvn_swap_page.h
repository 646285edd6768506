#pragma once
// Buying KVN with USDT or WBNB, or selling it for them: the paid token's balance, an amount, and for each
// review a fresh quote, an exact approval or the swap, the page's own review with its fee, the user's
// authorisation, the wallet's send and the wait for the confirmation. A transaction still pending for
// the address is shown and checked first.

#include "corvane/kvn_swap_client.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace qv {

struct KvnSwapPageArguments {
    // None when the quote token is not configured: the page then says so and offers nothing.
    std::shared_ptr<KvnSwapClient> swap;
    QString swapError;
    bool buy = true;
    bool russian = false;
    std::function<QCoro::Task<bool>()> authorize;
    std::function<void(QString hash)> openTransaction;
    std::function<void()> openWrap;
    // The page's review dialog; none: the kit's alert over the page.
    std::function<QCoro::Task<bool>(QString title, QString body, QString cancel, QString accept)> confirm;
};

class KvnSwapPage : public QWidget {
    Q_OBJECT
public:
    static QString amountKey() { return QStringLiteral("kvn_swap_amount"); }
    static QString maxKey() { return QStringLiteral("kvn_swap_max"); }
    static QString reviewKey() { return QStringLiteral("kvn_swap_review"); }
    static QString wrapKey() { return QStringLiteral("kvn_swap_wrap"); }
    static QString balanceKey() { return QStringLiteral("kvn_swap_balance"); }
    static QString errorKey() { return QStringLiteral("kvn_swap_error"); }
    static QString noticeKey() { return QStringLiteral("kvn_swap_notice"); }
    static QString pendingKey() { return QStringLiteral("kvn_swap_pending"); }
    static QString checkKey() { return QStringLiteral("kvn_swap_check"); }
    static QString viewKey() { return QStringLiteral("kvn_swap_view"); }
    static QString refreshKey() { return QStringLiteral("kvn_swap_refresh"); }

    explicit KvnSwapPage(KvnSwapPageArguments arguments, QWidget* parent = nullptr);
    ~KvnSwapPage() override;

    QString title() const;
    // Set once the page exists, since it opens the wrap page from itself.
    void setOpenWrap(std::function<void()> openWrap) { m_args.openWrap = std::move(openWrap); }
    bool busy() const { return m_busy.get(); }
    bool loading() const { return m_loading.get(); }
    // Leaving is blocked while an operation runs.
    bool onBackRequest() const { return !m_busy.get(); }

    QCoro::Task<void> load();
    QCoro::Task<void> review();
    QCoro::Task<void> maxAmount();
    QCoro::Task<void> checkConfirmation();

private:
    QString text(const char* english, const char* russian) const;
    QString describe(std::exception_ptr failure) const;
    QString input() const;
    QString output() const;
    QCoro::Task<void> work(std::function<QCoro::Task<void>()> action);
    struct ReviewTexts {
        QString title, body, cancel, accept;
    };
    ReviewTexts reviewTexts(const CorvanePreview& preview, const KvnSwapQuote& quote) const;
    QCoro::Task<bool> confirm(CorvanePreview preview, KvnSwapQuote quote);
    QCoro::Task<void> runReview();
    void build();

    KvnSwapPageArguments m_args;
    reactive::Observable<std::optional<BigInt>> m_balance{std::nullopt};
    reactive::Observable<bool> m_busy{false};
    reactive::Observable<bool> m_loading{true};
    reactive::Observable<std::optional<QString>> m_error{std::nullopt};
    reactive::Observable<std::optional<QString>> m_notice{std::nullopt};
    reactive::Observable<std::optional<QString>> m_pending{std::nullopt};
    std::vector<reactive::Disposer> m_autoruns;

    QLineEdit* m_amount = nullptr;
    QPushButton* m_max = nullptr;
    QPushButton* m_review = nullptr;
    QPushButton* m_wrap = nullptr;
    QLabel* m_balanceLine = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLine = nullptr;
    QLabel* m_noticeLine = nullptr;
    QWidget* m_pendingBlock = nullptr;
    QPlainTextEdit* m_pendingHash = nullptr;
    QPushButton* m_check = nullptr;
    QPushButton* m_refresh = nullptr;
};

} // namespace qv
