// Shows every component of the newer interface's kit in the light, dark and black themes and writes one
// picture per group and theme into the folder given (new_kit_<group>_<theme>.png), for a person to look
// at. Without a folder it only builds and lays out each group, as a smoke check.
//
//   new_kit_gallery [SHOTS_DIR]

#include "settings/settings_store.h"
#include "settings/theme_store.h"
#include "ui/classic/kit/buttons.h"
#include "ui/classic/kit/pickers.h"
#include "ui/classic/kit/theme_provider.h"
#include "ui/new/kit/animated_dropdown.h"
#include "ui/new/kit/bordered_svg_icon.h"
#include "ui/new/kit/confirm_swiper.h"
#include "ui/new/kit/copy_wrapper.h"
#include "ui/new/kit/digit_input.h"
#include "ui/new/kit/floating_amount_input.h"
#include "ui/new/kit/line_tab_switcher.h"
#include "ui/new/kit/long_press_menu.h"
#include "ui/new/kit/modal_header.h"
#include "ui/new/kit/modal_navigator.h"
#include "ui/new/kit/modal_page_wrapper.h"
#include "ui/new/kit/modal_sheet.h"
#include "ui/new/kit/modal_top_bar.h"
#include "ui/new/kit/modern_button.h"
#include "ui/new/kit/money_settings_provider.h"
#include "ui/new/kit/new_future_primary_button.h"
#include "ui/new/kit/new_picker.h"
#include "ui/new/kit/new_primary_button.h"
#include "ui/new/kit/select_deselect_all_bar.h"
#include "ui/new/kit/stacked_buttons.h"

#include "settings_test_support.h"

#include <prefs/preferences.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <iostream>

namespace {

using namespace qv;
using namespace qv::newui;

// What the pages share: the themes, the money settings and a code entry's controller.
struct GalleryContext {
    GalleryContext() {
        themes.loadThemePreferences(*prefs);
        provider = std::make_unique<kit::ThemeProvider>(themes);
        store = harness.load();
    }
    void useTheme(const MaterialTheme& theme) {
        themes.setTheme(theme);
        QApplication::processEvents();
    }

    std::unique_ptr<qvprefs::Preferences> prefs = qvprefs::Preferences::inMemory();
    ThemeStore themes{[] { return ThemeBrightness::light; }};
    std::unique_ptr<kit::ThemeProvider> provider;
    test::SettingsHarness harness;
    std::unique_ptr<SettingsStore> store;
    DigitInputController digits;
};

// Shows the page as a window of its own, lets it settle (first-frame measurements, growing menus) and
// writes its picture when a folder is given.
void settle() {
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        QTimer timer;
        timer.setSingleShot(true);
        QEventLoop loop;
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(10);
        loop.exec();
    }
}

bool writePicture(QWidget& page, const QString& shots, const QString& group, const QString& theme) {
    page.setAutoFillBackground(true);
    page.setWindowTitle(group);
    page.show();
    settle();
    if (shots.isEmpty())
        return true;
    const QString file = QDir(shots).filePath(QStringLiteral("new_kit_%1_%2.png").arg(group, theme));
    if (!page.grab().save(file)) {
        std::cerr << "cannot write " << file.toStdString() << "\n";
        return false;
    }
    return true;
}

QWidget* column(QWidget* page, int spacing = 16) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(spacing);
    return page;
}

QLabel* caption(const QString& text) {
    return kitLabel(text, 12, 500, themeColor(kit::ColorRole::onSurfaceVariant), QStringLiteral("caption"));
}

QWidget* chromePage(GalleryContext&) {
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (const char* line : {"Automatic node switching", "Trusted node", "Use SSL"}) {
        auto* row = kitLabel(QString::fromUtf8(line), 14, 500, themeColor(kit::ColorRole::onSurface),
                             QStringLiteral("row"));
        row->setMinimumHeight(48);
        row->setStyleSheet(
            row->styleSheet() + QStringLiteral("padding-left: 16px; border-radius: 16px; background: ") +
            kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer)) + QStringLiteral(";"));
        layout->addWidget(row);
    }
    ModalTopBarOptions bar;
    bar.leadingIcon = KitIcon::backIos();
    bar.leadingSemanticLabel = QStringLiteral("Go back");
    bar.trailingIcon = KitIcon::close();
    bar.trailingSemanticLabel = QStringLiteral("Close");
    bar.bottomText = QStringLiteral("Bitcoin");
    auto* footer = kitLabel(QStringLiteral("Connected"), 12, 500, themeColor(kit::ColorRole::primary),
                            QStringLiteral("footer"));
    footer->setContentsMargins(18, 12, 18, 12);
    auto* header = new ModalHeader(QStringLiteral("assets/new-ui/cog.svg"), QStringLiteral("Nodes"),
                                   QStringLiteral("Choose the server your wallet talks to."), footer);
    auto* save = new kit::LoadingPrimaryButton(QStringLiteral("Save"), kit::ColorRole::primary,
                                               kit::ColorRole::onPrimary);
    auto* page =
        new ModalPageWrapper(body, new ModalTopBar(QStringLiteral("Node settings"), bar), header, save);
    page->resize(420, 640);
    return page;
}

QWidget* buttonsPage(GalleryContext&) {
    auto* page = column(new QWidget, 12);
    auto* l = static_cast<QVBoxLayout*>(page->layout());
    const QColor primary = themeColor(kit::ColorRole::primary);
    const QColor onPrimary = themeColor(kit::ColorRole::onPrimary);
    l->addWidget(caption(QStringLiteral("Primary: normal, busy, disabled")));
    l->addWidget(new NewPrimaryButton(QStringLiteral("Continue"), primary, onPrimary, [] {}));
    auto* busy = new NewPrimaryButton(QStringLiteral("Continue"), primary, onPrimary, [] {});
    busy->setLoading(true);
    l->addWidget(busy);
    auto* off = new NewPrimaryButton(QStringLiteral("Continue"), primary, onPrimary, [] {});
    off->setDisabledState(true);
    l->addWidget(off);
    l->addWidget(caption(QStringLiteral("Stacked")));
    l->addWidget(
        new StackedButtons({QStringLiteral("Create wallet"), [] {}, QStringLiteral("create"),
                            QStringLiteral("Restore wallet"), [] {}, QStringLiteral("restore"), false}));
    l->addWidget(new StackedButtons({QStringLiteral("Back up now"), [] {}, QStringLiteral("backup"),
                                     QStringLiteral("Later"), [] {}, QStringLiteral("later"), true}));
    l->addWidget(caption(QStringLiteral("Round buttons")));
    auto* round = new QWidget;
    auto* row = new QHBoxLayout(round);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    for (const auto& [icon, label] : {std::pair{KitIcon::arrowForward(), QStringLiteral("Send")},
                                      std::pair{KitIcon::check(), QStringLiteral("Done")},
                                      std::pair{KitIcon::close(), QStringLiteral("Close")}}) {
        ModernButtonOptions o;
        o.icon = icon;
        o.label = label;
        o.onPressed = [] {};
        row->addWidget(new ModernButton(48, o));
    }
    ModernButtonOptions cog;
    cog.iconPath = QStringLiteral("assets/new-ui/cog.svg");
    cog.iconSize = 24;
    cog.onPressed = [] {};
    cog.label = QStringLiteral("Settings");
    row->addWidget(new ModernButton(48, cog));
    row->addStretch(1);
    l->addWidget(round);
    l->addWidget(caption(QStringLiteral("Swipe to confirm, and its accessible form")));
    l->addWidget(new ConfirmSwiper(QStringLiteral("Swipe to send"), QStringLiteral("Send"), [] {}));
    auto previous = ConfirmSwiper::setAccessibilityProbe([] { return true; });
    l->addWidget(new ConfirmSwiper(QStringLiteral("Swipe to send"), QStringLiteral("Send"), [] {}));
    ConfirmSwiper::setAccessibilityProbe(previous);
    auto* doneRow = new QHBoxLayout;
    auto* field = new QLineEdit(QStringLiteral("A field with its Done button"));
    doneRow->addWidget(field, 1);
    doneRow->addWidget(new kit::KeyboardDoneButton);
    l->addLayout(doneRow);
    l->addStretch(1);
    page->resize(420, 760);
    return page;
}

QWidget* inputsPage(GalleryContext& context) {
    auto* inputs = column(new QWidget, 20);
    auto* l = static_cast<QVBoxLayout*>(inputs->layout());
    l->addWidget(caption(QStringLiteral("Code entry with three digits")));
    context.digits.setText(QStringLiteral("123"));
    l->addWidget(new DigitInput(context.digits), 0, Qt::AlignHCenter);
    l->addWidget(caption(QStringLiteral("Amount, empty and typed")));
    l->addWidget(new FloatingAmountInput(CryptoCurrency::deserialize(currency_raw::btc)));
    auto* typed = new FloatingAmountInput(CryptoCurrency::deserialize(currency_raw::eth));
    typed->field()->setText(QStringLiteral("0,25"));
    l->addWidget(typed);
    l->addStretch(1);
    // The amounts follow the money settings as every page's do.
    auto* page = new MoneySettingsProvider(inputs, *context.store);
    page->resize(420, 520);
    return page;
}

QWidget* menusPage(GalleryContext&) {
    auto* page = column(new QWidget, 16);
    auto* l = static_cast<QVBoxLayout*>(page->layout());
    l->addWidget(caption(QStringLiteral("Tabs")));
    l->addWidget(new LineTabSwitcher(
                     {QStringLiteral("Assets"), QStringLiteral("History"), QStringLiteral("NFTs")}, 1, {}),
                 0, Qt::AlignLeft);
    l->addWidget(caption(QStringLiteral("Dropdown, closed and open")));
    l->addWidget(
        new AnimatedDropdown(QStringLiteral("Advanced settings"), new QLabel(QStringLiteral("hidden"))));
    auto* body = kitLabel(QStringLiteral("Fee rate, coin control and replace-by-fee."), 14, 400,
                          themeColor(kit::ColorRole::onSurface), QStringLiteral("dropdown_body"));
    auto* inset = new QWidget;
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(16, 12, 16, 16);
    insetLayout->addWidget(body);
    auto* open = new AnimatedDropdown(QStringLiteral("Transaction options"), inset);
    open->toggle();
    l->addWidget(open);
    l->addWidget(new SelectDeselectAllBar(QStringLiteral("Coins"), [](bool) {}));
    CopyWrapper::Options copy;
    copy.clipboardData = QStringLiteral("bc1q...");
    copy.builder = [](bool copied) {
        return kitLabel(copied ? QStringLiteral("Copied")
                               : QStringLiteral("bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh  (tap to copy)"),
                        13, 500, themeColor(kit::ColorRole::primary), QStringLiteral("address"));
    };
    l->addWidget(new CopyWrapper(copy));
    auto* icons = new QHBoxLayout;
    icons->addWidget(new BorderedSvgIcon(QStringLiteral("assets/new-ui/cog.svg"), 36, 6));
    icons->addStretch(1);
    l->addLayout(icons);
    l->addWidget(caption(QStringLiteral("Long-press menu and its hint")));
    auto* menu = new LongPressMenu(
        {LongPressMenuItem{QStringLiteral("Copy address"), QStringLiteral("assets/new-ui/copy.svg"), {}, {}},
         LongPressMenuItem{QStringLiteral("Settings"), QStringLiteral("assets/new-ui/cog.svg"), {}, {}},
         LongPressMenuItem{QStringLiteral("Remove"),
                           QStringLiteral("assets/new-ui/info.svg"),
                           {},
                           themeColor(kit::ColorRole::error)}});
    l->addWidget(menu, 0, Qt::AlignLeft);
    l->addWidget(new LongPressFooter(QStringLiteral("Long press a wallet to see its actions")));
    l->addStretch(1);
    page->resize(420, 820);
    return page;
}

// A window with a few rows of its own, shown: what the long-press layer and the sheet stand over.
QWidget* shownWindow(QWidget* extra = nullptr) {
    auto* window = column(new QWidget, 12);
    auto* l = static_cast<QVBoxLayout*>(window->layout());
    for (const char* line :
         {"Bitcoin  0.0215 BTC", "Monero  3.2 XMR", "Ethereum  1.05 ETH", "Litecoin  12 LTC"}) {
        auto* row = kitLabel(QString::fromUtf8(line), 15, 500, themeColor(kit::ColorRole::onSurface),
                             QStringLiteral("row"));
        row->setMinimumHeight(64);
        row->setStyleSheet(row->styleSheet() +
                           QStringLiteral("padding-left: 16px; border-radius: 16px; background: ") +
                           kit::cssColor(themeColor(kit::ColorRole::primaryContainer)) + QStringLiteral(";"));
        l->addWidget(row);
    }
    if (extra)
        l->addWidget(extra);
    l->addStretch(1);
    window->setAutoFillBackground(true);
    window->resize(420, 720);
    window->show();
    settle();
    return window;
}

// The window's own picture with the top-level layer over it drawn in.
QWidget* composed(QWidget* window, QWidget* layer) {
    QPixmap picture = window->grab();
    {
        QPainter p(&picture);
        p.drawPixmap(0, 0, layer->grab());
    }
    auto* shot = new QLabel;
    shot->setPixmap(picture);
    shot->setFixedSize(window->size());
    QObject::connect(shot, &QObject::destroyed, window, &QObject::deleteLater);
    return shot;
}

QWidget* menuPopupPage(GalleryContext&) {
    auto* card = kitLabel(QStringLiteral("Savings wallet  0.5 BTC"), 15, 500,
                          themeColor(kit::ColorRole::onSurface), QStringLiteral("card"));
    card->setMinimumHeight(72);
    card->setStyleSheet(card->styleSheet() +
                        QStringLiteral("padding-left: 16px; border-radius: 16px; background: ") +
                        kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer)) + QStringLiteral(";"));
    auto* builder = new LongPressPopupBuilder(
        card,
        [] {
            return new LongPressMenu(
                {LongPressMenuItem{
                     QStringLiteral("Copy address"), QStringLiteral("assets/new-ui/copy.svg"), {}, {}},
                 LongPressMenuItem{
                     QStringLiteral("Settings"), QStringLiteral("assets/new-ui/cog.svg"), {}, {}}});
        },
        QStringLiteral("Long press a wallet to see its actions"));
    QWidget* window = shownWindow(builder);
    LongPressPopup* popup = builder->open();
    settle();
    QWidget* shot = composed(window, popup);
    popup->close();
    return shot;
}

QWidget* sheetPage(GalleryContext&) {
    QWidget* window = shownWindow();
    ModalSheet* sheet = showModalSheet(window, [](ModalSheet&) {
        return new ModalNavigator(
            [](QWidget* parent) {
                auto* body = new QWidget;
                auto* rows = new QVBoxLayout(body);
                rows->setContentsMargins(0, 0, 0, 0);
                rows->setSpacing(12);
                for (const char* line : {"Automatic node switching", "Trusted node"}) {
                    auto* row = kitLabel(QString::fromUtf8(line), 14, 500,
                                         themeColor(kit::ColorRole::onSurface), QStringLiteral("row"));
                    row->setMinimumHeight(48);
                    row->setStyleSheet(
                        row->styleSheet() +
                        QStringLiteral("padding-left: 16px; border-radius: 16px; background: ") +
                        kit::cssColor(roleOrSurface(kit::ColorRole::surfaceContainer)) + QStringLiteral(";"));
                    rows->addWidget(row);
                }
                ModalTopBarOptions bar;
                bar.leadingIcon = KitIcon::close();
                bar.leadingSemanticLabel = QStringLiteral("Close");
                auto* header =
                    new ModalHeader(QStringLiteral("assets/new-ui/cog.svg"), QStringLiteral("Nodes"),
                                    QStringLiteral("Choose the server your wallet talks to."));
                auto* save = new kit::LoadingPrimaryButton(QStringLiteral("Save"), kit::ColorRole::primary,
                                                           kit::ColorRole::onPrimary);
                auto* page = new ModalPageWrapper(body, new ModalTopBar(QStringLiteral("Node settings"), bar),
                                                  header, save, parent);
                return page;
            },
            [](const RouteSettings&) { return PageRoute{}; }, ModalHeightModes::natural);
    });
    settle();
    QWidget* shot = composed(window, sheet);
    sheet->reject();
    return shot;
}

QWidget* pickersPage(GalleryContext&) {
    auto* page = column(new QWidget, 16);
    auto* l = static_cast<QVBoxLayout*>(page->layout());
    CryptoCurrency::Fields token;
    token.title = QStringLiteral("USDT");
    token.name = QStringLiteral("usdt");
    token.tag = QStringLiteral("ETH");
    kit::Picker<CryptoCurrency::Ptr> list;
    list.items = {CryptoCurrency::deserialize(currency_raw::btcln),
                  CryptoCurrency::deserialize(currency_raw::btc), std::make_shared<CryptoCurrency>(token),
                  CryptoCurrency::deserialize(currency_raw::xmr)};
    list.options.selectedAtIndex = 0;
    list.options.title = QStringLiteral("Choose a currency");
    list.options.hintText = QStringLiteral("Search");
    l->addWidget(list.build());
    kit::Picker<QString> grid;
    grid.items = {QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Español"),
                  QStringLiteral("Français")};
    grid.options.isGridView = true;
    grid.options.selectedAtIndex = 1;
    l->addWidget(grid.build());
    QList<PickerItem<int>> options{
        {QStringLiteral("Fast"), QStringLiteral("12 sat/byte"), QStringLiteral("~ 10 min"), 0, false},
        {QStringLiteral("Normal"), QStringLiteral("6 sat/byte"), QStringLiteral("~ 1 hour"), 1, false},
        {QStringLiteral("Custom"), std::nullopt, std::nullopt, 2, true}};
    l->addWidget(makeNewPicker<int>(QStringLiteral("Transaction priority"), QStringLiteral("Custom fee"),
                                    QStringLiteral("Faster confirmation costs a higher fee."),
                                    QStringLiteral("sat/byte"), options, 1, {}, 7.9, 100.0, {}));
    l->addStretch(1);
    page->resize(420, 1200);
    return page;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The pictures show the end of every animation.
    setAnimationScale(0);
    const QString shots = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (!shots.isEmpty() && !QDir().mkpath(shots)) {
        std::cerr << "cannot make " << shots.toStdString() << "\n";
        return 1;
    }
    GalleryContext context;
    const std::vector<std::pair<QString, std::function<QWidget*(GalleryContext&)>>> groups{
        {QStringLiteral("chrome"), chromePage},   {QStringLiteral("buttons"), buttonsPage},
        {QStringLiteral("inputs"), inputsPage},   {QStringLiteral("menus"), menusPage},
        {QStringLiteral("pickers"), pickersPage}, {QStringLiteral("menu_popup"), menuPopupPage},
        {QStringLiteral("sheet"), sheetPage},
    };
    const std::vector<std::pair<QString, MaterialTheme>> themes{
        {QStringLiteral("light"), ThemeList::lightTheme()},
        {QStringLiteral("dark"), ThemeList::darkTheme()},
        {QStringLiteral("black"), MaterialTheme::black(BlackThemeAccentColor::qovaPrimary, false)},
    };
    int written = 0;
    for (const auto& [themeName, theme] : themes) {
        context.useTheme(theme);
        for (const auto& [group, build] : groups) {
            std::unique_ptr<QWidget> page(build(context));
            if (!writePicture(*page, shots, group, themeName))
                return 1;
            ++written;
        }
    }
    std::cout << "new_kit_gallery: " << written << " pictures" << (shots.isEmpty() ? "" : " in ")
              << shots.toStdString() << "\n";
    return 0;
}
