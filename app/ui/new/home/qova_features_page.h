#pragma once
// The apps page of the newer interface: the maker's and partners' apps as large cards, with the dEuro
// savings card while the dashboard's wallet is an Ethereum wallet (following wallet changes). Sites open
// in the browser over https; one that cannot open is only logged. The product's own entry card stands
// at the top once it exists; until then its place is empty.

#include "core/link_opener.h"

#include <qvreactive/reactive.h>

#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace qv {
class DashboardViewModel;
}

namespace qv::newui {

class AppsWidget;

// The four sites' host names, configured with the build.
struct FeaturedSites {
    QString giftCards;
    QString companionApp;
    QString messagingApp;
    QString nanoGpt;
    static FeaturedSites configured();
};

class QovaFeaturesPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* dEuroRoute = "/integration/dEuro/savings";

    QovaFeaturesPage(std::shared_ptr<DashboardViewModel> dashboard, UrlOpener open, FeaturedSites sites,
                     QWidget* parent = nullptr);

    // The cards in list order, by title.
    QStringList cardTitles() const;
    AppsWidget* card(const QString& title) const;
    // "https", the host and an empty path; false when it could not be opened.
    bool openSite(const QString& host);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void updateDEuroCard(bool show);

    std::shared_ptr<DashboardViewModel> m_dashboard;
    UrlOpener m_open;
    QVBoxLayout* m_cards = nullptr;
    QWidget* m_dEuroCard = nullptr;
    QLabel* m_header = nullptr;
    AppsWidget* m_giftCardsCard = nullptr;
    AppsWidget* m_nanoGptCard = nullptr;
    reactive::Disposer m_typeAutorun;
};

} // namespace qv::newui
