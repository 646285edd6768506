#pragma once
// The deposit positions of one member of the referral network, ten a page: principal, plan, collected and
// pending yield, term end. A new page replaces the fetch shown; an older fetch's answer is dropped.

#include "corvane/corvane_client.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qv {
struct CorvaneThemeData;
}

namespace qv::programme {

struct CorvaneReferralLotsPageArguments {
    std::shared_ptr<CorvaneClient> client;
    QString address;
    bool russian = false;
};

class CorvaneReferralLotsPage : public QWidget {
    Q_OBJECT
public:
    explicit CorvaneReferralLotsPage(CorvaneReferralLotsPageArguments arguments, QWidget* parent = nullptr);
    ~CorvaneReferralLotsPage() override;

    int page() const { return m_page; }
    bool fetching() const { return m_fetching; }
    bool failed() const { return m_failed; }
    const QList<QVariantMap>& positions() const { return m_positions; }

    void load(int page);

private:
    QString text(const char* english, const char* russian) const;
    QWidget* buildContent(const CorvaneThemeData& theme);
    QCoro::Task<void> fetch(int page, int generation);
    void render();

    CorvaneReferralLotsPageArguments m_args;
    int m_page = 0;
    int m_generation = 0;
    bool m_fetching = true;
    bool m_failed = false;
    QList<QVariantMap> m_positions;

    std::unique_ptr<CorvaneThemeData> m_theme;
    QProgressBar* m_progress = nullptr;
    QWidget* m_failure = nullptr;
    QLabel* m_empty = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QLabel* m_pageNumber = nullptr;
};

} // namespace qv::programme
