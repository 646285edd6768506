#include "settings/settings_store.h"

#include "core/app_version.h"
#include "core/node_list.h"
#include "core/qova_exception.h"
#include "core_services/print_v.h"
#include "secrets/secure_storage_key.h"
#include "settings/preferences_key.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSysInfo>

#include <climits>

#ifndef QV_MWEB_NODE_URI
#error "QV_MWEB_NODE_URI must name the default Litecoin peer of the MWEB daemon"
#endif

namespace qv {

namespace {

using Prefs = qvprefs::Preferences;
using SecureTexts = QHash<QString, std::optional<QString>>;
using reactive::Disposer;

// What a setting is read from.
struct Sources {
    const Prefs& prefs;
    const SecureTexts& secure;
    bool reloading;
};

QString reasonOf(const std::exception& error) {
    if (const auto* own = dynamic_cast<const QovaException*>(&error))
        return own->message();
    return QString::fromUtf8(error.what());
}

// The one log line of a setting whose stored value cannot be used. Never carries the value itself.
void logFallback(const QString& key, const QString& reason) {
    printV(QStringLiteral("The setting \"%1\" cannot be read (%2); it takes its default").arg(key, reason),
           {}, LogLevel::error);
}

// Sets the field to what decode() reads, or to the fallback when nothing is stored or what is stored
// cannot be decoded.
template <class T, class Decode>
void readInto(reactive::Observable<T>& field, const QString& key, const T& fallback, Decode&& decode) {
    std::optional<T> value;
    try {
        value = decode();
    } catch (const std::exception& error) {
        logFallback(key, reasonOf(error));
    }
    field.set(value ? *value : fallback);
}

int toCode(qint64 value) {
    if (value < INT_MIN || value > INT_MAX)
        throw DeserializeException(QStringLiteral("Unexpected token: %1").arg(value));
    return int(value);
}

// ---- preference encodings ----

struct BoolCodec {
    using T = bool;
    static std::optional<T> read(const Prefs& p, const QString& key) { return p.getBool(key); }
    static void write(Prefs& p, const QString& key, T value) { p.setBool(key, value); }
};

struct IntCodec {
    using T = qint64;
    static std::optional<T> read(const Prefs& p, const QString& key) { return p.getInt(key); }
    static void write(Prefs& p, const QString& key, T value) { p.setInt(key, value); }
};

struct TextCodec {
    using T = QString;
    static std::optional<T> read(const Prefs& p, const QString& key) { return p.getString(key); }
    static void write(Prefs& p, const QString& key, const T& value) { p.setString(key, value); }
};

// An item by its raw code.
template <class Item> struct RawCodec {
    using T = const Item*;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<qint64> code = p.getInt(key);
        if (!code)
            return std::nullopt;
        return &Item::deserialize(toCode(*code));
    }
    static void write(Prefs& p, const QString& key, T value) { p.setInt(key, value->raw()); }
};

// A plain enumeration by position.
template <class E> struct PositionCodec {
    using T = E;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<qint64> position = p.getInt(key);
        if (!position)
            return std::nullopt;
        const std::optional<E> value = enumFromPosition<E>(toCode(*position));
        if (!value) {
            const std::string_view type = EnumInfo<E>::typeName;
            throw DeserializeException(QStringLiteral("Position %1 is outside %2")
                                           .arg(*position)
                                           .arg(QLatin1String(type.data(), qsizetype(type.size()))));
        }
        return value;
    }
    static void write(Prefs& p, const QString& key, T value) { p.setInt(key, enumPosition(value)); }
};

struct SeedPhraseLengthCodec {
    using T = SeedPhraseLength;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<qint64> value = p.getInt(key);
        return value ? std::optional<T>(deserializeSeedPhraseLength(*value)) : std::nullopt;
    }
    static void write(Prefs& p, const QString& key, T value) { p.setInt(key, seedPhraseLengthValue(value)); }
};

struct SubaddressStatusCodec {
    using T = AutoGenerateSubaddressStatus;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<qint64> value = p.getInt(key);
        return value ? std::optional<T>(deserializeAutoGenerateSubaddressStatus(*value)) : std::nullopt;
    }
    static void write(Prefs& p, const QString& key, T value) {
        p.setInt(key, autoGenerateSubaddressStatusValue(value));
    }
};

// By name; any text but "blocksRemaining" reads as eta.
struct SyncStatusDisplayModeCodec {
    using T = SyncStatusDisplayMode;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<QString> name = p.getString(key);
        if (!name)
            return std::nullopt;
        return *name == QLatin1String("blocksRemaining") ? SyncStatusDisplayMode::blocksRemaining
                                                         : SyncStatusDisplayMode::eta;
    }
    static void write(Prefs& p, const QString& key, T value) { p.setString(key, enumName(value)); }
};

// By the position of the mode's sync type.
struct SyncModeCodec {
    using T = const SyncMode*;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<qint64> position = p.getInt(key);
        if (!position)
            return std::nullopt;
        if (const SyncMode* mode = SyncMode::forTypePosition(*position))
            return mode;
        throw DeserializeException(QStringLiteral("No sync mode has the type position %1").arg(*position));
    }
    static void write(Prefs& p, const QString& key, T value) { p.setInt(key, enumPosition(value->type())); }
};

struct FiatCodec {
    using T = const FiatCurrency*;
    static std::optional<T> read(const Prefs& p, const QString& key) {
        const std::optional<QString> code = p.getString(key);
        if (!code)
            return std::nullopt;
        if (const FiatCurrency* currency = FiatCurrency::tryDeserialize(*code))
            return currency;
        throw DeserializeException(QStringLiteral("Unknown fiat currency code"));
    }
    static void write(Prefs& p, const QString& key, T value) { p.setString(key, value->raw()); }
};

// ---- secure-store encodings: text in the secure store, the same key in the preferences before ----

std::optional<bool> decodeSecureBool(const std::optional<QString>& text, const Prefs& prefs,
                                     const QString& key) {
    if (text) {
        const QString lower = text->toLower();
        if (lower == QLatin1String("true"))
            return true;
        if (lower == QLatin1String("false"))
            return false;
    }
    return prefs.getBool(key);
}

std::optional<qint64> decodeSecureInt(const std::optional<QString>& text, const Prefs& prefs,
                                      const QString& key) {
    if (text) {
        bool ok = false;
        const qint64 value = text->toLongLong(&ok, 10);
        if (ok)
            return value;
    }
    return prefs.getInt(key);
}

std::optional<QString> decodeSecureText(const std::optional<QString>& text, const Prefs& prefs,
                                        const QString& key) {
    if (text)
        return text;
    return prefs.getString(key);
}

QCoro::Task<> writeSecureDetached(SecureStorage* storage, QString key, QString value,
                                  std::function<void(std::exception_ptr)> onError) {
    try {
        co_await storage->write(key, value);
    } catch (...) {
        onError(std::current_exception());
    }
}

// ---- per wallet type ----

// The priorities that are read, in the order they enter the map; zano has no default.
struct PriorityRow {
    WalletType type;
    bool hasDefault;
};
const PriorityRow kPriorityRows[] = {
    {WalletType::monero, true},   {WalletType::bitcoin, true},  {WalletType::haven, true},
    {WalletType::litecoin, true}, {WalletType::ethereum, true}, {WalletType::polygon, true},
    {WalletType::base, true},     {WalletType::bsc, true},      {WalletType::bitcoinCash, true},
    {WalletType::zano, false},    {WalletType::zcash, true},    {WalletType::dogecoin, true},
};

// The current nodes that are read, in the order they enter the map. Haven has none any more.
const WalletType kNodeTypes[] = {
    WalletType::monero,    WalletType::bitcoin,     WalletType::litecoin, WalletType::ethereum,
    WalletType::polygon,   WalletType::base,        WalletType::arbitrum, WalletType::bsc,
    WalletType::robinhood, WalletType::bitcoinCash, WalletType::nano,     WalletType::solana,
    WalletType::tron,      WalletType::wownero,     WalletType::zano,     WalletType::zcash,
    WalletType::decred,    WalletType::dogecoin,
};

// The address of the default entry of a type's built-in list (or of the proof-of-work list), which a
// current node falls back to when its stored id names no row; none (logged) when the list cannot be
// read.
std::optional<QUrl> builtinDefaultAddress(WalletType type, bool isPow) {
    try {
        return getDefaultNodeFromFiles(type, isPow).uri();
    } catch (const std::exception& error) {
        printV(QStringLiteral("No built-in default node for %1: %2").arg(enumToString(type), reasonOf(error)),
               {}, LogLevel::error);
        return std::nullopt;
    }
}

// The node of the stored id, else the first whose address is the built-in default of the type.
std::optional<Node> pickCurrentNode(const QList<Node>& candidates, std::optional<qint64> id, WalletType type,
                                    bool isPow) {
    if (id) {
        for (const Node& node : candidates) {
            if (node.id == *id)
                return node;
        }
    }
    const std::optional<QUrl> fallback = builtinDefaultAddress(type, isPow);
    if (!fallback)
        return std::nullopt;
    for (const Node& node : candidates) {
        if (node.uri() == *fallback)
            return node;
    }
    return std::nullopt;
}

const char* const kTrocadorPartners[] = {
    "Swapter",    "StealthEx",    "Simpleswap", "Swapuz",   "ChangeNow", "Changehero",
    "FixedFloat", "LetsExchange", "Exolix",     "Godex",    "Exch",      "CoinCraddle",
    "Alfacash",   "LocalMonero",  "XChange",    "NeroSwap", "Changee",   "BitcoinVN",
    "EasyBit",    "WizardSwap",   "Quantex",    "SwapSpace"};

// JSON of one text, with its quotes.
QString jsonText(const QString& text) {
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

// ---- bindings of the fields to their keys ----

struct SettingsStore::FieldBinding {
    QString key;
    bool secure = false;
    std::function<void(SettingsStore&, const Sources&)> read;
    // Empty for the fields that are only read.
    std::function<Disposer(SettingsStore&)> writeBack;
};

struct SettingsStore::Persistence {
    template <class T> using Member = Field<T> SettingsStore::*;

    template <class F> static void guarded(const SettingsStore& store, F&& write) {
        try {
            write();
        } catch (...) {
            store.report(std::current_exception());
        }
    }

    template <class T, class Effect> static Disposer watch(const char* name, Field<T>& field, Effect effect) {
        reactive::ReactionOptions options;
        options.name = std::string("SettingsStoreBase.") + name;
        return reactive::reaction([&field] { return field.get(); }, std::move(effect), std::move(options));
    }

    static void writeSecure(const SettingsStore& store, const QString& key, const QString& value) {
        [[maybe_unused]] auto detached =
            writeSecureDetached(store.m_env.secureStorage, key, value, store.m_env.onError);
    }

    template <class Codec>
    static FieldBinding pref(const char* name, Member<typename Codec::T> member, const QString& key,
                             typename Codec::T fallback) {
        using T = typename Codec::T;
        FieldBinding b;
        b.key = key;
        b.read = [member, key, fallback](SettingsStore& s, const Sources& src) {
            readInto(s.*member, key, fallback, [&] { return Codec::read(src.prefs, key); });
        };
        b.writeBack = [name, member, key](SettingsStore& s) {
            return watch(name, s.*member, [&s, key](const T& value) {
                guarded(s, [&] { Codec::write(*s.m_env.preferences, key, value); });
            });
        };
        return b;
    }

    static FieldBinding flag(const char* name, Member<bool> member, const QString& key, bool fallback) {
        return pref<BoolCodec>(name, member, key, fallback);
    }

    static FieldBinding readOnly(FieldBinding binding) {
        binding.writeBack = nullptr;
        return binding;
    }

    static FieldBinding secureFlag(const char* name, Member<bool> member, const QString& key) {
        FieldBinding b;
        b.key = key;
        b.secure = true;
        b.read = [member, key](SettingsStore& s, const Sources& src) {
            readInto(s.*member, key, false,
                     [&] { return decodeSecureBool(src.secure.value(key), src.prefs, key); });
        };
        b.writeBack = [name, member, key](SettingsStore& s) {
            return watch(name, s.*member, [&s, key](bool value) {
                writeSecure(s, key, value ? QStringLiteral("true") : QStringLiteral("false"));
            });
        };
        return b;
    }

    // A secure setting kept as the decimal text of an integer.
    template <class T>
    static FieldBinding secureCoded(const char* name, Member<T> member, const QString& key, T fallback,
                                    std::function<T(qint64)> decode, std::function<qint64(const T&)> encode) {
        FieldBinding b;
        b.key = key;
        b.secure = true;
        b.read = [member, key, fallback, decode](SettingsStore& s, const Sources& src) {
            readInto(s.*member, key, fallback, [&]() -> std::optional<T> {
                const std::optional<qint64> code = decodeSecureInt(src.secure.value(key), src.prefs, key);
                return code ? std::optional<T>(decode(*code)) : std::nullopt;
            });
        };
        b.writeBack = [name, member, key, encode](SettingsStore& s) {
            return watch(name, s.*member, [&s, key, encode](const T& value) {
                writeSecure(s, key, QString::number(encode(value)));
            });
        };
        return b;
    }

    static FieldBinding secureText(const char* name, Member<QString> member, const QString& key) {
        FieldBinding b;
        b.key = key;
        b.secure = true;
        b.read = [member, key](SettingsStore& s, const Sources& src) {
            readInto(s.*member, key, QString(),
                     [&] { return decodeSecureText(src.secure.value(key), src.prefs, key); });
        };
        b.writeBack = [name, member, key](SettingsStore& s) {
            return watch(name, s.*member, [&s, key](const QString& value) { writeSecure(s, key, value); });
        };
        return b;
    }

    static FieldBinding country() {
        const QString key = PreferencesKey::currentQovaPayCountry;
        FieldBinding b;
        b.key = key;
        b.read = [key](SettingsStore& s, const Sources& src) {
            readInto<const Country*>(s.selectedQovaPayCountry, key, nullptr,
                                     [&]() -> std::optional<const Country*> {
                                         const std::optional<QString> code = src.prefs.getString(key);
                                         if (!code)
                                             return std::nullopt;
                                         if (const Country* country = Country::deserialize(*code))
                                             return country;
                                         throw DeserializeException(QStringLiteral("Unknown country code"));
                                     });
        };
        b.writeBack = [key](SettingsStore& s) {
            return watch("selectedQovaPayCountry", s.selectedQovaPayCountry,
                         [&s, key](const Country* country) {
                             // Clearing the choice clears the key, so that it does not come back at the next
                             // start.
                             guarded(s, [&] {
                                 if (country)
                                     s.m_env.preferences->setString(key, country->raw());
                                 else
                                     s.m_env.preferences->remove(key);
                             });
                         });
        };
        return b;
    }

    static FieldBinding actionListDisplayMode() {
        const QString key = PreferencesKey::displayListMode;
        FieldBinding b;
        b.key = key;
        b.read = [key](SettingsStore& s, const Sources& src) {
            qint64 code = 11;
            try {
                code = src.prefs.getInt(key).value_or(11);
            } catch (const std::exception& error) {
                logFallback(key, reasonOf(error));
            }
            const QList<ActionListDisplayMode> modes = deserializeActionlistDisplayModes(code);
            const std::vector<ActionListDisplayMode> wanted(modes.begin(), modes.end());
            if (reactive::untracked([&] { return s.actionlistDisplayMode.values(); }) != wanted)
                s.actionlistDisplayMode.replace(wanted);
        };
        return b;
    }

    static FieldBinding pinCodeLength() {
        const QString key = PreferencesKey::currentPinLength;
        FieldBinding b = pref<IntCodec>("pinCodeLength", &SettingsStore::pinCodeLength, key, 4);
        b.read = [key](SettingsStore& s, const Sources& src) {
            readInto<qint64>(s.pinCodeLength, key, 4, [&]() -> std::optional<qint64> {
                const std::optional<qint64> length = src.prefs.getInt(key);
                // 0 is what older installs kept before a PIN was set.
                if (length && *length < 0)
                    throw DeserializeException(QStringLiteral("A PIN length cannot be negative"));
                return length && *length > 0 ? length : std::nullopt;
            });
        };
        return b;
    }

    static FieldBinding language() {
        const QString key = PreferencesKey::languageCode;
        FieldBinding b = pref<TextCodec>("languageCode", &SettingsStore::languageCode, key, QString());
        b.read = [key](SettingsStore& s, const Sources& src) {
            std::optional<QString> stored;
            try {
                stored = src.prefs.getString(key);
            } catch (const std::exception& error) {
                logFallback(key, reasonOf(error));
            }
            if (stored && s.m_env.isOfferedLanguage(*stored)) {
                s.languageCode.set(*stored);
            } else if (src.reloading) {
                // A restored language that this interface does not offer gives way to the current one.
                const QString current = reactive::untracked([&] { return s.languageCode.get(); });
                guarded(s, [&] { s.m_env.preferences->setString(key, current); });
            } else {
                s.languageCode.set(s.m_env.detectLanguage());
            }
        };
        return b;
    }

    static FieldBinding hiddenChains() {
        const QString key = PreferencesKey::evmHiddenChainIds;
        FieldBinding b;
        b.key = key;
        b.read = [key](SettingsStore& s, const Sources& src) {
            QStringList texts;
            try {
                texts = src.prefs.getStringList(key).value_or(QStringList());
            } catch (const std::exception& error) {
                logFallback(key, reasonOf(error));
            }
            std::vector<qint64> ids;
            for (const QString& text : texts) {
                bool ok = false;
                const qint64 id = text.toLongLong(&ok, 10);
                if (ok)
                    ids.push_back(id);
            }
            s.evmHiddenChainIds.replace(ids);
        };
        b.writeBack = [key](SettingsStore& s) {
            reactive::ReactionOptions options;
            options.name = "SettingsStoreBase.evmHiddenChainIds";
            return reactive::reaction([&s] { return s.evmHiddenChainIds.values(); },
                                      [&s, key](const std::vector<qint64>& ids) {
                                          QStringList texts;
                                          for (const qint64 id : ids)
                                              texts.push_back(QString::number(id));
                                          guarded(s, [&] { s.m_env.preferences->setStringList(key, texts); });
                                      },
                                      std::move(options));
        };
        return b;
    }

    static FieldBinding syncMode() {
        const QString key = PreferencesKey::syncMode;
        FieldBinding b = pref<SyncModeCodec>("currentSyncMode", &SettingsStore::currentSyncMode, key,
                                             SyncMode::forTypePosition(enumPosition(SyncType::daily)));
        b.writeBack = [key](SettingsStore& s) {
            return watch("currentSyncMode", s.currentSyncMode, [&s, key](const SyncMode* mode) {
                guarded(s, [&] {
                    SyncModeCodec::write(*s.m_env.preferences, key, mode);
                    if (s.m_env.startBackgroundSync)
                        s.m_env.startBackgroundSync(int(mode->frequency().count()));
                });
            });
        };
        return b;
    }

    static std::vector<FieldBinding> bindings() {
        using S = SettingsStore;
        const auto raw = [](qint64 v) { return toCode(v); };
        std::vector<FieldBinding> b;
        b.push_back(pref<FiatCodec>("fiatCurrency", &S::fiatCurrency, PreferencesKey::currentFiatCurrency,
                                    &FiatCurrency::usd()));
        b.push_back(country());
        b.push_back(
            flag("shouldShowYatPopup", &S::shouldShowYatPopup, PreferencesKey::shouldShowYatPopup, true));
        b.push_back(flag("shouldShowDEuroDisclaimer", &S::shouldShowDEuroDisclaimer,
                         PreferencesKey::shouldShowDeuroDisclaimer, true));
        b.push_back(flag("shouldShowRepWarning", &S::shouldShowRepWarning,
                         PreferencesKey::shouldShowRepWarning, true));
        b.push_back(flag("shouldShowMarketPlaceInDashboard", &S::shouldShowMarketPlaceInDashboard,
                         PreferencesKey::shouldShowMarketplaceInDashboard, true));
        b.push_back(flag("showAddressBookPopupEnabled", &S::showAddressBookPopupEnabled,
                         PreferencesKey::showAddressBookPopupEnabled, true));
        b.push_back(
            flag("showCiBuildOverlay", &S::showCiBuildOverlay, PreferencesKey::showCiBuildOverlay, true));
        b.push_back(pref<SyncStatusDisplayModeCodec>("syncStatusDisplayMode", &S::syncStatusDisplayMode,
                                                     PreferencesKey::syncStatusDisplayMode,
                                                     SyncStatusDisplayMode::blocksRemaining));
        b.push_back(actionListDisplayMode());
        b.push_back(pref<RawCodec<BalanceDisplayMode>>("balanceDisplayMode", &S::balanceDisplayMode,
                                                       PreferencesKey::currentBalanceDisplayMode,
                                                       &BalanceDisplayMode::availableBalance()));
        b.push_back(pref<IntCodec>("balanceHideCounter", &S::balanceHideCounter,
                                   PreferencesKey::balanceHideCounter, 0));
        b.push_back(pref<RawCodec<BitcoinAmountDisplayMode>>(
            "displayAmountsInSatoshi", &S::displayAmountsInSatoshi, PreferencesKey::displayAmountsInSatoshi,
            &BitcoinAmountDisplayMode::lightningSats()));
        b.push_back(pref<RawCodec<FiatApiMode>>("fiatApiMode", &S::fiatApiMode,
                                                PreferencesKey::currentFiatApiMode, &FiatApiMode::enabled()));
        b.push_back(flag("shouldSaveRecipientAddress", &S::shouldSaveRecipientAddress,
                         PreferencesKey::saveRecipientAddress, false));
        b.push_back(pref<SubaddressStatusCodec>(
            "autoGenerateSubaddressStatus", &S::autoGenerateSubaddressStatus,
            PreferencesKey::autoGenerateSubaddressStatus, AutoGenerateSubaddressStatus::initialized));
        b.push_back(pref<RawCodec<MoneroSeedType>>("moneroSeedType", &S::moneroSeedType,
                                                   PreferencesKey::moneroSeedType,
                                                   &MoneroSeedType::polyseed()));
        b.push_back(pref<RawCodec<BitcoinSeedType>>("bitcoinSeedType", &S::bitcoinSeedType,
                                                    PreferencesKey::bitcoinSeedType,
                                                    &BitcoinSeedType::bip39()));
        b.push_back(pref<RawCodec<NanoSeedType>>("nanoSeedType", &S::nanoSeedType,
                                                 PreferencesKey::nanoSeedType, &NanoSeedType::bip39()));
        b.push_back(readOnly(flag("isAppSecure", &S::isAppSecure, PreferencesKey::isAppSecure, false)));
        b.push_back(flag("disableTradeOption", &S::disableTradeOption, PreferencesKey::disableBuy, false));
        b.push_back(flag("disableAutomaticExchangeStatusUpdates", &S::disableAutomaticExchangeStatusUpdates,
                         PreferencesKey::disableAutomaticExchangeStatusUpdates, false));
        b.push_back(
            flag("useBlinkProtection", &S::useBlinkProtection, PreferencesKey::useBlinkProtection, true));
        b.push_back(pref<PositionCodec<FilterListOrderType>>("contactListOrder", &S::contactListOrder,
                                                             PreferencesKey::contactListOrder,
                                                             FilterListOrderType::CreationDate));
        b.push_back(flag("disableBulletin", &S::disableBulletin, PreferencesKey::disableBulletin, false));
        b.push_back(pref<PositionCodec<FilterListOrderType>>("walletListOrder", &S::walletListOrder,
                                                             PreferencesKey::walletListOrder,
                                                             FilterListOrderType::CreationDate));
        b.push_back(
            flag("walletListAscending", &S::walletListAscending, PreferencesKey::walletListAscending, true));
        b.push_back(flag("contactListAscending", &S::contactListAscending,
                         PreferencesKey::contactListAscending, true));
        b.push_back(secureFlag("allowBiometricalAuthentication", &S::allowBiometricalAuthentication,
                               SecureStorageKey::allowBiometricalAuthentication));
        b.push_back(secureFlag("enableDuressPin", &S::enableDuressPin, SecureStorageKey::enableDuressPin));
        b.push_back(secureFlag("shouldRequireTOTP2FAForAccessingWallet",
                               &S::shouldRequireTOTP2FAForAccessingWallet,
                               SecureStorageKey::shouldRequireTotp2faForAccessingWallets));
        b.push_back(secureFlag("shouldRequireTOTP2FAForSendsToContact",
                               &S::shouldRequireTOTP2FAForSendsToContact,
                               SecureStorageKey::shouldRequireTotp2faForSendsToContact));
        b.push_back(secureFlag("shouldRequireTOTP2FAForSendsToNonContact",
                               &S::shouldRequireTOTP2FAForSendsToNonContact,
                               SecureStorageKey::shouldRequireTotp2faForSendsToNonContact));
        b.push_back(secureFlag("shouldRequireTOTP2FAForSendsToInternalWallets",
                               &S::shouldRequireTOTP2FAForSendsToInternalWallets,
                               SecureStorageKey::shouldRequireTotp2faForSendsToInternalWallets));
        b.push_back(secureFlag("shouldRequireTOTP2FAForExchangesToInternalWallets",
                               &S::shouldRequireTOTP2FAForExchangesToInternalWallets,
                               SecureStorageKey::shouldRequireTotp2faForExchangesToInternalWallets));
        b.push_back(secureFlag("shouldRequireTOTP2FAForExchangesToExternalWallets",
                               &S::shouldRequireTOTP2FAForExchangesToExternalWallets,
                               SecureStorageKey::shouldRequireTotp2faForExchangesToExternalWallets));
        b.push_back(secureCoded<const Qova2FAPresetsOptions*>(
            "selectedQova2FAPreset", &S::selectedQova2FAPreset, SecureStorageKey::selectedQova2faPreset,
            &Qova2FAPresetsOptions::normal(),
            [raw](qint64 code) { return &Qova2FAPresetsOptions::deserialize(raw(code)); },
            [](const Qova2FAPresetsOptions* const& preset) { return qint64(preset->raw()); }));
        b.push_back(secureFlag("shouldRequireTOTP2FAForAddingContacts",
                               &S::shouldRequireTOTP2FAForAddingContacts,
                               SecureStorageKey::shouldRequireTotp2faForAddingContacts));
        b.push_back(secureFlag("shouldRequireTOTP2FAForCreatingNewWallets",
                               &S::shouldRequireTOTP2FAForCreatingNewWallets,
                               SecureStorageKey::shouldRequireTotp2faForCreatingNewWallets));
        b.push_back(secureFlag("shouldRequireTOTP2FAForAllSecurityAndBackupSettings",
                               &S::shouldRequireTOTP2FAForAllSecurityAndBackupSettings,
                               SecureStorageKey::shouldRequireTotp2faForAllSecurityAndBackupSettings));
        b.push_back(secureFlag("useTOTP2FA", &S::useTOTP2FA, SecureStorageKey::useTotp2fa));
        b.push_back(secureText("totpSecretKey", &S::totpSecretKey, SecureStorageKey::totpSecretKey));
        b.push_back(pref<IntCodec>("numberOfFailedTokenTrials", &S::numberOfFailedTokenTrials,
                                   PreferencesKey::failedTokenTrials, 0));
        b.push_back(pref<RawCodec<ExchangeApiMode>>("exchangeStatus", &S::exchangeStatus,
                                                    PreferencesKey::exchangeStatus,
                                                    &ExchangeApiMode::enabled()));
        b.push_back(pinCodeLength());
        b.push_back(secureCoded<PinCodeRequiredDuration>(
            "pinTimeOutDuration", &S::pinTimeOutDuration, SecureStorageKey::pinTimeoutDuration,
            PinCodeRequiredDuration::tenMinutes,
            [](qint64 minutes) { return deserializePinCodeRequiredDuration(minutes); },
            [](const PinCodeRequiredDuration& d) { return qint64(pinCodeRequiredDurationMinutes(d)); }));
        b.push_back(pref<SeedPhraseLengthCodec>("seedPhraseLength", &S::seedPhraseLength,
                                                PreferencesKey::currentSeedPhraseLength,
                                                SeedPhraseLength::twelveWords));
        b.push_back(language());
        b.push_back(pref<PositionCodec<SortBalanceBy>>(
            "sortBalanceBy", &S::sortBalanceBy, PreferencesKey::sortBalanceBy, SortBalanceBy::FiatBalance));
        b.push_back(
            flag("pinNativeTokenAtTop", &S::pinNativeTokenAtTop, PreferencesKey::pinNativeTokenAtTop, true));
        b.push_back(flag("useEtherscan", &S::useEtherscan, PreferencesKey::useEtherscan, true));
        b.push_back(flag("usePolygonScan", &S::usePolygonScan, PreferencesKey::usePolygonscan, true));
        b.push_back(flag("useBaseScan", &S::useBaseScan, PreferencesKey::useBaseScan, true));
        b.push_back(flag("useArbiScan", &S::useArbiScan, PreferencesKey::useArbitrumScan, true));
        b.push_back(flag("useBscScan", &S::useBscScan, PreferencesKey::useBscscan, true));
        b.push_back(flag("useRobinhoodScan", &S::useRobinhoodScan, PreferencesKey::useRobinhoodScan, true));
        b.push_back(flag("useTronGrid", &S::useTronGrid, PreferencesKey::useTrongrid, true));
        b.push_back(flag("useMempoolFeeAPI", &S::useMempoolFeeAPI, PreferencesKey::useMempoolFeeApi, true));
        b.push_back(hiddenChains());
        b.push_back(pref<TextCodec>("defaultNanoRep", &S::defaultNanoRep,
                                    PreferencesKey::defaultNanoRepresentative, QString()));
        b.push_back(pref<TextCodec>("defaultBananoRep", &S::defaultBananoRep,
                                    PreferencesKey::defaultBananoRepresentative, QString()));
        b.push_back(flag("lookupsTwitter", &S::lookupsTwitter, PreferencesKey::looksUpTwitter, true));
        b.push_back(flag("lookupsZanoAlias", &S::lookupsZanoAlias, PreferencesKey::looksUpZanoAlias, true));
        b.push_back(flag("lookupsMastodon", &S::lookupsMastodon, PreferencesKey::looksUpMastodon, true));
        b.push_back(flag("lookupsYatService", &S::lookupsYatService, PreferencesKey::looksUpYat, true));
        b.push_back(flag("lookupsUnstoppableDomains", &S::lookupsUnstoppableDomains,
                         PreferencesKey::looksUpUnstoppableDomain, true));
        b.push_back(flag("lookupsOpenAlias", &S::lookupsOpenAlias, PreferencesKey::looksUpOpenAlias, true));
        b.push_back(flag("lookupsENS", &S::lookupsENS, PreferencesKey::looksUpEns, true));
        b.push_back(
            flag("lookupsZcashNames", &S::lookupsZcashNames, PreferencesKey::looksUpZcashNames, true));
        b.push_back(
            flag("lookupsZcashAddress", &S::lookupsZcashAddress, PreferencesKey::looksUpZcashAddress, true));
        b.push_back(flag("lookupsWellKnown", &S::lookupsWellKnown, PreferencesKey::looksUpWellKnown, true));
        b.push_back(flag("lookupsFio", &S::lookupsFio, PreferencesKey::looksUpFio, true));
        b.push_back(flag("lookupsNostr", &S::lookupsNostr, PreferencesKey::looksUpNostr, true));
        b.push_back(flag("lookupsThorChain", &S::lookupsThorChain, PreferencesKey::looksUpThorChain, false));
        b.push_back(flag("lookupsBip353", &S::lookupsBip353, PreferencesKey::looksUpBip353, true));
        b.push_back(flag("lookupsLNUrl", &S::lookupsLNUrl, PreferencesKey::looksUpLnurl, true));
        b.push_back(flag("usePayjoin", &S::usePayjoin, PreferencesKey::usePayjoin, false));
        b.push_back(flag("showPayjoinCard", &S::showPayjoinCard, PreferencesKey::showPayjoinCard, true));
        b.push_back(syncMode());
        b.push_back(flag("currentSyncAll", &S::currentSyncAll, PreferencesKey::syncAll, true));
        b.push_back(flag("currentBuiltinTor", &S::currentBuiltinTor, PreferencesKey::builtinTor, false));
        b.push_back(pref<IntCodec>("customBitcoinFeeRate", &S::customBitcoinFeeRate,
                                   PreferencesKey::customElectrumFeeRate, 1));
        b.push_back(flag("silentPaymentsCardDisplay", &S::silentPaymentsCardDisplay,
                         PreferencesKey::silentPaymentsCardDisplay, true));
        b.push_back(flag("mwebAlwaysScan", &S::mwebAlwaysScan, PreferencesKey::mwebAlwaysScan, false));
        b.push_back(flag("mwebCardDisplay", &S::mwebCardDisplay, PreferencesKey::mwebCardDisplay, true));
        b.push_back(flag("showZcashMissingFundsCard", &S::showZcashMissingFundsCard,
                         PreferencesKey::showZcashMissingFundsCard, true));
        b.push_back(flag("mwebEnabled", &S::mwebEnabled, PreferencesKey::mwebEnabled, false));
        b.push_back(flag("hasEnabledMwebBefore", &S::hasEnabledMwebBefore,
                         PreferencesKey::hasEnabledMwebBefore, false));
        b.push_back(pref<TextCodec>("mwebNodeUri", &S::mwebNodeUri, PreferencesKey::mwebNodeUri,
                                    QStringLiteral(QV_MWEB_NODE_URI)));
        b.push_back(flag("enableAutomaticNodeSwitching", &S::enableAutomaticNodeSwitching,
                         PreferencesKey::enableAutomaticNodeSwitching, true));
        b.push_back(pref<TextCodec>("backgroundImage", &S::backgroundImage, PreferencesKey::backgroundImage,
                                    QString()));
        b.push_back(flag("forceDecentralizedExchanges", &S::forceDecentralizedExchanges,
                         PreferencesKey::forceDecentralizedExchanges, false));
        b.push_back(flag("decentralizedExchangesPromptDismissed", &S::decentralizedExchangesPromptDismissed,
                         PreferencesKey::decentralizedExchangesPromptDismissed, false));
        b.push_back(flag("mwebAdDismissed", &S::mwebAdDismissed, PreferencesKey::mwebAdDismissed, false));
        b.push_back(flag("accountsHomePromoDismissed", &S::accountsHomePromoDismissed,
                         PreferencesKey::accountsHomePromoDismissed, false));
        b.push_back(flag("zcashMigrationModalViewed", &S::zcashMigrationModalViewed,
                         PreferencesKey::zcashMigrationModalViewed, false));
        return b;
    }

    // ---- the maps ----

    static void readPriorities(SettingsStore& s, const Sources& src) {
        const FeePriorityDecoder* decoder = s.m_env.feePriorities;
        for (const PriorityRow& row : kPriorityRows) {
            const QString key = *feePriorityKey(row.type);
            std::optional<qint64> code;
            try {
                code = src.prefs.getInt(key);
            } catch (const std::exception& error) {
                logFallback(key, reasonOf(error));
            }
            const TransactionPriority* value = nullptr;
            if (decoder && code)
                value = decoder->decode(row.type, *code);
            if (!value && decoder && row.hasDefault)
                value = decoder->defaultPriority(row.type);
            if (value)
                s.priority.set(row.type, value);
            else
                s.priority.remove(row.type);
        }
    }

    // Database failures pass on: the settings are read after the node table is open.
    static void readNodes(SettingsStore& s, const Sources& src) {
        const auto readId = [&](const QString& key) -> std::optional<qint64> {
            try {
                return src.prefs.getInt(key);
            } catch (const std::exception& error) {
                logFallback(key, reasonOf(error));
                return std::nullopt;
            }
        };
        const QList<Node> walletNodes = Node::getAll();
        const QList<Node> powNodes = Node::getAllPow();
        for (const WalletType type : kNodeTypes) {
            if (std::optional<Node> node =
                    pickCurrentNode(walletNodes, readId(*nodeIdKey(type)), type, false))
                s.nodes.set(type, std::move(*node));
            else
                s.nodes.remove(type);
        }
        if (std::optional<Node> node = pickCurrentNode(powNodes, readId(PreferencesKey::currentNanoPowNodeId),
                                                       WalletType::nano, true))
            s.powNodes.set(WalletType::nano, std::move(*node));
        else
            s.powNodes.remove(WalletType::nano);
    }

    // The stored switches; none when there are none, and (with a log line) when they cannot be read.
    static std::optional<QJsonObject> storedPartnerStates(const Prefs& prefs) {
        const QString& key = PreferencesKey::trocadorProviderStates;
        try {
            const std::optional<QString> text = prefs.getString(key);
            if (!text)
                return std::nullopt;
            const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
            if (document.isObject())
                return document.object();
            logFallback(key, QStringLiteral("not a JSON object"));
        } catch (const std::exception& error) {
            logFallback(key, reasonOf(error));
        }
        return std::nullopt;
    }

    static void readPartnerStates(SettingsStore& s, const Sources& src) {
        std::vector<std::pair<QString, bool>> entries;
        if (const std::optional<QJsonObject> stored = storedPartnerStates(src.prefs)) {
            for (auto it = stored->begin(); it != stored->end(); ++it)
                entries.emplace_back(it.key(), it.value() == QJsonValue(true));
        }
        s.replacePartnerStates(entries);
    }
};

// ---- the store ----

SettingsStore::SettingsStore(SettingsEnvironment environment) : m_env(std::move(environment)) {
    if (!m_env.isOfferedLanguage)
        m_env.isOfferedLanguage = [](const QString& code) { return !code.isEmpty(); };
    if (!m_env.detectLanguage)
        m_env.detectLanguage = [] { return QStringLiteral("en"); };
    if (!m_env.onError) {
        m_env.onError = [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                printV(QStringLiteral("A setting could not be saved: ") + reasonOf(e), {}, LogLevel::error);
            } catch (...) {
                printV(QStringLiteral("A setting could not be saved"), {}, LogLevel::error);
            }
        };
    }
    m_appVersion = m_env.appVersion.value_or(qv::appVersion());
    m_deviceName = m_env.deviceName.value_or(QSysInfo::machineHostName());
    m_bindings = Persistence::bindings();
}

SettingsStore::~SettingsStore() = default;

QCoro::Task<std::unique_ptr<SettingsStore>> SettingsStore::load(SettingsEnvironment environment) {
    if (!environment.preferences || !environment.secureStorage)
        throw std::invalid_argument("the settings need a preferences store and a secure store");
    std::unique_ptr<SettingsStore> store(new SettingsStore(std::move(environment)));
    const SecureTexts secure = co_await store->readSecureTexts();
    store->apply(secure, false);
    store->installWriteBacks();
    co_return store;
}

QCoro::Task<> SettingsStore::reload() {
    const SecureTexts secure = co_await readSecureTexts();
    apply(secure, true);
}

QCoro::Task<QHash<QString, std::optional<QString>>> SettingsStore::readSecureTexts() {
    SecureTexts texts;
    for (const FieldBinding& binding : m_bindings) {
        if (binding.secure)
            texts.insert(binding.key, co_await m_env.secureStorage->read(binding.key));
    }
    co_return texts;
}

void SettingsStore::apply(const SecureTexts& secureTexts, bool reloading) {
    const Sources sources{*m_env.preferences, secureTexts, reloading};
    reactive::runInAction([&] {
        for (const FieldBinding& binding : m_bindings)
            binding.read(*this, sources);
        Persistence::readPriorities(*this, sources);
        Persistence::readNodes(*this, sources);
        Persistence::readPartnerStates(*this, sources);
    });
}

void SettingsStore::installWriteBacks() {
    for (const FieldBinding& binding : m_bindings) {
        if (binding.writeBack)
            m_writeBacks.push_back(binding.writeBack(*this));
    }
    using Change = reactive::MapChangeType;
    m_writeBacks.push_back(priority.observe([this](const auto& change) {
        if (change.type == Change::remove || !change.newValue || !*change.newValue)
            return;
        if (const std::optional<QString> key = feePriorityKey(change.key))
            Persistence::guarded(*this, [&] { m_env.preferences->setInt(*key, (*change.newValue)->raw()); });
    }));
    m_writeBacks.push_back(nodes.observe([this](const auto& change) {
        if (change.type == Change::remove || !change.newValue)
            return;
        Persistence::guarded(*this, [&] { saveCurrentNode(*change.newValue, change.key); });
    }));
    m_writeBacks.push_back(powNodes.observe([this](const auto& change) {
        if (change.type == Change::remove || !change.newValue)
            return;
        Persistence::guarded(*this, [&] { saveCurrentPowNode(*change.newValue, change.key); });
    }));
}

void SettingsStore::report(std::exception_ptr error) const {
    m_env.onError(std::move(error));
}

// ---- current nodes ----

Node SettingsStore::getCurrentNode(WalletType type, std::optional<int> chainId) const {
    if (chainId && isEvmWalletType(type)) {
        const QString key = nodeIdKeyForChainId(*chainId);
        bool stored = false;
        try {
            stored = m_env.preferences->getInt(key).has_value();
        } catch (const std::exception&) {
            stored = false; // a value of another type is no stored id
        }
        if (stored) {
            if (!m_env.evmChains)
                throw UnimplementedError(QStringLiteral("EVM chains are not part of this build"));
            if (const std::optional<WalletType> chainType = m_env.evmChains->walletTypeByChainId(*chainId)) {
                if (std::optional<Node> node = nodes.get(*chainType))
                    return std::move(*node);
            }
        }
        throw NodeLookupException(QStringLiteral("No node found for EVM wallet type with chainId: ") +
                                  QString::number(*chainId));
    }
    std::optional<Node> node = nodes.get(type);
    if (!node)
        throw NodeLookupException(QStringLiteral("No node found for wallet type: ") + enumToString(type));
    QString found;
    try {
        const WalletType own = node->type();
        if (own == type)
            return std::move(*node);
        found = enumToString(own);
    } catch (const std::exception&) {
        // A node without a type, or with a code of no type, is valid for no wallet type.
        found = node->hasTypeRaw() ? QString::number(node->typeRaw()) : QStringLiteral("null");
    }
    throw NodeLookupException(QStringLiteral("Node is not valid for ") + enumToString(type) +
                              QStringLiteral(" (found: ") + found + QLatin1Char(')'));
}

Node SettingsStore::getCurrentPowNode(WalletType type) const {
    std::optional<Node> node = powNodes.get(type);
    if (!node)
        throw NodeLookupException(QStringLiteral("No pow node found for wallet type: ") + enumToString(type));
    return std::move(*node);
}

void SettingsStore::saveCurrentNode(const Node& node, WalletType type) {
    if (isEvmWalletType(type)) {
        if (!m_env.evmChains)
            throw UnimplementedError(QStringLiteral("EVM chains are not part of this build"));
        // The key follows the node's own chain, so a Polygon node saved from an Ethereum screen still
        // lands under Polygon's key.
        const WalletType own = deserializeFromInt(node.typeRaw());
        m_env.preferences->setInt(nodeIdKeyForChainId(m_env.evmChains->chainIdByWalletType(own)), node.id);
        nodes.set(own, node);
    } else {
        const std::optional<QString> key = nodeIdKey(type);
        if (!key)
            throw UnimplementedError(QStringLiteral("No current node can be kept for ") + enumToString(type));
        m_env.preferences->setInt(*key, node.id);
    }
    nodes.set(type, node);
}

void SettingsStore::saveCurrentPowNode(const Node& node, WalletType type) {
    if (type == WalletType::nano)
        m_env.preferences->setInt(PreferencesKey::currentNanoPowNodeId, node.id);
    powNodes.set(type, node);
}

// ---- fee priorities ----

const TransactionPriority* SettingsStore::getPriority(WalletType type, std::optional<int> chainId) const {
    if (chainId && isEvmWalletType(type) && (*chainId == 56 || *chainId == 42161 || *chainId == 4663))
        return nullptr;
    return priority.get(type).value_or(nullptr);
}

const TransactionPriority* SettingsStore::setPriority(WalletType type, const TransactionPriority* value) {
    if (value)
        priority.set(type, value);
    else
        priority.remove(type);
    return value;
}

// ---- swap partners ----

void SettingsStore::replacePartnerStates(const std::vector<std::pair<QString, bool>>& entries) {
    if (reactive::untracked([&] { return trocadorProviderStates.entries(); }) == entries)
        return;
    reactive::runInAction([&] {
        trocadorProviderStates.clear();
        for (const auto& [name, enabled] : entries)
            trocadorProviderStates.set(name, enabled);
    });
}

void SettingsStore::updateAllTrocadorProviderStates(const QStringList& names) {
    const Prefs& prefs = *m_env.preferences;
    std::vector<std::pair<QString, bool>> entries;
    const bool stored = [&] {
        try {
            return prefs.getString(PreferencesKey::trocadorProviderStates).has_value();
        } catch (const std::exception&) {
            return true; // a value of another type is reported and ignored below
        }
    }();
    if (!stored) {
        for (const char* partner : kTrocadorPartners) {
            const QString name = QString::fromLatin1(partner);
            bool enabled = true;
            try {
                enabled = prefs.getBool(name).value_or(true);
            } catch (const std::exception& error) {
                logFallback(name, reasonOf(error));
            }
            entries.emplace_back(name, enabled);
        }
    } else {
        const QJsonObject states = Persistence::storedPartnerStates(prefs).value_or(QJsonObject());
        for (const QString& name : names)
            entries.emplace_back(name, !states.contains(name) || states.value(name) == QJsonValue(true));
    }
    replacePartnerStates(entries);
    saveMapToString();
}

void SettingsStore::setTrocadorProviderState(const QString& name, bool enabled) {
    trocadorProviderStates.set(name, enabled);
    saveMapToString();
}

void SettingsStore::saveMapToString() {
    QStringList members;
    reactive::untracked([&] {
        trocadorProviderStates.forEach([&](const QString& name, bool enabled) {
            members.push_back(jsonText(name) + QLatin1Char(':') +
                              (enabled ? QStringLiteral("true") : QStringLiteral("false")));
        });
    });
    m_env.preferences->setString(PreferencesKey::trocadorProviderStates,
                                 QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}'));
}

// ---- education ----

void SettingsStore::dismissEducation() {
    m_env.preferences->setBool(PreferencesKey::educationDismissedAccounts, true);
}

bool SettingsStore::isEducationDismissed() const {
    try {
        return m_env.preferences->getBool(PreferencesKey::educationDismissedAccounts).value_or(false);
    } catch (const std::exception& error) {
        logFallback(PreferencesKey::educationDismissedAccounts, reasonOf(error));
        return false;
    }
}

// ---- keys ----

std::optional<QString> SettingsStore::nodeIdKey(WalletType type) {
    switch (type) {
    case WalletType::monero:
        return PreferencesKey::currentNodeId;
    case WalletType::bitcoin:
        return PreferencesKey::currentNodeIdBtc;
    case WalletType::litecoin:
        return PreferencesKey::currentNodeIdLtc;
    case WalletType::haven:
        return PreferencesKey::currentNodeIdXhv;
    case WalletType::ethereum:
        return PreferencesKey::currentNodeIdEth;
    case WalletType::nano:
        return PreferencesKey::currentNodeIdNano;
    case WalletType::bitcoinCash:
        return PreferencesKey::currentNodeIdBch;
    case WalletType::polygon:
        return PreferencesKey::currentNodeIdMatic;
    case WalletType::solana:
        return PreferencesKey::currentNodeIdSol;
    case WalletType::tron:
        return PreferencesKey::currentNodeIdTrx;
    case WalletType::wownero:
        return PreferencesKey::currentNodeIdWow;
    case WalletType::zano:
        return PreferencesKey::currentNodeIdZano;
    case WalletType::decred:
        return PreferencesKey::currentNodeIdDecred;
    case WalletType::dogecoin:
        return PreferencesKey::currentNodeIdDoge;
    case WalletType::base:
        return PreferencesKey::currentNodeIdBase;
    case WalletType::arbitrum:
        return PreferencesKey::currentNodeIdArbitrum;
    case WalletType::zcash:
        return PreferencesKey::currentNodeIdZec;
    case WalletType::bsc:
        return PreferencesKey::currentNodeIdBsc;
    case WalletType::robinhood:
        return PreferencesKey::currentNodeIdRobinhood;
    case WalletType::none:
    case WalletType::banano:
        return std::nullopt;
    }
    return std::nullopt;
}

QString SettingsStore::nodeIdKeyForChainId(int chainId) {
    switch (chainId) {
    case 56:
        return PreferencesKey::currentNodeIdBsc;
    case 137:
        return PreferencesKey::currentNodeIdMatic;
    case 4663:
        return PreferencesKey::currentNodeIdRobinhood;
    case 8453:
        return PreferencesKey::currentNodeIdBase;
    case 42161:
        return PreferencesKey::currentNodeIdArbitrum;
    default:
        return PreferencesKey::currentNodeIdEth;
    }
}

std::optional<QString> SettingsStore::feePriorityKey(WalletType type) {
    switch (type) {
    case WalletType::monero:
    case WalletType::wownero:
        return PreferencesKey::currentFeePriorityMonero;
    case WalletType::bitcoin:
        return PreferencesKey::currentFeePriorityBitcoin;
    case WalletType::litecoin:
        return PreferencesKey::currentFeePriorityLitecoin;
    case WalletType::haven:
        return PreferencesKey::currentFeePriorityHaven;
    case WalletType::ethereum:
        return PreferencesKey::currentFeePriorityEthereum;
    case WalletType::bitcoinCash:
        return PreferencesKey::currentFeePriorityBitcoinCash;
    case WalletType::polygon:
        return PreferencesKey::currentFeePriorityPolygon;
    case WalletType::base:
        return PreferencesKey::currentFeePriorityBase;
    case WalletType::bsc:
        return PreferencesKey::currentFeePriorityBsc;
    case WalletType::zano:
        return PreferencesKey::currentFeePriorityZano;
    case WalletType::decred:
        return PreferencesKey::currentFeePriorityDecred;
    case WalletType::zcash:
        return PreferencesKey::currentFeePriorityZcash;
    case WalletType::dogecoin:
        return PreferencesKey::currentFeePriorityDogecoin;
    default:
        return std::nullopt;
    }
}

// ---- debug text ----

namespace {

QString text(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
QString text(qint64 v) {
    return QString::number(v);
}
QString text(const QString& v) {
    return v;
}
template <class E>
requires std::is_enum_v<E> QString text(E v) {
    return enumToString(v);
}
QString text(const EnumerableItem* v) {
    return v ? v->title() : QStringLiteral("null");
}
QString text(const FiatCurrency* v) {
    return v ? v->raw() : QStringLiteral("null");
}
QString text(const Country* v) {
    return v ? v->title() : QStringLiteral("null");
}
QString text(const SyncMode* v) {
    return v ? v->name() : QStringLiteral("null");
}

} // namespace

QString SettingsStore::toString() const {
    QStringList lines;
    const auto add = [&](const char* name, const QString& value) {
        lines.push_back(QLatin1String(name) + QStringLiteral(": ") + value);
    };
#define QV_FIELD(name) add(#name, text(name.get()))
    QV_FIELD(fiatCurrency);
    QV_FIELD(selectedQovaPayCountry);
    QV_FIELD(shouldShowYatPopup);
    QV_FIELD(shouldShowDEuroDisclaimer);
    QV_FIELD(shouldShowRepWarning);
    QV_FIELD(shouldShowMarketPlaceInDashboard);
    QV_FIELD(showAddressBookPopupEnabled);
    QV_FIELD(showCiBuildOverlay);
    QV_FIELD(syncStatusDisplayMode);
    {
        QStringList modes;
        for (const ActionListDisplayMode mode : actionlistDisplayMode.values())
            modes.push_back(enumToString(mode));
        add("actionlistDisplayMode", QLatin1Char('[') + modes.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    QV_FIELD(balanceDisplayMode);
    QV_FIELD(balanceHideCounter);
    QV_FIELD(displayAmountsInSatoshi);
    QV_FIELD(fiatApiMode);
    QV_FIELD(shouldSaveRecipientAddress);
    QV_FIELD(autoGenerateSubaddressStatus);
    QV_FIELD(moneroSeedType);
    QV_FIELD(bitcoinSeedType);
    QV_FIELD(nanoSeedType);
    QV_FIELD(isAppSecure);
    QV_FIELD(disableTradeOption);
    QV_FIELD(disableAutomaticExchangeStatusUpdates);
    QV_FIELD(useBlinkProtection);
    QV_FIELD(contactListOrder);
    QV_FIELD(disableBulletin);
    QV_FIELD(walletListOrder);
    QV_FIELD(walletListAscending);
    QV_FIELD(contactListAscending);
    QV_FIELD(allowBiometricalAuthentication);
    QV_FIELD(enableDuressPin);
    QV_FIELD(shouldRequireTOTP2FAForAccessingWallet);
    QV_FIELD(shouldRequireTOTP2FAForSendsToContact);
    QV_FIELD(shouldRequireTOTP2FAForSendsToNonContact);
    QV_FIELD(shouldRequireTOTP2FAForSendsToInternalWallets);
    QV_FIELD(shouldRequireTOTP2FAForExchangesToInternalWallets);
    QV_FIELD(shouldRequireTOTP2FAForExchangesToExternalWallets);
    QV_FIELD(selectedQova2FAPreset);
    QV_FIELD(shouldRequireTOTP2FAForAddingContacts);
    QV_FIELD(shouldRequireTOTP2FAForCreatingNewWallets);
    QV_FIELD(shouldRequireTOTP2FAForAllSecurityAndBackupSettings);
    QV_FIELD(useTOTP2FA);
    add("totpSecretKey", QString()); // never shown
    QV_FIELD(numberOfFailedTokenTrials);
    QV_FIELD(exchangeStatus);
    QV_FIELD(pinCodeLength);
    QV_FIELD(pinTimeOutDuration);
    QV_FIELD(seedPhraseLength);
    QV_FIELD(languageCode);
    {
        QStringList entries;
        priority.forEach([&](WalletType type, const TransactionPriority* p) {
            entries.push_back(enumToString(type) + QStringLiteral(": ") + text(p));
        });
        add("priority", QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}'));
    }
    {
        QStringList entries;
        trocadorProviderStates.forEach([&](const QString& name, bool enabled) {
            entries.push_back(name + QStringLiteral(": ") + text(enabled));
        });
        add("trocadorProviderStates",
            QLatin1Char('{') + entries.join(QStringLiteral(", ")) + QLatin1Char('}'));
    }
    QV_FIELD(sortBalanceBy);
    QV_FIELD(pinNativeTokenAtTop);
    QV_FIELD(useEtherscan);
    QV_FIELD(usePolygonScan);
    QV_FIELD(useBaseScan);
    QV_FIELD(useArbiScan);
    QV_FIELD(useBscScan);
    QV_FIELD(useRobinhoodScan);
    QV_FIELD(useTronGrid);
    QV_FIELD(useMempoolFeeAPI);
    {
        QStringList ids;
        for (const qint64 id : evmHiddenChainIds.values())
            ids.push_back(QString::number(id));
        add("evmHiddenChainIds", QLatin1Char('{') + ids.join(QStringLiteral(", ")) + QLatin1Char('}'));
    }
    QV_FIELD(defaultNanoRep);
    QV_FIELD(defaultBananoRep);
    QV_FIELD(lookupsTwitter);
    QV_FIELD(lookupsZanoAlias);
    QV_FIELD(lookupsMastodon);
    QV_FIELD(lookupsYatService);
    QV_FIELD(lookupsUnstoppableDomains);
    QV_FIELD(lookupsOpenAlias);
    QV_FIELD(lookupsENS);
    QV_FIELD(lookupsZcashNames);
    QV_FIELD(lookupsZcashAddress);
    QV_FIELD(lookupsWellKnown);
    QV_FIELD(lookupsFio);
    QV_FIELD(lookupsNostr);
    QV_FIELD(lookupsThorChain);
    QV_FIELD(lookupsBip353);
    QV_FIELD(lookupsLNUrl);
    QV_FIELD(usePayjoin);
    QV_FIELD(showPayjoinCard);
    QV_FIELD(currentSyncMode);
    QV_FIELD(currentSyncAll);
    QV_FIELD(currentBuiltinTor);
    QV_FIELD(customBitcoinFeeRate);
    QV_FIELD(silentPaymentsCardDisplay);
    QV_FIELD(mwebAlwaysScan);
    QV_FIELD(mwebCardDisplay);
    QV_FIELD(showZcashMissingFundsCard);
    QV_FIELD(mwebEnabled);
    QV_FIELD(hasEnabledMwebBefore);
    QV_FIELD(mwebNodeUri);
    QV_FIELD(enableAutomaticNodeSwitching);
    QV_FIELD(backgroundImage);
    QV_FIELD(forceDecentralizedExchanges);
    QV_FIELD(decentralizedExchangesPromptDismissed);
    QV_FIELD(mwebAdDismissed);
    QV_FIELD(accountsHomePromoDismissed);
    QV_FIELD(zcashMigrationModalViewed);
#undef QV_FIELD
    return lines.join(QStringLiteral(",\n")) + QStringLiteral("\n    ");
}

// ---- secure settings read one at a time ----

QCoro::Task<std::optional<bool>> SecureKey::getBool(QString key, SecureStorage& secure,
                                                    const qvprefs::Preferences& prefs) {
    const std::optional<QString> text = co_await secure.read(key);
    co_return decodeSecureBool(text, prefs, key);
}

QCoro::Task<std::optional<qint64>> SecureKey::getInt(QString key, SecureStorage& secure,
                                                     const qvprefs::Preferences& prefs) {
    const std::optional<QString> text = co_await secure.read(key);
    co_return decodeSecureInt(text, prefs, key);
}

QCoro::Task<std::optional<QString>> SecureKey::getString(SecureStorage& secure,
                                                         const qvprefs::Preferences& prefs) {
    const QString key = SecureStorageKey::totpSecretKey;
    const std::optional<QString> text = co_await secure.read(key);
    co_return decodeSecureText(text, prefs, key);
}

} // namespace qv
