#include "settings/settings_enums.h"

namespace qv {

const BalanceDisplayMode& BalanceDisplayMode::fullBalance() {
    static const BalanceDisplayMode item(0, QStringLiteral("Full Balance"),
                                         QStringLiteral("xmr_full_balance"));
    return item;
}
const BalanceDisplayMode& BalanceDisplayMode::availableBalance() {
    static const BalanceDisplayMode item(1, QStringLiteral("Available Balance"),
                                         QStringLiteral("xmr_available_balance"));
    return item;
}
const BalanceDisplayMode& BalanceDisplayMode::hiddenBalance() {
    static const BalanceDisplayMode item(2, QStringLiteral("Hidden Balance"), QStringLiteral("xmr_hidden"));
    return item;
}
const BalanceDisplayMode& BalanceDisplayMode::displayableBalance() {
    static const BalanceDisplayMode item(3, QStringLiteral("Displayable Balance"),
                                         QStringLiteral("displayable"));
    return item;
}
QList<const BalanceDisplayMode*> BalanceDisplayMode::all() {
    return {&fullBalance(), &availableBalance(), &hiddenBalance(), &displayableBalance()};
}

const BitcoinAmountDisplayMode& BitcoinAmountDisplayMode::lightningSats() {
    static const BitcoinAmountDisplayMode item(0, QStringLiteral("sats (LN)"));
    return item;
}
const BitcoinAmountDisplayMode& BitcoinAmountDisplayMode::bitcoin() {
    static const BitcoinAmountDisplayMode item(1, QStringLiteral("BTC"));
    return item;
}
const BitcoinAmountDisplayMode& BitcoinAmountDisplayMode::sats() {
    static const BitcoinAmountDisplayMode item(2, QStringLiteral("sats"));
    return item;
}
QList<const BitcoinAmountDisplayMode*> BitcoinAmountDisplayMode::all() {
    return {&lightningSats(), &bitcoin(), &sats()};
}

const ListOrderMode& ListOrderMode::ascending() {
    static const ListOrderMode item(0, QStringLiteral("Ascending"));
    return item;
}
const ListOrderMode& ListOrderMode::descending() {
    static const ListOrderMode item(1, QStringLiteral("Descending"));
    return item;
}
QList<const ListOrderMode*> ListOrderMode::all() {
    return {&ascending(), &descending()};
}

const MoneroSeedType& MoneroSeedType::legacy() {
    static const MoneroSeedType item(0, QStringLiteral("Legacy (25 words)"), QStringLiteral("Legacy"));
    return item;
}
const MoneroSeedType& MoneroSeedType::polyseed() {
    static const MoneroSeedType item(1, QStringLiteral("Polyseed (16 words)"), QStringLiteral("Polyseed"));
    return item;
}
const MoneroSeedType& MoneroSeedType::wowneroSeed() {
    static const MoneroSeedType item(2, QStringLiteral("Wownero"), std::nullopt);
    return item;
}
const MoneroSeedType& MoneroSeedType::bip39() {
    static const MoneroSeedType item(3, QStringLiteral("BIP39 (12 words)"), QStringLiteral("BIP39"));
    return item;
}
QList<const MoneroSeedType*> MoneroSeedType::all() {
    return {&legacy(), &polyseed(), &wowneroSeed(), &bip39()};
}
QList<const MoneroSeedType*> MoneroSeedType::offered() {
    return {&legacy(), &polyseed(), &bip39()};
}

const BitcoinSeedType& BitcoinSeedType::electrum() {
    static const BitcoinSeedType item(0, QStringLiteral("Electrum"), DerivationType::electrum);
    return item;
}
const BitcoinSeedType& BitcoinSeedType::bip39() {
    static const BitcoinSeedType item(1, QStringLiteral("BIP39"), DerivationType::bip39);
    return item;
}
QList<const BitcoinSeedType*> BitcoinSeedType::all() {
    return {&electrum(), &bip39()};
}

const NanoSeedType& NanoSeedType::nano() {
    static const NanoSeedType item(0, QStringLiteral("Nano"), DerivationType::nano);
    return item;
}
const NanoSeedType& NanoSeedType::bip39() {
    static const NanoSeedType item(1, QStringLiteral("BIP39"), DerivationType::bip39);
    return item;
}
QList<const NanoSeedType*> NanoSeedType::all() {
    return {&nano(), &bip39()};
}

namespace {

template <class E, class ValueOf> E byValue(qint64 value, ValueOf valueOf) {
    for (const E member : enumValues<E>()) {
        if (valueOf(member) == value)
            return member;
    }
    const std::string_view type = EnumInfo<E>::typeName;
    throw DeserializeException(QStringLiteral("No %1 member has the value %2")
                                   .arg(QLatin1String(type.data(), qsizetype(type.size())))
                                   .arg(value));
}

} // namespace

int autoGenerateSubaddressStatusValue(AutoGenerateSubaddressStatus status) {
    return enumPosition(status) + 1;
}

AutoGenerateSubaddressStatus deserializeAutoGenerateSubaddressStatus(qint64 value) {
    return byValue<AutoGenerateSubaddressStatus>(value, autoGenerateSubaddressStatusValue);
}

int seedPhraseLengthValue(SeedPhraseLength length) {
    return length == SeedPhraseLength::twentyFourWords ? 24 : 12;
}

SeedPhraseLength deserializeSeedPhraseLength(qint64 value) {
    return byValue<SeedPhraseLength>(value, seedPhraseLengthValue);
}

QString seedPhraseLengthText(SeedPhraseLength length) {
    return length == SeedPhraseLength::twentyFourWords ? QStringLiteral("24 Words")
                                                       : QStringLiteral("12 Words");
}

QList<ActionListDisplayMode> deserializeActionlistDisplayModes(qint64 code) {
    QList<ActionListDisplayMode> modes;
    if (code == 1 || code == 11)
        modes.push_back(ActionListDisplayMode::trades);
    if (code >= 10)
        modes.push_back(ActionListDisplayMode::transactions);
    return modes;
}

const QList<const SyncMode*>& SyncMode::all() {
    static const SyncMode aggressive(QStringLiteral("Aggressive"), SyncType::aggresive,
                                     std::chrono::minutes(15));
    static const SyncMode hourly(QStringLiteral("Hourly"), SyncType::hourly, std::chrono::hours(1));
    static const SyncMode daily(QStringLiteral("Daily"), SyncType::daily, std::chrono::hours(18));
    static const QList<const SyncMode*> modes{&aggressive, &hourly, &daily};
    return modes;
}

const SyncMode* SyncMode::forTypePosition(qint64 position) {
    for (const SyncMode* mode : all()) {
        if (enumPosition(mode->type()) == position)
            return mode;
    }
    return nullptr;
}

QString filterListOrderTypeLabelKey(FilterListOrderType type) {
    switch (type) {
    case FilterListOrderType::CreationDate:
        return QStringLiteral("creation_date");
    case FilterListOrderType::Alphabetical:
        return QStringLiteral("alphabetical");
    case FilterListOrderType::GroupByType:
        return QStringLiteral("group_by_type");
    case FilterListOrderType::Custom:
        return QStringLiteral("custom_drag");
    }
    return QString();
}

int pinCodeRequiredDurationMinutes(PinCodeRequiredDuration duration) {
    switch (duration) {
    case PinCodeRequiredDuration::always:
        return 0;
    case PinCodeRequiredDuration::tenMinutes:
        return 10;
    case PinCodeRequiredDuration::halfHour:
        return 30;
    case PinCodeRequiredDuration::fortyFiveMinutes:
        return 45;
    case PinCodeRequiredDuration::oneHour:
        return 60;
    }
    return 0;
}

QString pinCodeRequiredDurationLabel(PinCodeRequiredDuration duration) {
    if (duration == PinCodeRequiredDuration::always)
        return QStringLiteral("Always");
    return QString::number(pinCodeRequiredDurationMinutes(duration)) + QStringLiteral(" minutes");
}

PinCodeRequiredDuration deserializePinCodeRequiredDuration(qint64 minutes) {
    return byValue<PinCodeRequiredDuration>(minutes, pinCodeRequiredDurationMinutes);
}

const Qova2FAPresetsOptions& Qova2FAPresetsOptions::narrow() {
    static const Qova2FAPresetsOptions item(0, QStringLiteral("Narrow"));
    return item;
}
const Qova2FAPresetsOptions& Qova2FAPresetsOptions::normal() {
    static const Qova2FAPresetsOptions item(1, QStringLiteral("Normal"));
    return item;
}
const Qova2FAPresetsOptions& Qova2FAPresetsOptions::aggressive() {
    static const Qova2FAPresetsOptions item(2, QStringLiteral("Aggressive"));
    return item;
}
const Qova2FAPresetsOptions& Qova2FAPresetsOptions::none() {
    static const Qova2FAPresetsOptions item(3, QStringLiteral("None"));
    return item;
}
QList<const Qova2FAPresetsOptions*> Qova2FAPresetsOptions::all() {
    return {&narrow(), &normal(), &aggressive(), &none()};
}
const Qova2FAPresetsOptions& Qova2FAPresetsOptions::deserialize(int raw) {
    for (const Qova2FAPresetsOptions* item : all()) {
        if (item->raw() == raw)
            return *item;
    }
    throw DeserializeException(
        QStringLiteral("Incorrect Corvane 2FA Preset %1  for Qova2FAPresetOptions deserialize").arg(raw));
}

} // namespace qv
