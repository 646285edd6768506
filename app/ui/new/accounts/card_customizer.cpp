#include "ui/new/accounts/card_customizer.h"

#include "core_services/one_shot.h"
#include "core_services/service_registry.h"
#include "dashboard/dashboard_view_model.h"
#include "l10n/texts.h"
#include "settings/settings_store.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/accounts/account_summaries.h"
#include "ui/new/accounts/accounts_support.h"
#include "ui/new/home/balance_card.h"
#include "ui/new/home/home_painting.h"
#include "ui/new/kit/kit_style.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace qv::newui {

namespace {

using kit::ColorRole;

// A tappable, focusable box that paints a selection around what it holds.
class Choice : public TapTarget {
public:
    Choice(std::function<void()> onTap, QWidget* parent) : TapTarget(std::move(onTap), parent) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        trackKeyboardFocus(this);
    }
    void setSelected(bool selected) {
        if (m_selected == selected)
            return;
        m_selected = selected;
        setAccessibleDescription(selected ? S::current().picker_section_selected() : QString());
        selectionChanged();
        update();
    }
    bool isSelected() const { return m_selected; }

protected:
    virtual void selectionChanged() {}
    QColor ringColor() const {
        return hasKeyboardFocus(this) ? themeColor(ColorRole::primary) : themeColor(ColorRole::onSurface);
    }
    bool ringShown() const { return m_selected || hasKeyboardFocus(this); }

private:
    bool m_selected = false;
};

// One design: a small card without texts, outlined and drawn a little smaller while selected.
class DesignTile : public Choice {
public:
    static constexpr int kWidth = 96;
    DesignTile(std::function<void()> onTap, QWidget* parent) : Choice(std::move(onTap), parent) {
        m_card = new BalanceCard(this);
        m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_card->setFocusPolicy(Qt::NoFocus);
        const int height = qRound(kWidth * CardStackGeometry::kHeightRatio);
        m_card->setFixedSize(kWidth, height);
        m_card->move(3, 3);
        setFixedSize(kWidth + 6, height + 6);
    }
    void setDesign(const CardDesign& design) {
        BalanceCardData d;
        d.width = kWidth;
        d.cornerRadius = 10;
        d.design = design;
        d.capitalizeAssetTitle = true;
        m_card->setData(std::move(d));
    }

protected:
    void selectionChanged() override { m_card->setScale(isSelected() ? 0.94 : 1.0); }
    void paintEvent(QPaintEvent*) override {
        if (!ringShown())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ringColor(), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }

private:
    BalanceCard* m_card;
};

class IconTile : public Choice {
public:
    IconTile(const CardIconPath& icon, std::function<void()> onTap, QWidget* parent)
        : Choice(std::move(onTap), parent), m_icon(icon) {
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor background = kit::ThemeX::currentTheme().isLight()
                                      ? withAlpha(themeColor(ColorRole::onSurfaceVariant), 64)
                                      : roleOrSurface(ColorRole::surfaceContainerHigh);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 18, 18);
        p.fillPath(path, background);
        if (ringShown()) {
            p.setPen(QPen(ringColor(), 2));
            p.drawPath(path);
        }
        const QRectF box = QRectF(rect()).adjusted(10, 10, -10, -10);
        // A coloured style shows as the card will show it; a tint would leave only its outline.
        if (m_icon.keepsColors)
            paintAssetImage(p, m_icon.assetPath, box);
        else
            paintTintedSvg(p, m_icon.assetPath, box, themeColor(ColorRole::onSurface));
    }

private:
    CardIconPath m_icon;
};

class Swatch : public Choice {
public:
    Swatch(const CardGradient& gradient, std::function<void()> onTap, QWidget* parent)
        : Choice(std::move(onTap), parent), m_gradient(gradient) {
        setFixedSize(32, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF full = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal inset = isSelected() ? full.width() * 0.1 : 0;
        const QRectF dot = full.adjusted(inset, inset, -inset, -inset);
        p.setPen(Qt::NoPen);
        p.setBrush(cardGradientBrush(m_gradient, dot));
        p.drawEllipse(dot);
        if (ringShown()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(ringColor(), 1));
            p.drawEllipse(full);
        }
    }

private:
    CardGradient m_gradient;
};

// A panel in a theme colour with round corners.
class RoundedPanel : public QWidget {
public:
    RoundedPanel(ColorRole role, qreal radius, QWidget* parent)
        : QWidget(parent), m_role(role), m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(path, roleOrSurface(m_role));
    }

private:
    ColorRole m_role;
    qreal m_radius;
};

// Lays its children left to right and wraps them into rows.
class WrapRow : public QWidget {
public:
    WrapRow(int spacing, int rowSpacing, QWidget* parent)
        : QWidget(parent), m_spacing(spacing), m_rowSpacing(rowSpacing) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void add(QWidget* child) {
        child->setParent(this);
        m_children.push_back(child);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }
    QSize minimumSizeHint() const override { return {32, heightForWidth(std::max(32, width()))}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    int place(int width, bool move) const {
        int x = 0;
        int y = 0;
        int rowHeight = 0;
        for (QWidget* child : m_children) {
            const QSize s = child->size();
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += rowHeight + m_rowSpacing;
                rowHeight = 0;
            }
            if (move)
                child->move(x, y);
            x += s.width() + m_spacing;
            rowHeight = std::max(rowHeight, s.height());
        }
        return y + rowHeight;
    }

    int m_spacing;
    int m_rowSpacing;
    std::vector<QWidget*> m_children;
};

QLabel* caption(const QString& text, const QString& name, QWidget* parent) {
    return kitLabel(text, 14, QFont::Medium, themeColor(ColorRole::onSurface), name, parent);
}

// The archive row: icon, title over the reassurance, arrow.
class ArchiveRow : public Choice {
public:
    ArchiveRow(std::function<void()> onTap, QWidget* parent) : Choice(std::move(onTap), parent) {
        setObjectName(CardCustomizer::archiveRowKey());
        setAccessibleName(S::current().archive_account_title());
        setMinimumHeight(40);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(12);
        m_icon = new QWidget(this);
        m_icon->setFixedSize(19, 19);
        row->addWidget(m_icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(kitLabel(S::current().archive_account_title(), 14, QFont::Medium,
                                  themeColor(ColorRole::onSurface), QStringLiteral("archive_row_title"),
                                  this));
        texts->addWidget(kitLabel(S::current().archive_account_reversible(), 12, QFont::Normal,
                                  themeColor(ColorRole::onSurfaceVariant),
                                  QStringLiteral("archive_row_subtitle"), this));
        row->addLayout(texts, 1);
        m_arrow = new QWidget(this);
        m_arrow->setFixedSize(7, 12);
        row->addWidget(m_arrow);
        for (QLabel* l : findChildren<QLabel*>())
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        p.fillPath(path, roleOrSurface(ColorRole::surfaceContainer));
        if (hasKeyboardFocus(this)) {
            p.setPen(QPen(themeColor(ColorRole::primary), 2));
            p.drawPath(path);
        }
        paintTintedSvg(p, QStringLiteral("assets/new-ui/archived.svg"), QRectF(m_icon->geometry()),
                       themeColor(ColorRole::primary));
        paintTintedSvg(p, QStringLiteral("assets/new-ui/arrow_right.svg"), QRectF(m_arrow->geometry()),
                       themeColor(ColorRole::onSurfaceVariant));
    }

private:
    QWidget* m_icon;
    QWidget* m_arrow;
};

bool isIconDesign(const CardDesign& design) {
    return design.backgroundType == CardDesignBackgroundTypes::svgIcon;
}

// Waits for the store's first state that `accept` takes; the state itself.
QCoro::Task<CardCustomizerState> nextState(std::shared_ptr<CardCustomizerBloc> bloc,
                                           std::function<bool(const CardCustomizerState&)> accept) {
    const auto shot = std::make_unique<OneShot>();
    const auto seen = std::make_shared<CardCustomizerState>();
    OneShot* s = shot.get();
    const int id = bloc->subscribe([s, seen, accept](const CardCustomizerState& state) {
        if (!s->hasFired() && accept(state)) {
            *seen = state;
            s->fire();
        }
    });
    (void)co_await s->wait(std::chrono::milliseconds(-1));
    bloc->unsubscribe(id);
    co_return *seen;
}

bool isSaveOutcome(const CardCustomizerState& s) {
    return s.kind == CardCustomizerStateKind::saved || s.kind == CardCustomizerStateKind::saveFailed;
}

} // namespace

CardCustomizer::CardCustomizer(std::shared_ptr<CardCustomizerBloc> bloc, QString currencyName,
                               std::optional<AccountListItem> account, std::optional<QString> fiatBalance,
                               std::function<void(std::optional<bool>)> finish, QWidget* parent)
    : QWidget(parent), m_bloc(std::move(bloc)), m_currencyName(std::move(currencyName)),
      m_account(std::move(account)), m_fiatBalance(std::move(fiatBalance)), m_finish(std::move(finish)) {
    setObjectName(key());
    build();
    QPointer<CardCustomizer> self(this);
    m_subscription = m_bloc->subscribe([self](const CardCustomizerState& state) {
        if (self)
            self->onState(state);
    });
    if (m_bloc->state().isLoaded()) {
        m_name->setText(m_bloc->state().accountName);
        m_shownName = m_bloc->state().accountName;
    }
    onState(m_bloc->state());
}

CardCustomizer::~CardCustomizer() {
    m_bloc->unsubscribe(m_subscription);
}

QString CardCustomizer::title() const {
    return isAccount() ? S::current().edit_account() : S::current().edit_card();
}

void CardCustomizer::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    ModalTopBarOptions bar;
    if (isAccount()) {
        bar.subtitle = QStringLiteral("#%1").arg(m_account->id + 1);
        bar.leadingIcon = KitIcon::backIos();
        bar.leadingSemanticLabel = S::current().seed_alert_back();
    } else {
        bar.leadingIcon = KitIcon::close();
        bar.leadingSemanticLabel = S::current().close();
    }
    QPointer<CardCustomizer> self(this);
    bar.onLeadingPressed = [self] {
        if (self)
            self->close(std::nullopt);
    };
    outer->addWidget(new ModalTopBar(title(), bar, this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("card_customizer_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 8, 0, 24);
    column->setSpacing(25);

    m_preview = new BalanceCard(content);
    m_preview->setObjectName(previewKey());
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_preview->setCursor(Qt::ArrowCursor);
    column->addWidget(m_preview, 0, Qt::AlignHCenter);

    m_name = new QLineEdit;
    m_name->setObjectName(nameFieldKey());
    m_name->setMaxLength(kMaxNameLength);
    m_name->setFont(kitFont(16, QFont::Normal));
    m_name->setAccessibleName(S::current().account_name());
    if (isAccount()) {
        auto* nameBlock = new QWidget(content);
        auto* nameColumn = new QVBoxLayout(nameBlock);
        nameColumn->setContentsMargins(18, 0, 18, 0);
        nameColumn->setSpacing(8);
        nameColumn->addWidget(
            caption(S::current().account_name(), QStringLiteral("account_name_label"), nameBlock));
        m_name->setParent(nameBlock);
        m_name->setMinimumHeight(44);
        nameColumn->addWidget(m_name);
        column->addWidget(nameBlock);
        connect(m_name, &QLineEdit::textEdited, this, [self](const QString& text) {
            if (self && !self->m_bloc->isClosed() && self->m_bloc->state().isLoaded())
                self->m_bloc->add(AccountNameChanged{text});
        });
    } else {
        m_name->setParent(this);
        m_name->hide();
    }

    auto* stylesBox = new QWidget(content);
    auto* stylesMargins = new QVBoxLayout(stylesBox);
    stylesMargins->setContentsMargins(18, 0, 18, 0);
    auto* styles = new RoundedPanel(ColorRole::surfaceContainer, 16, stylesBox);
    styles->setObjectName(QStringLiteral("card_customizer_style_panel"));
    stylesMargins->addWidget(styles);
    auto* stylesColumn = new QVBoxLayout(styles);
    stylesColumn->setContentsMargins(12, 12, 12, 12);
    stylesColumn->setSpacing(8);
    stylesColumn->addWidget(caption(S::current().card_style(), QStringLiteral("card_style_label"), styles));
    m_designRow = new QWidget(styles);
    auto* designs = new QHBoxLayout(m_designRow);
    designs->setContentsMargins(0, 0, 0, 0);
    designs->setSpacing(8);
    designs->addStretch();
    stylesColumn->addWidget(m_designRow);

    m_iconPanel = new QWidget(styles);
    m_iconPanel->setObjectName(iconPanelKey());
    auto* iconColumn = new QVBoxLayout(m_iconPanel);
    iconColumn->setContentsMargins(0, 8, 0, 0);
    iconColumn->setSpacing(8);
    iconColumn->addWidget(
        caption(S::current().icon_style(), QStringLiteral("icon_style_label"), m_iconPanel));
    m_iconRow = new QWidget(m_iconPanel);
    auto* icons = new QHBoxLayout(m_iconRow);
    icons->setContentsMargins(0, 0, 0, 0);
    icons->setSpacing(8);
    icons->addStretch();
    iconColumn->addWidget(m_iconRow);
    stylesColumn->addWidget(m_iconPanel);

    auto* colorBlock = new RoundedPanel(ColorRole::surfaceContainerHigh, 16, styles);
    auto* colorColumn = new QVBoxLayout(colorBlock);
    colorColumn->setContentsMargins(12, 12, 12, 12);
    colorColumn->setSpacing(8);
    colorColumn->addWidget(caption(S::current().color(), QStringLiteral("color_label"), colorBlock));
    m_colors = new WrapRow(4, 8, colorBlock);
    colorColumn->addWidget(m_colors);
    stylesColumn->addSpacing(0);
    stylesColumn->addWidget(colorBlock);
    column->addWidget(stylesBox);

    if (m_bloc->canHide()) {
        auto* archiveBox = new QWidget(content);
        auto* archiveMargins = new QVBoxLayout(archiveBox);
        archiveMargins->setContentsMargins(18, 0, 18, 0);
        archiveMargins->addWidget(new ArchiveRow(
            [self] {
                if (self)
                    ExceptionHandler::runGuarded(self->requestArchive());
            },
            archiveBox));
        column->addWidget(archiveBox);
    }
    column->addStretch(1);
    scroll->setWidget(content);
}

void CardCustomizer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePreview();
}

void CardCustomizer::placePreview() {
    BalanceCardData d = m_preview->data();
    const double width = std::min(0.87 * std::max(1, this->width()), 768.0);
    if (std::abs(d.width - width) < 0.5 && m_preview->width() > 0)
        return;
    d.width = width;
    m_preview->setFixedSize(qRound(d.width), qRound(d.height()));
    m_preview->setData(std::move(d));
}

void CardCustomizer::onState(const CardCustomizerState& state) {
    const bool loaded = state.isLoaded();
    for (QWidget* w : findChildren<QScrollArea*>())
        w->setVisible(loaded);
    if (!loaded)
        return;
    // A name the store changed (not the one being typed) replaces the field's text.
    if (state.accountName != m_shownName) {
        m_shownName = state.accountName;
        if (m_name->text() != state.accountName)
            m_name->setText(state.accountName);
    }

    BalanceCardData d;
    d.width = m_preview->data().width > 0 && m_preview->width() > 0
                  ? m_preview->data().width
                  : std::min(0.87 * std::max(1, width()), 768.0);
    d.cornerRadius = 20;
    d.design = state.selectedDesign();
    d.isSelected = true;
    d.animationDuration = 300;
    if (m_account) {
        d.title = state.accountName.trimmed().isEmpty() ? S::current().unnamed_account() : state.accountName;
        d.accountNumber = m_account->id + 1;
        d.accountBalance = m_account->balance;
    } else {
        d.balanceText = QStringLiteral("0.00");
    }
    d.fiatText = m_fiatBalance.value_or(QString());
    d.assetTitle = state.showSats ? QStringLiteral("sats") : m_currencyName;
    d.capitalizeAssetTitle = !state.showSats;
    m_preview->setFixedSize(qRound(d.width), qRound(d.height()));
    m_preview->setData(std::move(d));

    QPointer<CardCustomizer> self(this);
    const auto send = [self](auto event) {
        if (self && !self->m_bloc->isClosed())
            self->m_bloc->add(event);
    };
    // The tiles are rebuilt only when what they offer changed in number.
    auto* designs = static_cast<QHBoxLayout*>(m_designRow->layout());
    const auto tiles = m_designRow->findChildren<DesignTile*>(Qt::FindDirectChildrenOnly);
    if (tiles.size() != state.availableDesigns.size()) {
        qDeleteAll(tiles);
        for (int i = 0; i < state.availableDesigns.size(); ++i) {
            auto* tile = new DesignTile([send, i] { send(CardDesignSelected{i}); }, m_designRow);
            tile->setObjectName(designTileKey(i));
            tile->setAccessibleName(QStringLiteral("Card style %1").arg(i + 1));
            designs->insertWidget(i, tile);
        }
    }
    const auto shownTiles = m_designRow->findChildren<DesignTile*>(Qt::FindDirectChildrenOnly);
    for (DesignTile* tile : shownTiles) {
        const int i = tile->objectName().section(QLatin1Char('_'), -1).toInt();
        CardCustomizerState preview = state;
        preview.selectedDesignIndex = i;
        tile->setDesign(preview.selectedDesign());
        tile->setSelected(i == state.selectedDesignIndex);
    }

    const bool iconStyles = isIconDesign(state.selectedDesign()) && !state.availableIconPaths.isEmpty();
    m_iconPanel->setVisible(iconStyles);
    auto* icons = static_cast<QHBoxLayout*>(m_iconRow->layout());
    const auto iconTiles = m_iconRow->findChildren<IconTile*>(Qt::FindDirectChildrenOnly);
    if (iconTiles.size() != state.availableIconPaths.size()) {
        qDeleteAll(iconTiles);
        for (int i = 0; i < state.availableIconPaths.size(); ++i) {
            auto* tile = new IconTile(
                state.availableIconPaths[i], [send, i] { send(IconStyleSelected{i}); }, m_iconRow);
            tile->setObjectName(iconTileKey(i));
            tile->setAccessibleName(QStringLiteral("Icon style %1").arg(i + 1));
            icons->insertWidget(i, tile);
        }
    }
    for (IconTile* tile : m_iconRow->findChildren<IconTile*>(Qt::FindDirectChildrenOnly))
        tile->setSelected(tile->objectName().section(QLatin1Char('_'), -1).toInt() ==
                          state.selectedIconIndex);

    auto* colors = static_cast<WrapRow*>(m_colors);
    auto swatches = m_colors->findChildren<Swatch*>(Qt::FindDirectChildrenOnly);
    if (swatches.size() != state.availableColors.size()) {
        // The wrap row keeps its children: a new one is made with the new swatches.
        auto* parentLayout = m_colors->parentWidget()->layout();
        auto* fresh = new WrapRow(4, 8, m_colors->parentWidget());
        delete parentLayout->replaceWidget(m_colors, fresh);
        m_colors->deleteLater();
        m_colors = fresh;
        colors = fresh;
        for (int i = 0; i < state.availableColors.size(); ++i) {
            auto* swatch = new Swatch(
                state.availableColors[i], [send, i] { send(ColorSelected{i}); }, fresh);
            swatch->setObjectName(colorKey(i));
            swatch->setAccessibleName(QStringLiteral("Color %1").arg(i + 1));
            colors->add(swatch);
        }
        swatches = m_colors->findChildren<Swatch*>(Qt::FindDirectChildrenOnly);
    }
    for (Swatch* swatch : swatches)
        swatch->setSelected(swatch->objectName().section(QLatin1Char('_'), -1).toInt() ==
                            state.selectedColorIndex);
}

QCoro::Task<void> CardCustomizer::requestArchive() {
    if (!m_account)
        co_return;
    AccountListItem item = *m_account;
    item.label = m_bloc->state().accountName;
    item.isSelected = false;
    const bool funded = item.isFunded();
    auto* content = new ArchiveConfirmationContent(item, m_fiatBalance, funded);
    QPointer<QDialog> alert = showTwoButtonAlert(
        this, archiveAlertKey(),
        [funded] {
            const S& s = S::current();
            return kit::AlertTexts{
                funded ? s.archive_account_confirmation_title() : s.archive_account_title(), {}, s.cancel(),
                s.continue_text()};
        },
        content, false);
    QPointer<CardCustomizer> self(this);
    const bool confirmed = co_await dialogAccepted(alert);
    if (confirmed && self)
        self->close(true);
}

void CardCustomizer::close(std::optional<bool> result) {
    if (m_closing)
        return;
    m_closing = true;
    if (m_finish) {
        m_finish(result);
        return;
    }
    popPageOf(this, result ? std::any(*result) : std::any());
}

QCoro::Task<bool> CardCustomizer::show(std::optional<AccountListItem> account, QWidget* contextWidget,
                                       std::shared_ptr<DashboardViewModel> dashboard,
                                       ServiceRegistry& registry, CardCustomizerOptions options) {
    QPointer<QWidget> context(contextWidget);
    CardCustomizerBlocParams params;
    params.lightningMode = options.lightningMode;
    params.canHide = options.canHide;
    params.amountDisplayMode = dashboard->settingsStore()->displayAmountsInSatoshi.get();
    const std::shared_ptr<CardCustomizerBloc> bloc = registry.get<CardCustomizerBloc>(params);
    if (!bloc->state().isLoaded()) {
        std::function<bool(const CardCustomizerState&)> loaded = [](const CardCustomizerState& s) {
            return s.isLoaded();
        };
        (void)co_await nextState(bloc, std::move(loaded));
    }
    if (!context || !context->isVisible()) {
        bloc->close();
        co_return false;
    }
    if (bloc->state().kind == CardCustomizerStateKind::saveFailed) {
        // The card's style could not be read: nothing to customise.
        showOkAlert(context, saveErrorKey(), QStringLiteral("The card could not be loaded"),
                    bloc->state().error);
        bloc->close();
        co_return false;
    }
    const std::shared_ptr<WalletBase> wallet = dashboard->wallet.get();
    const QString currencyName = wallet ? wallet->currency()->name() : QString();
    std::optional<QString> fiat;
    if (account)
        fiat = dashboard->balanceViewModel().accountFiatBalance(account->balance);

    bool archived = false;
    if (options.asPage) {
        // Without a finish action the page pops itself with its result.
        // Named, not a temporary of the awaited expression: the compiler mishandles those.
        PageBuilder builder = [=](QWidget* parent) {
            return new CardCustomizer(bloc, currencyName, account, fiat, {}, parent);
        };
        const std::any result = co_await pushPageForResult(context, std::move(builder));
        archived = result.type() == typeid(bool) && std::any_cast<bool>(result);
    } else {
        const auto answer = std::make_shared<bool>(false);
        QPointer<ModalSheet> sheet = showModalSheet(
            context,
            [&](ModalSheet& s) -> QWidget* {
                QPointer<ModalSheet> holder(&s);
                return new CardCustomizer(bloc, currencyName, account, fiat,
                                          [holder, answer](std::optional<bool> r) {
                                              *answer = r.value_or(false);
                                              if (holder)
                                                  holder->close();
                                          });
            },
            true);
        if (sheet) {
            QPointer<QDialog> dialog(sheet.data());
            (void)co_await dialogAccepted(dialog);
        }
        archived = *answer;
    }

    // Listening starts before each event: a save may finish while it is being added.
    const std::function<bool(const CardCustomizerState&)> outcome = isSaveOutcome;
    auto pending = nextState(bloc, outcome);
    bloc->add(DesignSaved{});
    CardCustomizerState saved = co_await pending;
    if (saved.kind == CardCustomizerStateKind::saved && archived) {
        auto hiding = nextState(bloc, outcome);
        bloc->add(AccountHidden{});
        saved = co_await hiding;
    }
    bloc->close();
    if (saved.kind == CardCustomizerStateKind::saveFailed) {
        if (context)
            showOkAlert(context, saveErrorKey(), QStringLiteral("The card could not be saved"), saved.error);
        co_return false;
    }
    co_return archived;
}

void CardCustomizer::retranslate() {
    const S& s = S::current();
    if (auto* bar = findChild<ModalTopBar*>())
        bar->setTitle(title());
    m_name->setAccessibleName(s.account_name());
    const std::pair<const char*, QString> texts[] = {
        {"account_name_label", s.account_name()},
        {"card_style_label", s.card_style()},
        {"icon_style_label", s.icon_style()},
        {"color_label", s.color()},
        {"archive_row_title", s.archive_account_title()},
        {"archive_row_subtitle", s.archive_account_reversible()},
    };
    for (const auto& [name, text] : texts)
        if (auto* label = findChild<QLabel*>(QLatin1String(name)))
            label->setText(text);
    if (auto* row = findChild<QWidget*>(archiveRowKey()))
        row->setAccessibleName(s.archive_account_title());
}

void CardCustomizer::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace qv::newui
