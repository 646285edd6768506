#include "ui/classic/giftcards/qova_pay_cards_page.h"

#include "l10n/texts.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/base_text_form_field.h"
#include "ui/classic/kit/busy_spinner.h"
#include "ui/classic/kit/filter_popups.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/qova_image_widget.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/sheet_texts.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/classic/kit/ui_utils.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <any>
#include <chrono>

namespace qv {

namespace {

const QString kAccountRoute = QStringLiteral("/qova_pay_account_page");
const QString kWelcomeRoute = QStringLiteral("/qova_pay_welcome_page");
const QString kBuyRoute = QStringLiteral("/qova_pay_buy_card_page");
constexpr int kBarHeight = 32;
// Paging starts this close to the end of the grid.
constexpr int kPagingDistance = 200;

QWidget* loadingWidget(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QString::fromLatin1(QovaPayCardsPage::kLoadingName));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(new kit::BusyIndicator(box), 0, Qt::AlignCenter);
    return box;
}

// A box with corners of radius 10 in the theme's colour, with the focus frame when it has the focus.
void paintRoundedBox(QWidget* widget, kit::ColorRole background) {
    QPainter p(widget);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(widget->hasFocus() ? QPen(kit::ThemeX::color(kit::ColorRole::primary), 2) : Qt::NoPen);
    p.setBrush(kit::ThemeX::color(background));
    p.drawRoundedRect(QRectF(widget->rect()).adjusted(1, 1, -1, -1), 10, 10);
}

// A raster asset drawn in one colour, fitted inside the box.
void drawTinted(QPainter& p, const QString& assetPath, const QRectF& box, const QColor& color) {
    const QImage icon(QStringLiteral(":/") + assetPath);
    if (icon.isNull())
        return;
    QImage tinted = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter t(&tinted);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(tinted.rect(), color);
    }
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(kit::fittedRect(tinted.size(), box, kit::BoxFit::contain, Qt::AlignCenter), tinted);
}

// The filter button: the filter icon in a rounded box; reachable by keyboard like every control.
class QovaPayFilterButton : public QPushButton {
public:
    QovaPayFilterButton(std::function<void()> onTap, QWidget* parent) : QPushButton(parent) {
        setObjectName(QString::fromLatin1(QovaPaySearchBar::kFilterButtonName));
        setFixedSize(kBarHeight, kBarHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFlat(true);
        connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(hasFocus() ? QPen(kit::ThemeX::color(kit::ColorRole::primary), 2) : Qt::NoPen);
        p.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainer));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
        drawTinted(p, QStringLiteral("assets/images/filter_icon.png"), QRectF(rect()).adjusted(8, 8, -8, -8),
                   kit::ThemeX::color(kit::ColorRole::onSurface));
    }
};

// The country chip: the flag and the two-letter code.
class CountryPickerWidget : public QPushButton {
public:
    CountryPickerWidget(const Country& country, std::function<void()> onTap, QWidget* parent)
        : QPushButton(parent) {
        setObjectName(QString::fromLatin1(QovaPaySearchBar::kCountryChipName));
        setFixedHeight(kBarHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(country.fullName());
        setFlat(true);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(6);
        // A missing flag keeps its 24 by 24 place empty.
        auto* flag = new kit::AssetImage(country.iconPath(), std::nullopt, this);
        flag->setObjectName(QStringLiteral("qova_pay_country_flag"));
        flag->setFixedSize(24, 24);
        flag->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* code = new QLabel(country.iso2Code(), this);
        code->setObjectName(QStringLiteral("qova_pay_country_code"));
        code->setProperty("textSize", QStringLiteral("16"));
        code->setProperty("textWeight", QStringLiteral("700"));
        code->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(flag);
        row->addWidget(code);
        // A button's own size hint knows nothing of its layout's children.
        setFixedWidth(row->sizeHint().width());
        connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
    }

protected:
    void paintEvent(QPaintEvent*) override { paintRoundedBox(this, kit::ColorRole::surfaceContainer); }
};

// The avatar of a signed-in user: the first letter of the name on a primary-coloured disc.
class AvatarButton : public QPushButton {
public:
    AvatarButton(const QString& letter, QWidget* parent) : QPushButton(letter, parent) {
        setObjectName(QString::fromLatin1(QovaPayCardsPage::kAvatarName));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setFlat(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        if (hasFocus()) {
            p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(centre, 16, 16);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(kit::ThemeX::color(kit::ColorRole::primary));
        p.drawEllipse(centre, 12, 12);
        QFont f = font();
        f.setPixelSize(13);
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        p.setPen(kit::ThemeX::color(kit::ColorRole::onPrimary));
        p.drawText(QRectF(centre.x() - 12, centre.y() - 12, 24, 24), Qt::AlignCenter, text());
    }
};

// The profile icon of a user who is not signed in, in the title colour.
class TrailingIcon : public QToolButton {
public:
    TrailingIcon(const QString& imagePath, QWidget* parent) : QToolButton(parent), m_path(imagePath) {
        setObjectName(QString::fromLatin1(QovaPayCardsPage::kProfileIconName));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAutoRaise(true);
        setAccessibleName(S::current().profile());
        setToolTip(S::current().profile());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), 2));
            p.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
        }
        const QRectF box(QRectF(rect()).center() - QPointF(12.5, 12.5), QSizeF(25, 25));
        drawTinted(p, m_path, box, kit::ThemeX::current().textStyle(kit::TextSlot::titleLarge).color);
    }

private:
    QString m_path;
};

bool sameCountry(const Country* a, const Country* b) {
    return a == b || (a && b && *a == *b);
}

} // namespace

// ---- tiles ----

QovaPayCardImagePlaceholder::QovaPayCardImagePlaceholder(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("qova_pay_card_image_placeholder"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* text = new QLabel(QStringLiteral("Image not found!"), this);
    text->setObjectName(QStringLiteral("qova_pay_card_image_placeholder_text"));
    text->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodySmall));
    text->setProperty("textWeight", QStringLiteral("700"));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(text);
}

// As large as the picture's box: the box centres its error element at the element's preferred size.
QSize QovaPayCardImagePlaceholder::sizeHint() const {
    return QSize(1800, 1000);
}

void QovaPayCardImagePlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kit::ThemeX::color(kit::ColorRole::surfaceContainer));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
}

CardItem::CardItem(const QString& title, const QString& subtitle, std::optional<QString> imageUrl,
                   kit::WebImageLoaderPtr loader, std::function<void()> onTap, QWidget* parent)
    : QPushButton(parent), m_title(title.simplified()), m_subtitle(subtitle) {
    setObjectName(QStringLiteral("qova_pay_card_item"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFlat(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(8);
    if (imageUrl && !imageUrl->isEmpty()) {
        kit::QovaImageOptions options;
        options.fit = kit::BoxFit::cover;
        options.borderRadius = 10;
        options.webImageLoader = std::move(loader);
        options.errorWidget = [] { return new QovaPayCardImagePlaceholder; };
        auto* image = new kit::QovaImageWidget(*imageUrl, options, this);
        image->setObjectName(QStringLiteral("qova_pay_card_item_image"));
        image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image = image;
        row->addWidget(image);
    } else {
        row->addSpacing(0);
    }
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(m_image ? 0 : 8, 4, 0, 4);
    texts->setSpacing(2);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("qova_pay_card_item_title"));
    m_titleLabel->setProperty("textSize", QStringLiteral("18"));
    m_titleLabel->setProperty("textWeight", QStringLiteral("700"));
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel = new QLabel(this);
    m_subtitleLabel->setObjectName(QStringLiteral("qova_pay_card_item_subtitle"));
    m_subtitleLabel->setProperty("textSize", QStringLiteral("10"));
    m_subtitleLabel->setProperty("textWeight", QStringLiteral("700"));
    m_subtitleLabel->setTextFormat(Qt::PlainText);
    m_subtitleLabel->setWordWrap(true);
    for (QLabel* label : {m_titleLabel, m_subtitleLabel}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    texts->addStretch(1);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_subtitleLabel);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
    elide();
}

void CardItem::paintEvent(QPaintEvent*) {
    paintRoundedBox(this, kit::ColorRole::surface);
}

void CardItem::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    if (m_image)
        m_image->setFixedSize(qRound(height() * 1.8), height());
    elide();
}

// One line of title, at most two of subtitle, each ending in an ellipsis when cut.
void CardItem::elide() {
    const int width = qMax(10, this->width() - (m_image ? m_image->width() : 0) - 24);
    m_titleLabel->setText(m_titleLabel->fontMetrics().elidedText(m_title, Qt::ElideRight, width));
    const QFontMetrics fm = m_subtitleLabel->fontMetrics();
    QString first;
    QString rest = m_subtitle.simplified();
    // The first line breaks at the last space that fits.
    if (fm.horizontalAdvance(rest) <= width) {
        first = rest;
        rest.clear();
    } else {
        int cut = rest.size();
        while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > width)
            cut = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
        if (cut <= 0)
            cut = qMax(1, int(fm.elidedText(rest, Qt::ElideNone, width).size()));
        first = rest.left(cut);
        rest = rest.mid(cut).trimmed();
    }
    m_subtitleLabel->setText(rest.isEmpty() ? first
                                            : first + QLatin1Char('\n') +
                                                  fm.elidedText(rest, Qt::ElideRight, width));
    m_subtitleLabel->setToolTip(m_subtitle);
}

TextIconButton::TextIconButton(const QString& label, std::function<void()> onTap, QWidget* parent)
    : QPushButton(label, parent) {
    setObjectName(QStringLiteral("text_icon_button"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFlat(true);
    setMinimumHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap)
            onTap();
    });
}

void TextIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = kit::ThemeX::current().textStyle(kit::TextSlot::titleLarge).color;
    if (hasFocus()) {
        p.setPen(QPen(kit::ThemeX::color(kit::ColorRole::primary), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
    }
    QFont f = font();
    f.setPixelSize(16);
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(rect().adjusted(4, 0, -28, 0), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 32));
    QPen chevron(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(chevron);
    const qreal x = width() - 14;
    const qreal y = height() / 2.0;
    p.drawPolyline(QPolygonF{QPointF(x - 4, y - 6), QPointF(x + 2, y), QPointF(x - 4, y + 6)});
}

// ---- search bar ----

void QovaPaySearchBar::setHint(const QString& hint) {
    m_shownField->setPlaceholderText(hint);
}

QovaPaySearchBar::QovaPaySearchBar(const QString& initialText, std::function<void(const QString&)> onSearch,
                                   std::function<void()> onFilter, std::function<void()> onCountry,
                                   const Country* country, QLineEdit* controller, QWidget* parent)
    : QWidget(parent), m_debounce(new kit::Debounce(std::chrono::milliseconds(500), this)),
      m_onCountry(std::move(onCountry)) {
    setFixedHeight(kBarHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* search = new kit::SearchBarWidget(S::current().search(), this);
    search->setFixedHeight(kBarHeight);
    m_shownField = search->searchController();
    m_searchController = controller ? controller : search->searchController();
    if (!controller)
        m_searchController->setText(initialText);
    row->addWidget(search, 1);
    row->addSpacing(5);
    row->addWidget(new QovaPayFilterButton(std::move(onFilter), this));
    m_chipHost = new QWidget(this);
    auto* chipRow = new QHBoxLayout(m_chipHost);
    chipRow->setContentsMargins(5, 0, 0, 0);
    row->addWidget(m_chipHost);
    setCountry(country);
    connect(m_searchController, &QLineEdit::textChanged, this, [this, onSearch = std::move(onSearch)] {
        m_debounce->run([this, onSearch] { onSearch(m_searchController->text()); });
    });
}

void QovaPaySearchBar::setCountry(const Country* country) {
    delete m_chip;
    m_chip = nullptr;
    m_chipHost->setVisible(country != nullptr);
    if (!country)
        return;
    m_chip = new CountryPickerWidget(*country, [this] {
        if (m_onCountry)
            m_onCountry();
    }, m_chipHost);
    m_chipHost->layout()->addWidget(m_chip);
}

// ---- pop-ups ----

QCoro::Task<> showCountryPicker(QPointer<QWidget> context, std::shared_ptr<QovaPayCardsListViewModel> viewModel) {
    if (!context)
        co_return;
    const QList<const Country*> countries = reactive::untracked([&] { return viewModel->availableCountries.get(); });
    const Country* selected = reactive::untracked([&] { return viewModel->selectedCountry.get(); });
    int selectedIndex = -1;
    for (int i = 0; i < countries.size(); ++i)
        if (sameCountry(countries[i], selected))
            selectedIndex = i;
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            kit::Picker<const Country*> picker;
            picker.items = countries;
            picker.options.selectedAtIndex = selectedIndex;
            picker.options.title = S::current().select_your_country();
            picker.options.hintText = S::current().search();
            picker.options.isSeparated = false;
            picker.imagePath = [](const Country* country) { return country->iconPath(); };
            picker.matchingCriteria = [](const Country* country, const QString& query) {
                return country->fullName().toLower().contains(query.toLower());
            };
            picker.onItemSelected = [viewModel](const Country* country) {
                reactive::runInAction([&] { viewModel->setSelectedCountry(country); });
            };
            auto* wrapper = new kit::PickerWrapperWidget(window, {picker.build()}, true);
            wrapper->setObjectName(QStringLiteral("qova_pay_country_picker_popup"));
            // The picker may stay open while the language changes: its title and search hint follow.
            kit::onLanguageChange(wrapper, [wrapper] {
                if (auto* title = wrapper->findChild<QLabel*>(QStringLiteral("picker_title_text_key")))
                    title->setText(S::current().select_your_country());
                if (auto* search = wrapper->findChild<kit::SearchBarWidget*>(QStringLiteral("picker_search_bar_key")))
                    search->field()->setHintText(S::current().search());
            });
            return wrapper;
        },
        context);
    co_await kit::dialogAccepted(dialog);
}

QCoro::Task<> showFilterWidget(QPointer<QWidget> context, std::shared_ptr<QovaPayCardsListViewModel> viewModel) {
    if (!context)
        co_return;
    kit::FilterWidget::FilterSections sections;
    for (const QovaPayFilterGroup& group : viewModel->createFilterItems()) {
        QList<FilterItem> items;
        for (const QovaPayFilterItem& item : group.items) {
            FilterItem converted;
            converted.caption = item.caption;
            converted.value = item.value;
            converted.onChanged = [change = item.onChanged] { reactive::runInAction([&] { change(); }); };
            items.append(converted);
        }
        sections.append({group.title, items});
    }
    QDialog* dialog = kit::showPopUp(
        [&](QWidget* window) -> QDialog* {
            auto* sheet = new kit::FilterWidget(window, sections);
            sheet->setObjectName(QStringLiteral("qova_pay_filter_sheet"));
            return sheet;
        },
        context);
    co_await kit::dialogAccepted(dialog);
}

// ---- page ----

QovaPayCardsPage::QovaPayCardsPage(std::shared_ptr<QovaPayCardsListViewModel> viewModel,
                                   kit::WebImageLoaderPtr loader, std::shared_ptr<SettingsStore> settingsStore,
                                   QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_loader(std::move(loader)),
      m_settingsStore(std::move(settingsStore)) {
    setObjectName(QStringLiteral("qova_pay_cards_page"));
}

QovaPayCardsPage::~QovaPayCardsPage() {
    // The reactions touch the widgets: they end first.
    m_firstVisitReaction = {};
    m_gridAutorun = {};
    m_countryAutorun = {};
    m_bodyAutorun = {};
    m_trailingAutorun = {};
}

void QovaPayCardsPage::retranslate() {
    kit::BasePage::retranslate();
    m_texts.apply();
}

QString QovaPayCardsPage::title() const {
    return QStringLiteral("Qova Pay");
}

QWidget* QovaPayCardsPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

QWidget* QovaPayCardsPage::trailing() {
    m_trailingHost = new QWidget;
    m_trailingHost->setObjectName(QStringLiteral("qova_pay_cards_page_trailing"));
    auto* layout = new QHBoxLayout(m_trailingHost);
    layout->setContentsMargins(0, 0, 0, 0);
    m_trailingAutorun = reactive::autorun([this] { rebuildTrailing(); });
    return m_trailingHost;
}

void QovaPayCardsPage::rebuildTrailing() {
    const std::optional<bool> signedIn = m_viewModel->isUserAuthenticated.get();
    const std::optional<QString> name = m_viewModel->username.get();
    const QString trimmed = name ? name->trimmed() : QString();
    m_signedInAtRebuild = signedIn.value_or(false) && name.has_value();
    QLayout* layout = m_trailingHost->layout();
    const bool hadFocus = m_trailingHost->focusWidget() && m_trailingHost->isAncestorOf(QApplication::focusWidget());
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QAbstractButton* button = nullptr;
    if (m_signedInAtRebuild) {
        auto* avatar = new AvatarButton(trimmed.left(1).toUpper(), m_trailingHost);
        avatar->setAccessibleName(trimmed);
        button = avatar;
    } else {
        button = new TrailingIcon(QStringLiteral("assets/images/profile.png"), m_trailingHost);
    }
    connect(button, &QAbstractButton::clicked, this, [this] { onTrailingTapped(); });
    layout->addWidget(button);
    if (hadFocus)
        button->setFocus(Qt::OtherFocusReason);
}

void QovaPayCardsPage::onTrailingTapped() {
    if (m_signedInAtRebuild) {
        pushFrom(this, kAccountRoute);
        return;
    }
    ExceptionHandler::runGuarded(openWelcome(this));
}

QCoro::Task<> QovaPayCardsPage::openWelcome(QPointer<QovaPayCardsPage> page) {
    Navigator* navigator = navigatorOf(page);
    if (!navigator)
        co_return;
    const std::shared_ptr<QovaPayCardsListViewModel> viewModel = page->m_viewModel;
    const std::any result = co_await pushForResult(navigator, kWelcomeRoute);
    const bool* accepted = std::any_cast<bool>(&result);
    if (page && accepted && *accepted)
        co_await viewModel->checkAuth();
}

QCoro::Task<> QovaPayCardsPage::openVendor(QPointer<QovaPayCardsPage> page, QovaPayVendor vendor) {
    Navigator* navigator = navigatorOf(page);
    if (!navigator)
        co_return;
    const std::shared_ptr<QovaPayCardsListViewModel> viewModel = page->m_viewModel;
    RouteList arguments;
    arguments.emplace_back(std::move(vendor));
    (void)co_await pushForResult(navigator, kBuyRoute, std::move(arguments));
    if (page)
        co_await viewModel->checkAuth();
}

QCoro::Task<> QovaPayCardsPage::changeFilters(QPointer<QovaPayCardsPage> page, bool countryPicker, bool firstVisit) {
    if (!page)
        co_return;
    const std::shared_ptr<QovaPayCardsListViewModel> viewModel = page->m_viewModel;
    const std::shared_ptr<SettingsStore> settingsStore = page->m_settingsStore;
    viewModel->storeInitialFilterStates();
    if (countryPicker)
        co_await showCountryPicker(page.data(), viewModel);
    else
        co_await showFilterWidget(page.data(), viewModel);
    if (viewModel->hasFiltersChanged()) {
        viewModel->resetLoadingNextPageState();
        if (firstVisit)
            co_await viewModel->getVendors();
        else
            co_await viewModel->getVendors(viewModel->searchText);
    }
    // The first visit keeps the shown country also when the picker was closed without a choice.
    if (firstVisit) {
        const Country* selected = reactive::untracked([&] { return viewModel->selectedCountry.get(); });
        reactive::runInAction([&] { settingsStore->selectedQovaPayCountry.set(selected); });
    }
}

QWidget* QovaPayCardsPage::body() {
    auto* body = new QWidget;
    m_bodyStack = new QStackedLayout(body);
    m_bodyStack->addWidget(loadingWidget(body));

    auto* tab = new QWidget(body);
    auto* column = new QVBoxLayout(tab);
    column->setContentsMargins(14, 0, 14, 0);
    column->setSpacing(12);
    const std::shared_ptr<QovaPayCardsListViewModel> viewModel = m_viewModel;
    m_searchBar = new QovaPaySearchBar(
        viewModel->searchText, [this](const QString& text) { onSearch(text); },
        [this] { ExceptionHandler::runGuarded(changeFilters(this, false, false)); },
        [this] { ExceptionHandler::runGuarded(changeFilters(this, true, false)); },
        reactive::untracked([&] { return viewModel->selectedCountry.get(); }), nullptr, tab);
    m_searchBar->setObjectName(QString::fromLatin1(kSearchBarName));
    m_texts.add([this] { m_searchBar->setHint(S::current().search()); });
    column->addWidget(m_searchBar);

    auto* content = new QWidget(tab);
    m_tabStack = new QStackedLayout(content);
    m_tabStack->addWidget(loadingWidget(content));
    auto* none = new QLabel(content);
    m_texts.add([none] { none->setText(S::current().no_cards_found()); });
    none->setObjectName(QString::fromLatin1(kNoCardsName));
    none->setAlignment(Qt::AlignCenter);
    none->setProperty("textStyle", kit::textSlotName(kit::TextSlot::bodyLarge));
    m_tabStack->addWidget(none);
    m_scroll = new QScrollArea(content);
    m_scroll->setObjectName(QString::fromLatin1(kGridName));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->verticalScrollBar()->setObjectName(QString::fromLatin1(kScrollbarName));
    m_grid = new QWidget(m_scroll);
    m_grid->setAutoFillBackground(false);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(0, 0, 0, 12);
    m_gridLayout->setAlignment(Qt::AlignTop);
    m_scroll->setWidget(m_grid);
    // The tiles' height follows the width the grid really gets.
    m_scroll->installEventFilter(this);
    m_tabStack->addWidget(m_scroll);
    column->addWidget(content, 1);
    m_bodyStack->addWidget(tab);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) { onScrolled(v); });

    m_bodyAutorun = reactive::autorun([this] {
        m_bodyStack->setCurrentIndex(m_viewModel->isUserAuthenticated.get().has_value() ? 1 : 0);
    });
    m_countryAutorun = reactive::autorun([this] { m_searchBar->setCountry(m_viewModel->selectedCountry.get()); });
    m_gridAutorun = reactive::autorun([this] { rebuildGrid(); });
    // Once, on a first visit: the country picker over the shop.
    auto fired = std::make_shared<bool>(false);
    m_firstVisitReaction = reactive::reaction(
        [this] { return m_viewModel->shouldShowCountryPicker.get(); },
        [this, fired](bool show) {
            if (!show || *fired)
                return;
            *fired = true;
            QTimer::singleShot(0, this, [this] { ExceptionHandler::runGuarded(changeFilters(this, true, true)); });
        },
        reactive::ReactionOptions{.name = "qova_pay_first_visit", .fireImmediately = true});
    return body;
}

void QovaPayCardsPage::onSearch(const QString& text) {
    if (text == m_viewModel->searchText)
        return;
    m_viewModel->searchText = text;
    reactive::runInAction([&] { m_viewModel->resetLoadingNextPageState(); });
    ExceptionHandler::runGuarded(m_viewModel->getVendors(text));
}

void QovaPayCardsPage::onScrolled(int value) {
    QScrollBar* bar = m_scroll->verticalScrollBar();
    if (value >= bar->maximum() - kPagingDistance && value <= bar->maximum() && value >= bar->minimum())
        ExceptionHandler::runGuarded(m_viewModel->fetchNextPage());
}

QList<CardItem*> QovaPayCardsPage::tiles() const {
    QList<CardItem*> out;
    for (QWidget* cell : m_cells)
        if (auto* tile = qobject_cast<CardItem*>(cell))
            out.append(tile);
    return out;
}

void QovaPayCardsPage::rebuildGrid() {
    const QovaPayVendorState state = m_viewModel->vendorsState.get();
    const std::vector<QovaPayVendor>& vendors = m_viewModel->qovaPayVendors.get();
    const bool loadingNext = m_viewModel->isLoadingNextPage.get();
    if (state != QovaPayVendorState::QovaPayVendorLoadedState) {
        m_tabStack->setCurrentIndex(0);
        return;
    }
    if (vendors.empty()) {
        m_tabStack->setCurrentIndex(1);
        return;
    }
    const bool hadFocus = m_grid->isAncestorOf(QApplication::focusWidget());
    const int focusedAt = hadFocus ? int(m_cells.indexOf(QApplication::focusWidget())) : -1;
    const int scrolled = m_scroll->verticalScrollBar()->value();
    for (QWidget* cell : m_cells)
        delete cell;
    m_cells.clear();
    for (const QovaPayVendor& vendor : vendors) {
        const QString subtitle = vendor.card ? vendor.card->description : QString();
        const std::optional<QString> image = vendor.card ? vendor.card->cardImageUrl : std::nullopt;
        m_cells.append(new CardItem(vendor.name, subtitle, image, m_loader,
                                    [this, vendor] { ExceptionHandler::runGuarded(openVendor(this, vendor)); },
                                    m_grid));
    }
    if (loadingNext)
        m_cells.append(loadingWidget(m_grid));
    m_scroll->setVerticalScrollBarPolicy(vendors.size() > 3 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    layoutTiles();
    m_tabStack->setCurrentIndex(2);
    m_scroll->verticalScrollBar()->setValue(scrolled);
    if (focusedAt >= 0 && focusedAt < m_cells.size())
        m_cells[focusedAt]->setFocus(Qt::OtherFocusReason);
}

void QovaPayCardsPage::resizeEvent(QResizeEvent* event) {
    kit::BasePage::resizeEvent(event);
    if (m_gridLayout)
        layoutTiles();
}

bool QovaPayCardsPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll && event->type() == QEvent::Resize && m_gridLayout)
        layoutTiles();
    return kit::BasePage::eventFilter(watched, event);
}

void QovaPayCardsPage::layoutTiles() {
    const int windowWidth = window() ? window()->width() : width();
    const bool tablet = windowWidth > 550 && windowWidth < 900;
    m_columns = tablet ? 2 : 1;
    const int spacing = tablet ? 10 : 5;
    m_gridLayout->setSpacing(spacing);
    while (m_gridLayout->count() > 0)
        delete m_gridLayout->takeAt(0);
    const int scrollbar = m_scroll->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                              ? m_scroll->verticalScrollBar()->sizeHint().width()
                              : 0;
    const int available = qMax(50, m_scroll->width() - scrollbar);
    const int cellWidth = (available - spacing * (m_columns - 1)) / m_columns;
    const int cellHeight = qMax(40, cellWidth / 5);
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setFixedHeight(cellHeight);
        m_gridLayout->addWidget(m_cells[i], i / m_columns, i % m_columns);
    }
}

} // namespace qv
