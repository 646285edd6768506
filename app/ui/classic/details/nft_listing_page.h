#pragma once
// The NFTs of the current wallet as a column of tiles inside the home's assets-and-history section: an
// "Import" button, a note when some NFTs could not be loaded, and while nothing is fetched the tiles
// (EVM or Solana by the wallet's type). A tile opens the NFT's details page; a Solana NFT sent from there
// is forgotten on return.

#include "app_core/app_store.h"
#include "assets/nft_view_model.h"
#include "ui/classic/kit/web_image.h"

#include <qvreactive/reactive.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace qv {

namespace kit {
class PrimaryButton;
}

// The line "Symbol: …" / "<name> - <symbol>" and the title of a tile, as its rules make them.
struct NFTTileTexts {
    QString subtitle;
    QString title;
};
NFTTileTexts evmTileTexts(const NFTAssetModel& asset);
NFTTileTexts solanaTileTexts(const SolanaNFTAssetModel& asset);

// "View only" on a small chip: an NFT the wallet watches but does not hold.
class WatchingBadge : public QLabel {
    Q_OBJECT
public:
    explicit WatchingBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A card with the NFT's picture at its start and two lines beside it; pressing it runs the tile's action.
class NFTTileBase : public QAbstractButton {
    Q_OBJECT
public:
    QString subtitleText() const;
    QString titleText() const;
    QString imageAddress() const { return m_image; }

protected:
    NFTTileBase(const NFTTileTexts& texts, const QString& image, int radius, int innerSpace,
                kit::WebImageLoaderPtr loader, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;
    QVBoxLayout* column() const { return m_column; }

private:
    QString m_image;
    int m_radius;
    QLabel* m_subtitle;
    QLabel* m_title;
    QVBoxLayout* m_column;
};

class NFTTileWidget : public NFTTileBase {
    Q_OBJECT
public:
    NFTTileWidget(NFTAssetModel asset, kit::WebImageLoaderPtr loader, QWidget* parent = nullptr);
    const NFTAssetModel& asset() const { return m_asset; }

private:
    void open();
    NFTAssetModel m_asset;
};

class SolanaNFTTileWidget : public NFTTileBase {
    Q_OBJECT
public:
    SolanaNFTTileWidget(SolanaNFTAssetModel asset, std::shared_ptr<NFTViewModel> viewModel,
                        kit::WebImageLoaderPtr loader, QWidget* parent = nullptr);
    const SolanaNFTAssetModel& asset() const { return m_asset; }

private:
    static QCoro::Task<> open(QPointer<SolanaNFTTileWidget> tile, SolanaNFTAssetModel asset,
                              std::shared_ptr<NFTViewModel> viewModel);
    SolanaNFTAssetModel m_asset;
    std::shared_ptr<NFTViewModel> m_viewModel;
};

// The tiles of the list that fits the wallet, rebuilt whenever that list changes; "No NFTs yet" for none.
class NFTListWidget : public QWidget {
    Q_OBJECT
public:
    NFTListWidget(std::shared_ptr<NFTViewModel> viewModel, kit::WebImageLoaderPtr loader,
                  QWidget* parent = nullptr);
    QList<NFTTileBase*> tiles() const;

private:
    std::shared_ptr<NFTViewModel> m_viewModel;
    kit::WebImageLoaderPtr m_loader;
    QVBoxLayout* m_layout;
    reactive::Disposer m_autorun;
};

class NFTListingPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kImportButtonName = "nft_listing_import_button";
    static constexpr const char* kUnresolvedNoteName = "nft_listing_unresolved_note";
    static constexpr const char* kProgressName = "nft_listing_progress";

    // Starts following the current wallet and the first fetch at once.
    NFTListingPage(std::shared_ptr<NFTViewModel> viewModel, std::shared_ptr<AppStore> appStore,
                   kit::WebImageLoaderPtr loader = nullptr, QWidget* parent = nullptr);
    ~NFTListingPage() override;

    NFTListWidget* list() const { return m_list; }
    const std::shared_ptr<NFTViewModel>& viewModel() const { return m_viewModel; }

private:
    std::shared_ptr<NFTViewModel> m_viewModel;
    kit::PrimaryButton* m_import;
    QLabel* m_note;
    QWidget* m_progress;
    NFTListWidget* m_list;
    reactive::Disposer m_walletReaction;
    reactive::Disposer m_autorun;
};

} // namespace qv
