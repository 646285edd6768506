#include "ui/classic/details/home_settings_page.h"

#include "app_core/exception_handler.h"
#include "forms/address_validator.h"
#include "l10n/texts.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/details/favorite_token_modal.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/routing/page_route.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/kit/modal_sheet.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace qv {

namespace {

using kit::ColorRole;

const QList<SortBalanceBy>& sortOrders() {
    static const QList<SortBalanceBy> orders{SortBalanceBy::FiatBalance, SortBalanceBy::GrossBalance,
                                             SortBalanceBy::Alphabetical};
    return orders;
}

// A token icon of the resources, rendered once per path and size; null when it has none.
QPixmap tokenIcon(const QString& path, int pixels) {
    static QHash<QString, QPixmap> cache;
    const QString key = path + QLatin1Char('@') + QString::number(pixels);
    if (auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    QPixmap pixmap;
    const QString file = QStringLiteral(":/") + path;
    if (!path.isEmpty() && !path.contains(QStringLiteral("://")) && QFile::exists(file)) {
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
            QSvgRenderer renderer(file);
            QPainter p(&image);
            renderer.render(&p);
        } else {
            const QImage loaded(file);
            if (!loaded.isNull())
                image = loaded.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        pixmap = QPixmap::fromImage(image);
    }
    cache.insert(key, pixmap);
    return pixmap;
}

// One switch cell: the token's icon (or its two-letter placeholder), its name and title, the switch.
class TokenSwitchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool last = index.row() + 1 == index.model()->rowCount();
        return {option.rect.width(), TokenSwitchList::kCellHeight + (last ? 0 : TokenSwitchList::kGap)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF cell(option.rect.left(), option.rect.top(), option.rect.width(),
                          TokenSwitchList::kCellHeight);
        p->setPen(Qt::NoPen);
        p->setBrush(kit::ThemeX::color(ColorRole::surfaceContainer));
        p->drawRoundedRect(cell, 10, 10);
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(kit::ThemeX::color(ColorRole::primary), 2));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(cell.adjusted(1, 1, -1, -1), 10, 10);
        }

        const QRectF lead(cell.left() + 12, cell.center().y() - 20, 40, 40);
        const QPixmap icon = tokenIcon(index.data(TokenSwitchListModel::IconPathRole).toString(),
                                       int(40 * p->device()->devicePixelRatioF()));
        if (!icon.isNull()) {
            QPainterPath clip;
            clip.addEllipse(lead);
            p->save();
            p->setClipPath(clip);
            p->drawPixmap(lead, icon, QRectF(icon.rect()));
            p->restore();
        } else {
            const QRectF circle(lead.center().x() - 15, lead.center().y() - 15, 30, 30);
            p->setPen(Qt::NoPen);
            p->setBrush(kit::ThemeX::color(ColorRole::surfaceContainerHighest));
            p->drawEllipse(circle);
            QFont font = kit::TextStyle{11, 500, 0, {}}.font();
            p->setFont(font);
            p->setPen(kit::ThemeX::color(ColorRole::onSurfaceVariant));
            p->drawText(circle, Qt::AlignCenter, index.data(TokenSwitchListModel::LettersRole).toString());
        }

        const QRectF text(lead.right() + 12, cell.top(), cell.width() - 76 - TokenSwitchList::kSwitchArea,
                          cell.height());
        p->setFont(kit::TextStyle{16, 500, 0, {}}.font());
        p->setPen(kit::ThemeX::color(ColorRole::onSurface));
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                    p->fontMetrics().elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                int(text.width())));

        const bool on = index.data(TokenSwitchListModel::EnabledRole).toBool();
        const QRectF track(cell.right() - 16 - 50, cell.center().y() - 14, 50, 28);
        p->setPen(Qt::NoPen);
        p->setBrush(kit::ThemeX::color(on ? ColorRole::primary : ColorRole::surfaceContainerHighest));
        p->drawRoundedRect(track, 14, 14);
        const qreal thumbX = on ? track.right() - 26 : track.left() + 2;
        p->setBrush(kit::ThemeX::color(on ? ColorRole::onPrimary : ColorRole::outline));
        p->drawEllipse(QRectF(thumbX, track.top() + 2, 24, 24));
        p->restore();
    }
};

} // namespace

QString sortBalanceByTitle(SortBalanceBy sortBy) {
    switch (sortBy) {
    case SortBalanceBy::FiatBalance:
        return S::current().fiat_balance();
    case SortBalanceBy::GrossBalance:
        return S::current().gross_balance();
    case SortBalanceBy::Alphabetical:
        return S::current().alphabetical();
    }
    return {};
}

QString tokenPlaceholderLetters(const QString& title) {
    return title.left(2);
}

// ---- the token rows ----

void TokenSwitchListModel::setTokens(std::vector<CryptoCurrency::Ptr> tokens) {
    beginResetModel();
    m_tokens = std::move(tokens);
    endResetModel();
}

int TokenSwitchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tokens.size());
}

QVariant TokenSwitchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_tokens.size()) || !m_tokens[std::size_t(index.row())])
        return {};
    const CryptoCurrency& token = *m_tokens[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return token.name() + QStringLiteral(" (") + token.title() + QLatin1Char(')');
    case Qt::AccessibleTextRole:
        return token.name() + QStringLiteral(" (") + token.title() + QStringLiteral("), ") +
               (token.enabled() ? QStringLiteral("shown") : QStringLiteral("hidden"));
    case TokenTitleRole:
        return token.title();
    case IconPathRole:
        return token.iconPath().value_or(QString());
    case EnabledRole:
        return token.enabled();
    case LettersRole:
        return tokenPlaceholderLetters(token.title());
    default:
        return {};
    }
}

TokenSwitchList::TokenSwitchList(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("home_settings_token_list"));
    setAccessibleName(S::current().tokens());
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setCursor(Qt::PointingHandCursor);
    setItemDelegate(new TokenSwitchDelegate(this));
}

void TokenSwitchList::fitRows() {
    const int rows = model() ? model()->rowCount() : 0;
    setFixedHeight(rows == 0 ? 0 : rows * kCellHeight + (rows - 1) * kGap);
}

QRect TokenSwitchList::switchRect(int row) const {
    const QRect cell = visualRect(model()->index(row, 0));
    return QRect(cell.right() - kSwitchArea, cell.top(), kSwitchArea, kCellHeight);
}

void TokenSwitchList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    // The gap under a cell belongs to no cell.
    if (index.isValid() && at.y() < visualRect(index).top() + kCellHeight) {
        setCurrentIndex(index);
        if (switchRect(index.row()).contains(at)) {
            if (onToggle)
                onToggle(index.row());
        } else if (onOpen) {
            onOpen(index.row());
        }
    }
    QListView::mouseReleaseEvent(event);
}

void TokenSwitchList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex().isValid() ? currentIndex() : model()->index(0, 0);
    if (index.isValid() && event->key() == Qt::Key_Space && onToggle) {
        onToggle(index.row());
        return;
    }
    if (index.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onOpen) {
        onOpen(index.row());
        return;
    }
    QListView::keyPressEvent(event);
}

// ---- the page ----

HomeSettingsPage::HomeSettingsPage(std::shared_ptr<TokenSettingsModel> model, QWidget* parent)
    : kit::BasePage(parent), m_model(std::move(model)) {
    setObjectName(QStringLiteral("home_settings_page"));
}

QWidget* HomeSettingsPage::body() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("home_settings_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("home_settings_content"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(0);

    TokenSettingsModel* vm = m_model.get();
    const QPointer<HomeSettingsPage> self(this);
    m_options = new ObservedSections([vm, self] {
        QList<kit::ListItem> rows;
        kit::ListItemRegularRow sort;
        sort.key = QStringLiteral("sort balance by");
        // Read here, the texts follow a change of language: the rows are built again.
        sort.label = S::current().sort_by();
        sort.trailingText = sortBalanceByTitle(vm->sortBalanceBy());
        sort.onTap = [self] {
            if (self)
                self->openSortPicker();
        };
        rows << sort;
        rows << kit::ListItemToggle{QStringLiteral("show combined"), S::current().show_combined_balance(),
                                    vm->showCombinedBalance(),
                                    [vm](bool value) { vm->setShowCombinedBalance(value); }};
        if (!vm->showCombinedBalance()) {
            kit::ListItemRegularRow favorite;
            favorite.key = QStringLiteral("fav token");
            favorite.label = S::current().favorite_token();
            const CryptoCurrency::Ptr token = vm->favoriteToken();
            favorite.trailingText = token ? token->title() : QString();
            favorite.onTap = [self] {
                if (self)
                    self->openFavoriteSheet();
            };
            rows << favorite;
        }
        return kit::NewListSections::Sections{{QString(), rows}};
    });
    m_options->setParent(content);
    // The rows take their own height; what is left over goes under the token list.
    m_options->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    column->addWidget(m_options);
    column->addSpacing(20);
    auto* divider = new QFrame(content);
    divider->setObjectName(QStringLiteral("home_settings_divider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(
        QStringLiteral("background: %1;").arg(kit::ThemeX::color(ColorRole::outlineVariant).name()));
    column->addWidget(divider);
    column->addSpacing(20);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    auto* glass = new QLabel;
    glass->setObjectName(QStringLiteral("home_settings_search_icon"));
    {
        // The magnifier, drawn in the secondary text colour.
        QPixmap pixmap(QSize(20, 20) * devicePixelRatioF());
        pixmap.setDevicePixelRatio(devicePixelRatioF());
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::ThemeX::color(ColorRole::onSurfaceVariant), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawEllipse(QRectF(3, 3, 11, 11));
        p.drawLine(QPointF(12.5, 12.5), QPointF(17, 17));
        glass->setPixmap(pixmap);
    }
    glass->setAlignment(Qt::AlignCenter);
    m_search = new kit::BaseTextFormField({.key = QStringLiteral("home_settings_search_field"),
                                           .hintText = QStringLiteral("Search / Add token"),
                                           .keyboardType = kit::KeyboardType::visiblePassword,
                                           .textInputAction = kit::TextInputAction::search,
                                           .prefixIcon = glass},
                                          content);
    connect(m_search, &kit::BaseTextFormField::textChanged, this,
            [vm](const QString& text) { vm->changeSearchText(text); });
    searchRow->addWidget(m_search, 1);
    m_add = new QPushButton(QStringLiteral("+"), content);
    m_add->setObjectName(QStringLiteral("home_settings_add_token_button"));
    m_add->setAccessibleName(QStringLiteral("Add token"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setFixedSize(48, 48);
    m_add->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                       "24px; font-size: 22pt; padding-bottom: 3px; }"
                       "QPushButton:focus { border: 2px solid %3; }")
            .arg(kit::ThemeX::color(ColorRole::surfaceContainer).name(),
                 kit::ThemeX::color(ColorRole::onSurface).name(),
                 kit::ThemeX::color(ColorRole::primary).name()));
    connect(m_add, &QPushButton::clicked, this, [this] { addToken(); });
    searchRow->addWidget(m_add, 0, Qt::AlignVCenter);
    column->addLayout(searchRow);
    column->addSpacing(20);

    m_rows = new TokenSwitchListModel(this);
    m_list = new TokenSwitchList(content);
    m_list->setModel(m_rows);
    m_list->onToggle = [this](int row) {
        const CryptoCurrency::Ptr token = m_rows->tokens()[std::size_t(row)];
        ExceptionHandler::runGuarded(m_model->changeTokenAvailability(token, !token->enabled()));
    };
    m_list->onOpen = [this](int row) { openToken(m_rows->tokens()[std::size_t(row)]); };
    column->addWidget(m_list);
    column->addStretch(1);
    m_tokensAutorun = reactive::autorun(
        [this, vm] {
            m_rows->setTokens(vm->tokens());
            m_list->fitRows();
        },
        {.name = "home settings tokens"});
    scroll->setWidget(content);
    return scroll;
}

kit::PickerView* HomeSettingsPage::openSortPicker() {
    TokenSettingsModel* vm = m_model.get();
    SettingsPickerRequest request;
    for (SortBalanceBy order : sortOrders())
        request.texts << sortBalanceByTitle(order);
    request.options.selectedAtIndex = static_cast<int>(sortOrders().indexOf(vm->sortBalanceBy()));
    request.options.isSeparated = false;
    // The three in their order, the current one marked in its place; choosing it again only closes.
    request.options.headerEnabled = false;
    const auto model = m_model;
    request.onSelected = [model](int index) { model->setSortBalanceBy(sortOrders()[index]); };
    return showSettingsPicker(this, std::move(request));
}

QWidget* HomeSettingsPage::openFavoriteSheet() {
    const auto model = m_model;
    return FavoriteTokenModal::show(this, m_model->enabledTokens(),
                                    [model](const CryptoCurrency::Ptr& token) {
                                        ExceptionHandler::runGuarded(model->setFavoriteToken(token));
                                    });
}

void HomeSettingsPage::addToken() {
    RouteMap arguments;
    arguments.insert(QStringLiteral("homeSettingsViewModel"), m_model);
    const QString text = m_search->text();
    const CryptoCurrency::Ptr native = m_model->nativeToken();
    if (native && !text.isEmpty() && AddressValidator(native).isValid(text))
        arguments.insert(QStringLiteral("contractAddress"), text);
    pushFrom(this, QStringLiteral("/edit_token"), arguments);
}

void HomeSettingsPage::openToken(const CryptoCurrency::Ptr& token) {
    RouteMap arguments;
    arguments.insert(QStringLiteral("homeSettingsViewModel"), m_model);
    arguments.insert(QStringLiteral("token"), token);
    pushFrom(this, QStringLiteral("/edit_token"), arguments);
}

} // namespace qv
