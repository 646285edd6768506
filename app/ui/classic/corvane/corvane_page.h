#pragma once
// The programme's page: the wallet's withdrawable credit, an enrollment card for a wallet that is not a
// member, four sections (Overview, Deposit, Positions, Network) and the feedback of the running
// operation and of the latest transaction. Every action goes through one runner that admits one
// operation at a time and refreshes afterwards; every transaction is pre-flighted, reviewed, authorised,
// pre-flighted again (reviewed again only when the fee rose), sent through the visit's session and
// waited for. Reloads are numbered so that a late one changes nothing.
//
// It sits in its own namespace: the session's record of the page it works for has this name in qv.

#include "corvane/corvane_client.h"

#include <qvreactive/reactive.h>

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {
struct CorvaneThemeData;
}

namespace qv::programme {

struct CorvanePageArguments {
    std::shared_ptr<CorvaneClient> client;
    bool russian = false;
    std::function<QCoro::Task<bool>()> authorize;
    std::function<void(QString hash)> openTransaction;
    // Opens the referral network below the wallet; none: the page offers no such button.
    std::function<void(const CorvaneSnapshot& snapshot)> openNetwork;
    // The review dialog; none: the kit's alert over the page.
    std::function<QCoro::Task<bool>(QString title, QString body, QString cancel, QString accept)> confirm;
};

// The local date and time of a unix time, "yyyy-MM-dd HH:mm".
QString corvaneDate(qint64 seconds);
// The tab width of the section switcher: two a row below 300 logical pixels, else four.
int corvaneTabWidth(int width, qreal textScale);

class CorvanePage : public QWidget {
    Q_OBJECT
public:
    static QString tabKey(const char* englishName) {
        return QStringLiteral("corvane-tab-") + QString::fromLatin1(englishName);
    }

    explicit CorvanePage(CorvanePageArguments arguments, QWidget* parent = nullptr);
    ~CorvanePage() override;

    bool busy() const { return m_busy.get(); }
    bool loading() const { return m_loading.get(); }
    int section() const { return m_section.get(); }
    const std::optional<QString>& status() const { return m_status.get(); }
    const std::optional<QString>& error() const { return m_error.get(); }
    const std::optional<QString>& latestHash() const { return m_latestHash.get(); }
    std::shared_ptr<const CorvaneSnapshot> snapshot() const { return m_snapshot.get(); }
    bool canAct() const;
    // Leaving is blocked while an operation runs.
    bool onBackRequest() const { return !m_busy.get(); }
    // Set once the page exists, since the network page is opened from it; before its first snapshot.
    void setOpenNetwork(std::function<void(const CorvaneSnapshot&)> open) { m_args.openNetwork = std::move(open); }

    QCoro::Task<void> _load();
    QCoro::Task<void> _run(std::function<QCoro::Task<void>()> action, bool fromDeposit = false);
    QCoro::Task<bool> _execute(CorvaneCall call);
    QCoro::Task<bool> _confirm(CorvanePreview preview);
    // The confirmation dialog's body: the description, the fee, the chain, and the two addresses selectable.
    QWidget* confirmContent(const CorvanePreview& preview) const;
    QCoro::Task<void> _claims();
    QString _error(std::exception_ptr failure) const;
    void _copy(const QString& text);

private:
    QString text(const char* english, const char* russian) const;
    void build();
    QWidget* buildContent(const CorvaneThemeData& theme);
    QWidget* header(const CorvaneThemeData& theme);
    QWidget* feedback(const CorvaneThemeData& theme);
    QWidget* enrollment(const CorvaneThemeData& theme);
    QWidget* switcher(const CorvaneThemeData& theme);
    QWidget* overview(const CorvaneThemeData& theme);
    QWidget* depositSection(const CorvaneThemeData& theme);
    QWidget* positionsSection(const CorvaneThemeData& theme);
    QWidget* networkSection(const CorvaneThemeData& theme);
    // The parts drawn from the snapshot, made again whenever a new one arrives.
    void fillFromSnapshot(const CorvaneThemeData& theme);
    void render();
    // The tabs, chips and plan tiles show the state's choice again (a press toggles a checkable button).
    void syncChoices();
    void revealFeedback();
    // A button whose enabled state follows a rule on every render.
    QPushButton* ruled(QPushButton* button, std::function<bool()> rule);
    // Runs an action through the runner from a button press.
    void press(std::function<QCoro::Task<void>()> action, bool fromDeposit = false);
    // A pull past the top of the list, or F5: reloads unless an operation runs.
    void pullRefresh();
    bool shown() const;

    CorvanePageArguments m_args;
    reactive::Observable<std::shared_ptr<const CorvaneSnapshot>> m_snapshot{nullptr};
    reactive::Observable<std::optional<QString>> m_error{std::nullopt};
    reactive::Observable<std::optional<QString>> m_status{std::nullopt};
    reactive::Observable<std::optional<QString>> m_latestHash{std::nullopt};
    reactive::Observable<bool> m_depositFeedback{false};
    reactive::Observable<bool> m_busy{false};
    reactive::Observable<bool> m_loading{true};
    reactive::Observable<bool> m_withdrawInToken{true};
    reactive::Observable<int> m_section{0};
    reactive::Observable<int> m_plan{0};
    reactive::Observable<int> m_page{0};
    int m_generation = 0;
    // The inputs' texts outlive a rebuild of the widgets by a theme change.
    QString m_sponsorText, m_depositText, m_withdrawText;
    std::vector<reactive::Disposer> m_autoruns;

    // Widgets of the current build.
    struct Rule {
        QPointer<QPushButton> button;
        std::function<bool()> enabled;
    };
    std::vector<Rule> m_rules;
    std::vector<Rule> m_snapshotRules;
    std::vector<std::pair<QPointer<QLabel>, std::function<QString()>>> m_values;
    const CorvaneSnapshot* m_filledFor = nullptr;
    QScrollArea* m_scroll = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_feedback = nullptr;
    QWidget* m_messages = nullptr;
    // One message box: the error's or the status's.
    struct MessageBox {
        QFrame* box = nullptr;
        QWidget* icon = nullptr;
        QWidget* ring = nullptr;
        QLabel* text = nullptr;
    };
    MessageBox m_errorMessage, m_statusMessage;
    MessageBox makeMessage(const CorvaneThemeData& theme, bool isError, const QString& key);
    void showMessage(MessageBox& message, const std::optional<QString>& shown, bool inProgress, bool isError,
                     bool prominent);
    QWidget* m_hashCard = nullptr;
    QLabel* m_hashText = nullptr;
    QVBoxLayout* m_topFeedback = nullptr;
    QVBoxLayout* m_depositFeedbackSlot = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_suspended = nullptr;
    QWidget* m_enrollment = nullptr;
    QWidget* m_switcher = nullptr;
    std::vector<QPushButton*> m_tabs;
    std::vector<QWidget*> m_sections;
    QLineEdit* m_sponsor = nullptr;
    QLineEdit* m_deposit = nullptr;
    QLineEdit* m_withdraw = nullptr;
    std::vector<QPushButton*> m_chips;
    std::vector<QPushButton*> m_planTiles;
    // Holders of the snapshot's parts.
    QVBoxLayout* m_availableSlot = nullptr;
    QVBoxLayout* m_statisticsSlot = nullptr;
    QVBoxLayout* m_positionsSlot = nullptr;
    QVBoxLayout* m_grantsSlot = nullptr;
    QVBoxLayout* m_networkSlot = nullptr;
    QVBoxLayout* m_inviteSlot = nullptr;
    QVBoxLayout* m_termsSlot = nullptr;
    std::unique_ptr<CorvaneThemeData> m_theme;
};

} // namespace qv::programme
