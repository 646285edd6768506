#pragma once
// "/support": the help hub with its live-chat, documentation and other-links tiles, and
// "/support/other": the support link list. A tile whose address is not configured is not shown; a
// link row without an address shows its title only.

#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/routing/route_table.h"

#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

namespace kit {
class OptionTile;
} // namespace kit

class SupportViewModel;

// Opens an address outside the application; answers whether it opened.
using SupportLinkOpener = std::function<bool(const QUrl&)>;

// A hub tile's 55 by 55 image, the one of the theme current when it is drawn.
class SupportTileImage : public QWidget {
    Q_OBJECT
public:
    explicit SupportTileImage(QString name, QWidget* parent = nullptr);
    QString imagePath() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
};

class SupportPage : public kit::BasePage {
    Q_OBJECT
public:
    SupportPage(std::shared_ptr<SupportViewModel> viewModel, SupportLinkOpener open, QWidget* parent = nullptr);
    // The image a tile shows in the current theme: the plain one in the light theme, "_dark" otherwise.
    static QString tileImage(const QString& name);

protected:
    QString title() const override { return S::current().settings_support(); }
    QWidget* body() override;
    void retranslate() override;

private:
    void openLink(const QString& address) const;

    struct TileTexts {
        QPointer<kit::OptionTile> tile;
        QString (S::*title)() const;
        QString (S::*description)() const;
    };

    std::shared_ptr<SupportViewModel> m_viewModel;
    SupportLinkOpener m_open;
    std::vector<TileTexts> m_tileTexts;
};

class SupportOtherLinksPage : public kit::BasePage {
    Q_OBJECT
public:
    explicit SupportOtherLinksPage(std::shared_ptr<SupportViewModel> viewModel, QWidget* parent = nullptr);

protected:
    QString title() const override { return S::current().settings_support(); }
    kit::AppBarStyle appBarStyle() const override { return kit::AppBarStyle::transparent; }
    QWidget* body() override;
    void retranslate() override;

private:
    std::shared_ptr<SupportViewModel> m_viewModel;
    QPointer<QWidget> m_websiteCell;
};

// Both routes, over one SupportViewModel of the configured addresses; the hub opens its addresses
// through the registry's LinkOpener.
std::vector<RouteEntry> supportRoutes();

} // namespace qv
