#pragma once
// The closed sets of choices that the settings keep. Items with a raw code are stored by that code;
// plain enumerations by their position, by a value they carry, or by name, as each says.

#include "core/enum_text.h"
#include "core/qova_exception.h"
#include "core/transaction_priority.h"
#include "core/wallet_enums.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace qv {

// Members of a table of items with an integer raw code and a fixed English title. `deserialize`
// gives the member with a raw code, or throws DeserializeException "Unexpected token: <code><suffix>".
template <class Derived> class SettingsItem : public EnumerableItem {
public:
    static const Derived& deserialize(int raw) {
        for (const Derived* item : Derived::all()) {
            if (item->raw() == raw)
                return *item;
        }
        throw DeserializeException(QStringLiteral("Unexpected token: %1").arg(raw) +
                                   QLatin1String(Derived::deserializeSuffix));
    }
    QString toString() const { return title(); }

protected:
    using EnumerableItem::EnumerableItem;
};

// How balances are shown. Its shown text is the localised text of labelKey().
class BalanceDisplayMode final : public SettingsItem<BalanceDisplayMode> {
public:
    static constexpr const char* deserializeSuffix = " for BalanceDisplayMode deserialize";
    static const BalanceDisplayMode& fullBalance();        // 0 "Full Balance"
    static const BalanceDisplayMode& availableBalance();   // 1 "Available Balance"
    static const BalanceDisplayMode& hiddenBalance();      // 2 "Hidden Balance"
    static const BalanceDisplayMode& displayableBalance(); // 3 "Displayable Balance"
    static QList<const BalanceDisplayMode*> all();
    const QString& labelKey() const { return m_labelKey; }

private:
    BalanceDisplayMode(int raw, QString title, QString labelKey)
        : SettingsItem(raw, std::move(title)), m_labelKey(std::move(labelKey)) {}
    QString m_labelKey;
};

// The unit of Bitcoin amounts; its titles are shown as they are.
class BitcoinAmountDisplayMode final : public SettingsItem<BitcoinAmountDisplayMode> {
public:
    static constexpr const char* deserializeSuffix = " for BitcoinAmountDisplayMode deserialize";
    static const BitcoinAmountDisplayMode& lightningSats(); // 0 "sats (LN)"
    static const BitcoinAmountDisplayMode& bitcoin();       // 1 "BTC"
    static const BitcoinAmountDisplayMode& sats();          // 2 "sats"
    static QList<const BitcoinAmountDisplayMode*> all();

private:
    using SettingsItem::SettingsItem;
};

// Whether an outside service may be reached: 0 Enabled, 1 Tor only, 2 Disabled. The shown text is the
// localised text of labelKey() ("enabled", "tor_only", "disabled").
template <class Derived> class ApiModeItem : public SettingsItem<Derived> {
public:
    static const Derived& enabled();
    static const Derived& torOnly();
    static const Derived& disabled();
    static QList<const Derived*> all() { return {&enabled(), &torOnly(), &disabled()}; }
    QString labelKey() const;

protected:
    using SettingsItem<Derived>::SettingsItem;
};

class ExchangeApiMode final : public ApiModeItem<ExchangeApiMode> {
public:
    static constexpr const char* deserializeSuffix = " for ExchangeApiMode deserialize";

private:
    friend class ApiModeItem<ExchangeApiMode>;
    using ApiModeItem::ApiModeItem;
};

class FiatApiMode final : public ApiModeItem<FiatApiMode> {
public:
    static constexpr const char* deserializeSuffix = " for FiatApiMode deserialize";

private:
    friend class ApiModeItem<FiatApiMode>;
    using ApiModeItem::ApiModeItem;
};

// The direction of an ordered list; not kept by the settings. Shown as the localised text of
// labelKey() ("ascending", "descending").
class ListOrderMode final : public SettingsItem<ListOrderMode> {
public:
    static constexpr const char* deserializeSuffix = " for ListOrderMode deserialize";
    static const ListOrderMode& ascending();  // 0 "Ascending"
    static const ListOrderMode& descending(); // 1 "Descending"
    static QList<const ListOrderMode*> all();
    QString labelKey() const {
        return raw() == 0 ? QStringLiteral("ascending") : QStringLiteral("descending");
    }

private:
    using SettingsItem::SettingsItem;
};

// The seed format of new Monero wallets. The seed-type pickers offer legacy, polyseed and bip39; the
// Wownero member is not offered.
class MoneroSeedType final : public SettingsItem<MoneroSeedType> {
public:
    static constexpr const char* deserializeSuffix = " for SeedType deserialize";
    static const MoneroSeedType& legacy();      // 0 "Legacy (25 words)", short "Legacy"
    static const MoneroSeedType& polyseed();    // 1 "Polyseed (16 words)", short "Polyseed"
    static const MoneroSeedType& wowneroSeed(); // 2 "Wownero", no short title
    static const MoneroSeedType& bip39();       // 3 "BIP39 (12 words)", short "BIP39"
    static QList<const MoneroSeedType*> all();
    static QList<const MoneroSeedType*> offered();
    const std::optional<QString>& shortTitle() const { return m_shortTitle; }

private:
    MoneroSeedType(int raw, QString title, std::optional<QString> shortTitle)
        : SettingsItem(raw, std::move(title)), m_shortTitle(std::move(shortTitle)) {}
    std::optional<QString> m_shortTitle;
};

class BitcoinSeedType final : public SettingsItem<BitcoinSeedType> {
public:
    static constexpr const char* deserializeSuffix = " for SeedType deserialize";
    static const BitcoinSeedType& electrum(); // 0 "Electrum"
    static const BitcoinSeedType& bip39();    // 1 "BIP39"
    static QList<const BitcoinSeedType*> all();
    DerivationType derivationType() const { return m_derivationType; }

private:
    BitcoinSeedType(int raw, QString title, DerivationType derivation)
        : SettingsItem(raw, std::move(title)), m_derivationType(derivation) {}
    DerivationType m_derivationType;
};

class NanoSeedType final : public SettingsItem<NanoSeedType> {
public:
    static constexpr const char* deserializeSuffix = " for SeedType deserialize";
    static const NanoSeedType& nano();  // 0 "Nano"
    static const NanoSeedType& bip39(); // 1 "BIP39"
    static QList<const NanoSeedType*> all();
    DerivationType derivationType() const { return m_derivationType; }

private:
    NanoSeedType(int raw, QString title, DerivationType derivation)
        : SettingsItem(raw, std::move(title)), m_derivationType(derivation) {}
    DerivationType m_derivationType;
};

template <class Derived> const Derived& ApiModeItem<Derived>::enabled() {
    static const Derived item(0, QStringLiteral("Enabled"));
    return item;
}
template <class Derived> const Derived& ApiModeItem<Derived>::torOnly() {
    static const Derived item(1, QStringLiteral("Tor only"));
    return item;
}
template <class Derived> const Derived& ApiModeItem<Derived>::disabled() {
    static const Derived item(2, QStringLiteral("Disabled"));
    return item;
}
template <class Derived> QString ApiModeItem<Derived>::labelKey() const {
    switch (this->raw()) {
    case 0:
        return QStringLiteral("enabled");
    case 1:
        return QStringLiteral("tor_only");
    default:
        return QStringLiteral("disabled");
    }
}

// ---- plain enumerations ----

// Whether new Monero receive addresses are made automatically; stored by value(). Only disabled
// turns it off.
enum class AutoGenerateSubaddressStatus { initialized, enabled, disabled };
template <> struct EnumInfo<AutoGenerateSubaddressStatus> {
    static constexpr std::string_view typeName = "AutoGenerateSubaddressStatus";
    static constexpr std::array<std::string_view, 3> names = {"initialized", "enabled", "disabled"};
};
int autoGenerateSubaddressStatusValue(AutoGenerateSubaddressStatus status); // 1, 2, 3
// The first member with that value; DeserializeException when none has it.
AutoGenerateSubaddressStatus deserializeAutoGenerateSubaddressStatus(qint64 value);

// Word count of new seeds; stored by value(). Wallet creation makes 24 words (256 bits of entropy)
// for 24 and 12 words for anything else.
enum class SeedPhraseLength { twelveWords, twentyFourWords };
template <> struct EnumInfo<SeedPhraseLength> {
    static constexpr std::string_view typeName = "SeedPhraseLength";
    static constexpr std::array<std::string_view, 2> names = {"twelveWords", "twentyFourWords"};
};
int seedPhraseLengthValue(SeedPhraseLength length); // 12, 24
SeedPhraseLength deserializeSeedPhraseLength(qint64 value);
// "12 Words" or "24 Words".
QString seedPhraseLengthText(SeedPhraseLength length);

// How the synchronisation status is shown; stored by name.
enum class SyncStatusDisplayMode { eta, blocksRemaining };
template <> struct EnumInfo<SyncStatusDisplayMode> {
    static constexpr std::string_view typeName = "SyncStatusDisplayMode";
    static constexpr std::array<std::string_view, 2> names = {"eta", "blocksRemaining"};
};

// The kinds of entries the history list shows.
enum class ActionListDisplayMode { trades, transactions };
template <> struct EnumInfo<ActionListDisplayMode> {
    static constexpr std::string_view typeName = "ActionListDisplayMode";
    static constexpr std::array<std::string_view, 2> names = {"trades", "transactions"};
};
// The stored code adds 1 for trades and 10 for transactions: trades for 1 and 11, transactions for
// every code of 10 or more. Never fails.
QList<ActionListDisplayMode> deserializeActionlistDisplayModes(qint64 code);

// The kind of a background sync mode; stored by position.
enum class SyncType { aggresive, hourly, daily };
template <> struct EnumInfo<SyncType> {
    static constexpr std::string_view typeName = "SyncType";
    static constexpr std::array<std::string_view, 3> names = {"aggresive", "hourly", "daily"};
};

// A background sync choice.
class SyncMode {
public:
    const QString& name() const { return m_name; }
    SyncType type() const { return m_type; }
    std::chrono::minutes frequency() const { return m_frequency; }
    // "Aggressive" (15 minutes), "Hourly" (1 hour), "Daily" (18 hours), in this order.
    static const QList<const SyncMode*>& all();
    // The first mode whose type has this position; none when no mode has it.
    static const SyncMode* forTypePosition(qint64 position);

private:
    SyncMode(QString name, SyncType type, std::chrono::minutes frequency)
        : m_name(std::move(name)), m_type(type), m_frequency(frequency) {}
    QString m_name;
    SyncType m_type;
    std::chrono::minutes m_frequency;
};

// Sort key of the wallet list and the address book; stored by position. Shown as the localised text
// of filterListOrderTypeLabelKey.
enum class FilterListOrderType { CreationDate, Alphabetical, GroupByType, Custom };
template <> struct EnumInfo<FilterListOrderType> {
    static constexpr std::string_view typeName = "FilterListOrderType";
    static constexpr std::array<std::string_view, 4> names = {"CreationDate", "Alphabetical", "GroupByType",
                                                              "Custom"};
};
QString filterListOrderTypeLabelKey(FilterListOrderType type);

// Order of the balance list; stored by position.
enum class SortBalanceBy { FiatBalance, GrossBalance, Alphabetical };
template <> struct EnumInfo<SortBalanceBy> {
    static constexpr std::string_view typeName = "SortBalanceBy";
    static constexpr std::array<std::string_view, 3> names = {"FiatBalance", "GrossBalance", "Alphabetical"};
};

// A theme's brightness; passed on by its member name ("light", "dark").
enum class ThemeType { light, dark };
template <> struct EnumInfo<ThemeType> {
    static constexpr std::string_view typeName = "ThemeType";
    static constexpr std::array<std::string_view, 2> names = {"light", "dark"};
};

// ---- security choices ----

// How long after the last unlock the PIN is asked again; stored as minutes().
enum class PinCodeRequiredDuration { always, tenMinutes, halfHour, fortyFiveMinutes, oneHour };
template <> struct EnumInfo<PinCodeRequiredDuration> {
    static constexpr std::string_view typeName = "PinCodeRequiredDuration";
    static constexpr std::array<std::string_view, 5> names = {"always", "tenMinutes", "halfHour",
                                                              "fortyFiveMinutes", "oneHour"};
};
int pinCodeRequiredDurationMinutes(PinCodeRequiredDuration duration); // 0, 10, 30, 45, 60
// "Always", or the minutes followed by " minutes".
QString pinCodeRequiredDurationLabel(PinCodeRequiredDuration duration);
// The first option with that many minutes; DeserializeException when none has it.
PinCodeRequiredDuration deserializePinCodeRequiredDuration(qint64 minutes);

// The presets of the two-factor switches.
class Qova2FAPresetsOptions final : public EnumerableItem {
public:
    static const Qova2FAPresetsOptions& narrow();     // 0 "Narrow"
    static const Qova2FAPresetsOptions& normal();     // 1 "Normal"
    static const Qova2FAPresetsOptions& aggressive(); // 2 "Aggressive"
    static const Qova2FAPresetsOptions& none();       // 3 "None": the user's own choice of switches
    static QList<const Qova2FAPresetsOptions*> all();
    // Throws DeserializeException "Incorrect Corvane 2FA Preset <raw>  for Qova2FAPresetOptions
    // deserialize" for any other code.
    static const Qova2FAPresetsOptions& deserialize(int raw);

private:
    using EnumerableItem::EnumerableItem;
};

} // namespace qv
