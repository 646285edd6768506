#pragma once
// One NFT of the current wallet: its picture, name and description and, for a Solana NFT, a collapsible
// list of its mint, contract and collection data. A Solana NFT that the wallet holds can be sent; the
// page then closes with true so that the listing drops it. EVM NFTs are only shown.

#include "assets/nft_view_model.h"
#include "l10n/texts.h"
#include "ui/classic/kit/base_page.h"
#include "ui/classic/kit/web_image.h"

#include <QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

class QVBoxLayout;

namespace qv {

class DashboardViewModel;

namespace kit {
class PrimaryButton;
}

struct NFTDetailsPageArguments {
    std::optional<NFTAssetModel> nftAsset;
    std::optional<SolanaNFTAssetModel> solanaNFTAsset;
    bool isSolanaNFT = false;
};

struct NFTSendPageArguments {
    SolanaNFTAssetModel nftAsset;
};

// The text of a tile's label: a key of the text table.
using NFTLabel = QString (S::*)() const;

// A label over its value; the label follows a language change.
class NFTSingleInfoTile : public QWidget {
    Q_OBJECT
public:
    NFTSingleInfoTile(NFTLabel label, const QString& value, QWidget* parent = nullptr);
    // A value that is a text of the table too.
    NFTSingleInfoTile(NFTLabel label, NFTLabel value, QWidget* parent = nullptr);
    QString label() const { return m_label->text(); }
    QString value() const { return m_value->text(); }

protected:
    void changeEvent(QEvent* event) override;

private:
    NFTLabel m_labelText;
    NFTLabel m_valueText = nullptr;
    QLabel* m_label;
    QLabel* m_value;
};

// "Show Details" / "Hide Details" over the pairs, collapsed at first.
class NFTMoreInfoSection : public QWidget {
    Q_OBJECT
public:
    NFTMoreInfoSection(QList<std::pair<NFTLabel, QString>> pairs, QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void toggle();
    QAbstractButton* header() const { return m_header; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void setHeaderText();

    QAbstractButton* m_header;
    QWidget* m_tiles;
    bool m_expanded = false;
};

class EVMChainNFTDetailsWidget : public QWidget {
    Q_OBJECT
public:
    EVMChainNFTDetailsWidget(const std::optional<NFTAssetModel>& asset, kit::WebImageLoaderPtr loader,
                             QWidget* parent = nullptr);
};

class SolanaNFTDetailsWidget : public QWidget {
    Q_OBJECT
public:
    SolanaNFTDetailsWidget(const std::optional<SolanaNFTAssetModel>& asset, kit::WebImageLoaderPtr loader,
                           QWidget* parent = nullptr);
    // The pairs of the more-info section whose value is not empty, in their order.
    static QList<std::pair<NFTLabel, QString>> moreInfoPairs(const SolanaNFTAssetModel& asset);
};

class NFTDetailsPage : public kit::BasePage {
    Q_OBJECT
public:
    static constexpr const char* kRoute = "/nft_details_page";
    static constexpr const char* kSendButtonName = "nft_details_send_button";
    static constexpr const char* kMenuButtonName = "nft_details_menu_button";

    NFTDetailsPage(std::shared_ptr<DashboardViewModel> dashboardViewModel, NFTDetailsPageArguments arguments,
                   kit::WebImageLoaderPtr loader = nullptr, QWidget* parent = nullptr);

    // Only a Solana NFT with a mint that the wallet does not merely watch.
    static bool canSend(const NFTDetailsPageArguments& arguments);

protected:
    bool transparentBackground() const override { return true; }
    QWidget* rootWrapper(QWidget* page) override;
    QWidget* trailing() override;
    QWidget* body() override;
    void retranslate() override;

private:
    static QCoro::Task<> send(QPointer<NFTDetailsPage> page, SolanaNFTAssetModel asset);

    std::shared_ptr<DashboardViewModel> m_dashboard;
    NFTDetailsPageArguments m_arguments;
    kit::WebImageLoaderPtr m_loader;
};

} // namespace qv
