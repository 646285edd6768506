#include "ui/classic/seed/seed_verification_page.h"

#include "app_core/exception_handler.h"
#include "ui/classic/auth/page_navigation.h"
#include "ui/classic/kit/asset_image.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/kit/theme_definitions.h"
#include "ui/classic/kit/ui_utils.h"
#include "ui/classic/seed/seed_flow.h"

#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

QString englishOrdinal(int number) {
    const int lastTwo = number % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return QString::number(number) + QStringLiteral("th");
    switch (number % 10) {
    case 1:
        return QString::number(number) + QStringLiteral("st");
    case 2:
        return QString::number(number) + QStringLiteral("nd");
    case 3:
        return QString::number(number) + QStringLiteral("rd");
    default:
        return QString::number(number) + QStringLiteral("th");
    }
}

namespace {

constexpr int kChipSpacing = 8;

// Lays its items out in rows that wrap, each row centred.
class CentredFlowLayout : public QLayout {
public:
    explicit CentredFlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~CentredFlowLayout() override {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem* item) override { m_items.push_back(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? m_items.at(index) : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count())
            return nullptr;
        return m_items.takeAt(index);
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (QLayoutItem* item : m_items)
            size = size.expandedTo(item->minimumSize());
        return size;
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    int arrange(const QRect& rect, bool place) const {
        int y = rect.y();
        int i = 0;
        while (i < count()) {
            // Take as many items as fit on this row.
            int rowWidth = 0;
            int rowHeight = 0;
            int end = i;
            while (end < count()) {
                const QSize hint = m_items.at(end)->sizeHint();
                const int needed = rowWidth + (end > i ? kChipSpacing : 0) + hint.width();
                if (end > i && needed > rect.width())
                    break;
                rowWidth = needed;
                rowHeight = std::max(rowHeight, hint.height());
                ++end;
            }
            if (place) {
                int x = rect.x() + std::max(0, (rect.width() - rowWidth) / 2);
                for (int k = i; k < end; ++k) {
                    const QSize hint = m_items.at(k)->sizeHint();
                    m_items.at(k)->setGeometry(QRect(QPoint(x, y), hint));
                    x += hint.width() + kChipSpacing;
                }
            }
            y += rowHeight + kChipSpacing;
            i = end;
        }
        return std::max(0, y - rect.y() - kChipSpacing);
    }

    QList<QLayoutItem*> m_items;
};

QLabel* centredText(const QString& text, int size, const char* key = nullptr) {
    auto* label = new QLabel(text);
    if (key)
        label->setObjectName(QString::fromLatin1(key));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("textSize", QString::number(size));
    return label;
}

} // namespace

SeedVerificationPage::SeedVerificationPage(std::shared_ptr<WalletSeedViewModel> viewModel,
                                           bool isNewWalletFlow, std::shared_ptr<ThemeStore> themeStore,
                                           QWidget* parent)
    : kit::BasePage(parent), m_viewModel(std::move(viewModel)), m_isNewWalletFlow(isNewWalletFlow),
      m_themeStore(std::move(themeStore)) {
    setObjectName(QStringLiteral("seed_verification_page"));
}

QWidget* SeedVerificationPage::rootWrapper(QWidget* page) {
    return new kit::GradientBackground(page);
}

void SeedVerificationPage::retranslate() {
    kit::BasePage::retranslate();
    if (auto* heading = findChild<QLabel*>(QStringLiteral("seed_verified_title")))
        heading->setText(S::current().seed_verified());
    if (m_openWallet) {
        const bool oneMoreStep =
            m_isNewWalletFlow &&
            offersLightningSetUp(reactive::untracked([&] { return m_viewModel->walletType.get(); }));
        m_openWallet->setText(oneMoreStep ? S::current().continue_text() : S::current().open_wallet());
    }
}

QWidget* SeedVerificationPage::body() {
    m_views = new QStackedWidget;
    m_stepView = buildStepView();
    m_successView = buildSuccessView();
    m_views->addWidget(m_stepView);
    m_views->addWidget(m_successView);
    m_viewAutorun = reactive::autorun([this] {
        const bool asking =
            !m_viewModel->isVerificationComplete.get() && !m_viewModel->verificationIndices.empty();
        m_views->setCurrentWidget(asking ? m_stepView : m_successView);
    });
    m_stepAutorun = reactive::autorun([this] {
        const auto& indices = m_viewModel->verificationIndices.values();
        const int step = m_viewModel->currentStepIndex.get();
        if (step >= 0 && std::size_t(step) < indices.size()) {
            m_question->setText(QStringLiteral("What is the <b>%1</b> word of your Recovery Phrase?")
                                    .arg(englishOrdinal(indices.at(std::size_t(step)) + 1)));
        }
        rebuildOptions(m_viewModel->currentOptions.values());
    });
    m_themeAutorun = reactive::autorun([this] {
        const bool light = !m_themeStore || m_themeStore->currentTheme.get().isLight();
        m_verifiedImage->setProperty("assetPath",
                                     light ? QStringLiteral("assets/images/seed_verified_light.png")
                                           : QStringLiteral("assets/images/seed_verified_dark.png"));
        m_verifiedImage->setPixmap(
            QPixmap(QStringLiteral(":/") + m_verifiedImage->property("assetPath").toString())
                .scaled(220, 220, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
    return m_views;
}

QWidget* SeedVerificationPage::buildStepView() {
    auto* view = new QWidget;
    view->setObjectName(stepViewKey());
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(24);
    m_question = centredText({}, 18, "seed_verification_question");
    m_question->setTextFormat(Qt::RichText);
    column->addWidget(m_question);
    m_options = new QWidget;
    new CentredFlowLayout(m_options);
    column->addWidget(m_options);
    column->addStretch();
    return view;
}

void SeedVerificationPage::rebuildOptions(const std::vector<QString>& options) {
    QLayout* flow = m_options->layout();
    while (QLayoutItem* item = flow->takeAt(0)) {
        // The tapped chip may still be running its handler: it goes later, unnamed and hidden.
        if (QWidget* chip = item->widget()) {
            chip->setObjectName(QString());
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    for (const QString& word : options) {
        auto* chip = new QPushButton(word, m_options);
        chip->setObjectName(optionKey(word));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("chip", true);
        chip->setProperty("backgroundRole", kit::colorRoleName(kit::ColorRole::surfaceContainer));
        chip->setMinimumHeight(40);
        connect(chip, &QPushButton::clicked, this, [this, word] { onOptionTapped(word); });
        flow->addWidget(chip);
    }
}

void SeedVerificationPage::onOptionTapped(const QString& word) {
    if (m_viewModel->wrongEntries.get() >= 3)
        return;
    if (m_viewModel->isChosenWordCorrect(word))
        return;
    if (m_viewModel->wrongEntries.get() >= 2) {
        const QPointer<SeedVerificationPage> self(this);
        kit::showBar(this, incorrectBackText(), [self] {
            if (self && isOnTopPage(self))
                popPageOf(self);
        });
        return;
    }
    kit::showBar(this, incorrectText());
}

QWidget* SeedVerificationPage::buildSuccessView() {
    auto* view = new QWidget;
    view->setObjectName(successViewKey());
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch();
    m_verifiedImage = new QLabel;
    m_verifiedImage->setObjectName(QStringLiteral("seed_verified_image"));
    m_verifiedImage->setAlignment(Qt::AlignCenter);
    m_verifiedImage->setMaximumHeight(220);
    column->addWidget(m_verifiedImage);
    auto* heading = centredText(S::current().seed_verified(), 20, "seed_verified_title");
    heading->setProperty("textStyle", kit::textSlotName(kit::TextSlot::titleLarge));
    column->addWidget(heading);
    auto* paragraph = centredText({}, 14, "seed_verified_subtext");
    paragraph->setTextFormat(Qt::RichText);
    paragraph->setText(
        QStringLiteral("You can use your saved Recovery Phrase later on to restore this wallet in "
                       "the event of corruption or losing your device.<br><br>You can view this "
                       "Recovery Phrase again from the <b>Settings → Wallet settings → Recovery "
                       "&amp; Keys</b>"));
    column->addWidget(paragraph);
    column->addStretch();
    // "Continue" where one more step (the Lightning user name) comes before the wallet.
    const bool oneMoreStep =
        m_isNewWalletFlow &&
        offersLightningSetUp(reactive::untracked([&] { return m_viewModel->walletType.get(); }));
    m_openWallet =
        new kit::PrimaryButton(oneMoreStep ? S::current().continue_text() : S::current().open_wallet(),
                               kit::ColorRole::primary, kit::ColorRole::onPrimary);
    m_openWallet->setObjectName(openWalletButtonKey());
    m_openWallet->setAction([this] { ExceptionHandler::runGuarded(onOpenWallet()); });
    column->addWidget(kit::ResponsiveLayoutUtil::centredRow(m_openWallet, 400));
    return view;
}

QCoro::Task<> SeedVerificationPage::onOpenWallet() {
    if (m_openingWallet)
        co_return;
    m_openingWallet = true;
    const QPointer<SeedVerificationPage> self(this);
    const std::shared_ptr<WalletSeedViewModel> viewModel = m_viewModel;
    co_await viewModel->markSeedVerified();
    if (!self)
        co_return;
    self->m_openingWallet = false;
    if (self->m_isNewWalletFlow)
        openWalletAfterSeedFlow(self, reactive::untracked([&] { return viewModel->walletType.get(); }));
    else
        popToFirstRoute(self);
}

} // namespace qv
