#pragma once
// The referral network below the wallet: the direct referrals of one member of the subtree, ten a page,
// with rank, volumes and active grants; descending into a referral, climbing back, and a search that jumps
// to an address below the wallet. One load at a time; nothing here writes to the chain.

#include "corvane/corvane_client.h"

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
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qv {
struct CorvaneThemeData;
}

namespace qv::programme {

struct CorvaneNetworkPageArguments {
    std::shared_ptr<CorvaneClient> client;
    std::shared_ptr<const CorvaneSnapshot> snapshot;
    bool russian = false;
    // Opens the deposit positions of a member; none: the page offers no such buttons.
    std::function<void(QString address)> openLots;
};

class CorvaneNetworkPage : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneNetworkPage(CorvaneNetworkPageArguments arguments, QWidget* parent = nullptr);
    ~CorvaneNetworkPage() override;

    bool loading() const { return m_loading.get(); }
    const std::optional<QString>& error() const { return m_error.get(); }
    const QStringList& path() const { return m_path.get(); }
    qint64 nextOffset() const { return m_nextOffset.get(); }
    const QList<QVariantMap>& members() const { return m_members.get(); }

    QCoro::Task<void> _load(std::optional<QString> target = std::nullopt,
                            std::optional<QStringList> nextPath = std::nullopt,
                            std::optional<qint64> nextOffset = std::nullopt);
    QCoro::Task<void> _search();
    // "Corvane" or "Army", with " • Completed" once its term has ended at the snapshot's block.
    QString _grantLabel(const QVariantMap& grant) const;

private:
    QString text(const char* english, const char* russian) const;
    QWidget* buildContent(const CorvaneThemeData& theme);
    void fillMembers();
    void render();
    void start(std::optional<QString> target, std::optional<QStringList> nextPath, std::optional<qint64> nextOffset);

    CorvaneNetworkPageArguments m_args;
    reactive::Observable<QStringList> m_path;
    reactive::Observable<qint64> m_nextOffset{0};
    reactive::Observable<QList<QVariantMap>> m_members;
    reactive::Observable<bool> m_loading{false};
    reactive::Observable<std::optional<QString>> m_error{std::nullopt};
    reactive::Observable<int> m_membersVersion{0};
    std::vector<reactive::Disposer> m_autoruns;
    QString m_searchText;

    std::unique_ptr<CorvaneThemeData> m_theme;
    int m_filledVersion = -1;
    QLineEdit* m_search = nullptr;
    std::vector<QPushButton*> m_controls;
    QLabel* m_level = nullptr;
    QLabel* m_member = nullptr;
    QPushButton* m_parent = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_errorBox = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QLabel* m_pageNumber = nullptr;
};

} // namespace qv::programme
