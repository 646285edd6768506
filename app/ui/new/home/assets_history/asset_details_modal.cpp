#include "ui/new/home/assets_history/asset_details_modal.h"

#include "l10n/texts.h"
#include "send/send_page_params.h"
#include "ui/new/home/assets_history/history_painter.h"
#include "ui/new/home/assets_history/home_actions.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace qv::newui {

namespace {

using kit::ColorRole;

// The asset's image, or a circle in the primary colour with the first two letters of its title.
class AssetIcon : public QWidget {
public:
    AssetIcon(QString path, QString letters, int size, qreal letterSize, QWidget* parent)
        : QWidget(parent), m_path(std::move(path)), m_letters(std::move(letters)), m_letterSize(letterSize) {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintIconOrLetters(painter, m_path, m_letters, QRectF(rect()), m_letterSize);
    }

private:
    QString m_path;
    QString m_letters;
    qreal m_letterSize;
};

class ChainBadge : public QWidget {
public:
    ChainBadge(QString path, QWidget* parent) : QWidget(parent), m_path(std::move(path)) {
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintTintedSvg(painter, m_path, QRectF(rect()), themeColor(ColorRole::onSurfaceVariant));
    }

private:
    QString m_path;
};

QHBoxLayout* centredRow(QVBoxLayout* column, int spacing) {
    auto* row = new QHBoxLayout;
    row->setSpacing(spacing);
    row->addStretch(1);
    column->addLayout(row);
    return row;
}

} // namespace

AssetDetailsModal::AssetDetailsModal(AssetDetails details, std::shared_ptr<HomeActions> actions,
                                     std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_details(std::move(details)), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("asset_details_modal"));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, themeColor(ColorRole::surface));
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(24);

    ModalTopBarOptions bar;
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = S::current().close();
    bar.onTrailingPressed = [close] {
        if (close)
            close();
    };
    bar.padding = QMargins(18, 12, 18, 0);
    column->addWidget(new ModalTopBar(QString(), bar, this));

    const AssetDetails& d = m_details;
    auto* icon = new AssetIcon(d.iconPath, leadingLetters(d.title), 75, 28, this);
    icon->setObjectName(QStringLiteral("asset_details_icon"));
    QHBoxLayout* iconRow = centredRow(column, 0);
    iconRow->addWidget(icon);
    iconRow->addStretch(1);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    names->setContentsMargins(0, 15, 0, 0);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    titleRow->addStretch(1);
    titleRow->addWidget(kitLabel(d.title, 20, QFont::Medium, themeColor(ColorRole::onSurface),
                                 QStringLiteral("asset_details_title"), this));
    auto* ticker = kitLabel(d.currencyTitle, 14, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                            QStringLiteral("asset_details_ticker"), this);
    ticker->setContentsMargins(8, 4, 8, 4);
    ticker->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; }")
                              .arg(themeColor(ColorRole::surfaceContainer).name()));
    titleRow->addWidget(ticker);
    titleRow->addStretch(1);
    names->addLayout(titleRow);
    if (!d.chainTitle.isEmpty()) {
        auto* chainRow = new QHBoxLayout;
        chainRow->setSpacing(4);
        chainRow->addStretch(1);
        // A badge that is not shipped takes no room: the chain's name stays centred.
        if (!d.chainIconPath.isEmpty() && QFile::exists(QStringLiteral(":/") + d.chainIconPath)) {
            auto* badge = new ChainBadge(d.chainIconPath, this);
            badge->setObjectName(QStringLiteral("asset_details_chain_badge"));
            chainRow->addWidget(badge);
        }
        chainRow->addWidget(kitLabel(d.chainTitle, 16, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                                     QStringLiteral("asset_details_chain"), this));
        chainRow->addStretch(1);
        names->addLayout(chainRow);
    }
    column->addLayout(names);

    auto* line = new QWidget(this);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette linePalette = line->palette();
    linePalette.setColor(QPalette::Window, themeColor(ColorRole::surfaceContainerHigh));
    line->setPalette(linePalette);
    auto* lineRow = new QHBoxLayout;
    lineRow->addStretch(1);
    lineRow->addWidget(line, 8);
    lineRow->addStretch(1);
    column->addLayout(lineRow);

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(4);
    auto* cryptoRow = new QHBoxLayout;
    cryptoRow->setSpacing(4);
    cryptoRow->addStretch(1);
    cryptoRow->addWidget(kitLabel(d.cryptoAmount, 28, QFont::Normal, themeColor(ColorRole::onSurface),
                                  QStringLiteral("asset_details_crypto_amount"), this));
    cryptoRow->addWidget(kitLabel(d.currencyTitle, 28, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                                  QStringLiteral("asset_details_crypto_unit"), this));
    cryptoRow->addStretch(1);
    amounts->addLayout(cryptoRow);
    auto* fiat = kitLabel(d.fiatAmount, 20, QFont::Normal, themeColor(ColorRole::onSurfaceVariant),
                          QStringLiteral("asset_details_fiat_amount"), this);
    fiat->setAlignment(Qt::AlignCenter);
    amounts->addWidget(fiat);
    column->addLayout(amounts);

    struct Action {
        QString icon;
        QString label;
        QString key;
        std::function<void(QWidget*)> run;
    };
    const CryptoCurrency::Ptr currency = d.currency;
    const auto actionsPtr = m_actions;
    std::vector<Action> buttons;
    buttons.push_back(
        {QStringLiteral("assets/new-ui/send.svg"), S::current().send(),
         QStringLiteral("asset_details_send_button_key"), [actionsPtr, currency](QWidget* from) {
             SendPageParams params;
             params.initialCurrency = currency;
             params.mode = SendPageModes::normal;
             params.unspentCoinType = UnspentCoinType::any;
             actionsPtr->openPage(from, QStringLiteral("NewSendPage"), QStringLiteral("/send"), params);
         }});
    if (d.swapEnabled)
        buttons.push_back(
            {QStringLiteral("assets/new-ui/exchange.svg"), S::current().swap(),
             QStringLiteral("asset_details_swap_button_key"), [actionsPtr, currency](QWidget* from) {
                 // No payment request; the asset is the swap's initial currency.
                 actionsPtr->openPage(
                     from, QStringLiteral("NewSwapPage"), QStringLiteral("/exchange"),
                     std::pair<std::optional<PaymentRequest>, CryptoCurrency::Ptr>{std::nullopt, currency});
             }});
    if (d.bridgeEnabled)
        buttons.push_back({QStringLiteral("assets/new-ui/bridge.svg"), QStringLiteral("Bridge"),
                           QStringLiteral("asset_details_bridge_button_key"),
                           [actionsPtr, currency](QWidget* from) {
                               actionsPtr->openPage(from, QStringLiteral("BridgeAmountPage"),
                                                    QStringLiteral("/bridge_amount_page"), currency);
                           }});
    buttons.push_back(
        {QStringLiteral("assets/new-ui/receive.svg"), S::current().receive(),
         QStringLiteral("asset_details_receive_button_key"), [actionsPtr, currency](QWidget* from) {
             // The first parameter (Lightning) is left out: false; the asset is preselected.
             actionsPtr->openPage(from, QStringLiteral("NewReceivePage"), QStringLiteral("/new_receive_page"),
                                  std::pair<bool, CryptoCurrency::Ptr>{false, currency});
         }});
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(20);
    buttonRow->setContentsMargins(0, 8, 0, 8);
    buttonRow->addStretch(1);
    for (const Action& action : buttons) {
        ModernButtonOptions options;
        options.iconPath = action.icon;
        options.iconSize = 32;
        options.label = action.label;
        options.onPressed = [this, run = action.run] {
            if (m_actions)
                run(this);
        };
        auto* button = new ModernButton(60, options, this);
        button->setObjectName(action.key);
        buttonRow->addWidget(button);
    }
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
}

QStringList AssetDetailsModal::buttonLabels() const {
    QStringList labels;
    for (const ModernButton* button : findChildren<ModernButton*>()) {
        if (button->objectName().startsWith(QLatin1String("asset_details_")))
            labels << button->accessibleName();
    }
    return labels;
}

void openAssetDetails(QWidget* context, AssetDetails details, std::shared_ptr<HomeActions> actions) {
    showModalSheet(context, [&](ModalSheet& sheet) -> QWidget* {
        QPointer<ModalSheet> guard(&sheet);
        return new AssetDetailsModal(std::move(details), std::move(actions), [guard] {
            if (guard)
                guard->close();
        });
    });
}

} // namespace qv::newui
