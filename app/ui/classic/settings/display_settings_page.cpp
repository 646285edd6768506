#include "ui/classic/settings/display_settings_page.h"

#include "app_core/language_service.h"
#include "l10n/texts.h"
#include "settings/display_settings_view_model.h"
#include "settings/fiat_currency.h"
#include "ui/classic/settings/settings_page_parts.h"
#include "ui/new/pickers/fiat_currency_picker_sheet.h"

#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

namespace qv {

namespace {

QString syncModeText(SyncStatusDisplayMode mode) {
    return mode == SyncStatusDisplayMode::eta ? QStringLiteral("ETA") : QStringLiteral("Blocks Remaining");
}

const QList<SyncStatusDisplayMode>& syncModes() {
    static const QList<SyncStatusDisplayMode> modes{SyncStatusDisplayMode::eta,
                                                    SyncStatusDisplayMode::blocksRemaining};
    return modes;
}

// The amount units in the order the picker offers them.
QList<const BitcoinAmountDisplayMode*> amountModes() {
    return {&BitcoinAmountDisplayMode::sats(), &BitcoinAmountDisplayMode::lightningSats(),
            &BitcoinAmountDisplayMode::bitcoin()};
}

QString languageName(const QString& code) {
    for (const auto& [c, name] : LanguageService::list())
        if (c == code)
            return name;
    return {};
}

kit::PickerOptions plainOptions(int selected) {
    kit::PickerOptions options;
    options.selectedAtIndex = selected;
    options.isSeparated = false;
    return options;
}

} // namespace

QString flagCountryOfLanguage(const QString& code) {
    static const QHash<QString, QString> countries{
        {"en", "usa"}, {"de", "deu"}, {"es", "esp"}, {"fa", "irn"},    {"fr", "fra"}, {"gn", "grn"},
        {"hi", "ind"}, {"ja", "jpn"}, {"ko", "kor"}, {"nl", "nld"},    {"pl", "pol"}, {"pt", "prt"},
        {"pt_BR", "bra"}, {"ru", "rus"}, {"uk", "ukr"}, {"zh", "chn"}, {"hr", "hrv"}, {"it", "ita"},
        {"th", "tha"}, {"ar", "sau"}, {"tr", "tur"}, {"my", "mmr"},    {"bg", "bgr"}, {"cs", "czk"},
        {"ur", "pak"}, {"id", "idn"}, {"yo", "nga"}, {"ha", "hau"},    {"tl", "phl"}, {"hy", "arm"},
        {"vi", "vnm"},
    };
    return countries.value(code);
}

bool languageMatchesSearch(const QString& languageName, const QString& search) {
    return languageName.toLower().contains(search.toLower());
}

DisplaySettingsPage::DisplaySettingsPage(std::shared_ptr<DisplaySettingsViewModel> viewModel, QWidget* parent)
    : QWidget(parent), m_viewModel(std::move(viewModel)) {
    setObjectName(QStringLiteral("display_settings_page"));
    DisplaySettingsViewModel* vm = m_viewModel.get();
    const QPointer<DisplaySettingsPage> self(this);
    m_rows = new ObservedSections([vm, self] {
        QList<kit::ListItem> rows;
        rows << settingsToggle("apps", QStringLiteral("KVN"), vm->shouldShowMarketPlaceInDashboard.get(),
                               [vm](bool v) { vm->setShouldShowMarketPlaceInDashbaord(v); });
        rows << settingsToggle("display_settings_show_address_book_popup",
                               S::current().show_address_book_popup(), vm->showAddressBookPopup.get(),
                               [vm](bool v) { vm->setShowAddressBookPopup(v); });
        rows << settingsToggle("display_settings_disable_buy_button", S::current().disable_buy(),
                               vm->disableTradeOption.get(), [vm](bool v) { vm->setDisableTradeOption(v); });
        kit::ListItemSelector sync;
        sync.key = QStringLiteral("display_settings_sync_status_display");
        sync.label = S::current().sync_status_display_mode();
        sync.values = {syncModeText(vm->syncStatusDisplayMode.get())};
        sync.onTap = [self] {
            if (self)
                self->openSyncStatusPicker();
        };
        rows << sync;
        if (vm->showDisplayAmountsInSatoshiSetting.get()) {
            kit::ListItemRegularRow amount;
            amount.key = QStringLiteral("display_settings_bitcoin_amount_display");
            amount.label = S::current().bitcoin_amount_display();
            const BitcoinAmountDisplayMode* mode = vm->displayAmountsInSatoshi.get();
            amount.trailingText = mode ? mode->title() : QString();
            amount.onTap = [self] {
                if (self)
                    self->openBitcoinAmountPicker();
            };
            rows << amount;
        }
        if (!vm->disabledFiatApiMode.get()) {
            kit::ListItemSelector fiat;
            fiat.key = QStringLiteral("display_settings_fiat_currency");
            fiat.label = S::current().settings_currency();
            const FiatCurrency* currency = vm->fiatCurrency.get();
            fiat.values = {currency ? currency->title() : QString()};
            fiat.onTap = [self] {
                if (self)
                    self->openFiatPicker();
            };
            rows << fiat;
        }
        kit::ListItemSelector language;
        language.key = QStringLiteral("display_settings_language");
        language.label = S::current().settings_change_language();
        language.values = {languageName(vm->languageCode.get())};
        language.onTap = [self] {
            if (self)
                self->openLanguagePicker();
        };
        rows << language;
        return kit::NewListSections::Sections{{QString(), rows}};
    });
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_rows);
    column->addStretch();
    frameSettingsPage(this, body, [] { return S::current().display(); });
}

kit::PickerView* DisplaySettingsPage::openSyncStatusPicker() {
    DisplaySettingsViewModel* vm = m_viewModel.get();
    SettingsPickerRequest request;
    for (SyncStatusDisplayMode mode : syncModes())
        request.texts << syncModeText(mode);
    request.options = plainOptions(static_cast<int>(syncModes().indexOf(vm->syncStatusDisplayMode.get())));
    request.onSelected = [vm](int index) { vm->setSyncStatusDisplayMode(syncModes()[index]); };
    return showSettingsPicker(this, std::move(request));
}

kit::PickerView* DisplaySettingsPage::openBitcoinAmountPicker() {
    DisplaySettingsViewModel* vm = m_viewModel.get();
    const QList<const BitcoinAmountDisplayMode*> modes = amountModes();
    SettingsPickerRequest request;
    for (const BitcoinAmountDisplayMode* mode : modes)
        request.texts << mode->title();
    request.options = plainOptions(static_cast<int>(modes.indexOf(vm->displayAmountsInSatoshi.get())));
    request.onSelected = [vm, modes](int index) { vm->setDisplayAmountsInSatoshi(modes[index]); };
    return showSettingsPicker(this, std::move(request));
}

kit::PickerView* DisplaySettingsPage::openLanguagePicker() {
    DisplaySettingsViewModel* vm = m_viewModel.get();
    QStringList codes;
    QStringList names;
    for (const auto& [code, name] : LanguageService::list()) {
        codes << code;
        names << name;
    }
    SettingsPickerRequest request;
    request.texts = names;
    request.options = plainOptions(static_cast<int>(codes.indexOf(vm->languageCode.get())));
    request.options.isSeparated = true;
    request.options.hintText = S::current().search_language();
    request.matches = [names](int index, const QString& search) {
        return languageMatchesSearch(names[index], search);
    };
    request.imagePath = [codes](int index) {
        return QStringLiteral("assets/images/flags/%1.png").arg(flagCountryOfLanguage(codes[index]));
    };
    request.onSelected = [vm, codes](int index) { vm->onLanguageSelected(codes[index]); };
    return showSettingsPicker(this, std::move(request));
}

void DisplaySettingsPage::openFiatPicker() {
    DisplaySettingsViewModel* vm = m_viewModel.get();
    newui::FiatPickerArgs args;
    args.selectedFiat = vm->fiatCurrency.get();
    args.onSelected = [vm](const FiatCurrency& currency) { vm->setFiatCurrency(&currency); };
    newui::FiatCurrencyPickerSheet::show(this, std::move(args));
}

} // namespace qv
