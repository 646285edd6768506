// The German table: its fixed texts byte for byte, the keys it leaves English, and its templates
// putting each argument where the English one does.
#include "l10n/texts.h"

#include "argument_trail.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <iterator>

namespace qv {
namespace {

using namespace Qt::Literals::StringLiterals;
using test::argumentTrail;

const S& german() {
    const S* table = S::forCode(u"de");
    EXPECT_NE(table, nullptr);
    return table ? *table : S::base();
}

struct Case {
    QString actual;
    QString expected;
};

TEST(GermanTable, FixedTextsAreExactToTheCharacter) {
    const S& de = german();
    const Case cases[] = {
        {de.about_qova_pay(), u"Mit Qova Pay können Sie ganz einfach Geschenkkarten mit virtuellen Vermögenswerten kaufen, die Sie sofort bei über 150.000 Händlern ausgeben können."_s},
        {de.accounts_education_order_restore_description(), u"Diese Information ist hilfreich, wenn Sie Ihre Konten in Corvane Wallet oder einer anderen Wallet wiederherstellen möchten."_s},
        {de.accounts_education_organize_description(), u"Sie können ein Konto für regelmäßige Ausgaben und ein weiteres für Ihre Ersparnisse erstellen… Alle sind über denselben Startbildschirm zugänglich."_s},
        {de.accounts_education_understand_continue(), u"Ich verstehe. Weiter"_s},
        {de.add(), u"Hinzufügen"_s},
        {de.amount(), u"Betrag: "_s},
        {de.archive_account_empty_disclaimer(), u"Diese Aktion löscht weder das Konto noch seine bisherigen Aktivitäten, sondern blendet es lediglich in Corvane Wallet aus."_s},
        {de.auth_store_ban_timeout(), u"Sperrzeitüberschreitung"_s},
        {de.auth_store_banned_for(), u"Gesperrt für "_s},
        {de.auth_store_banned_minutes(), u" Minuten"_s},
        {de.balance_confirmation_desc_1(), u"wird derzeit auf der Blockchain bestätigt."_s},
        {de.block_remaining(), u"1 Block verbleibend"_s},
        {de.change_selected_exchanges(), u"Ausgewählte Swap-Anbieter ändern"_s},
        {de.charts_unavailable_desc(), u"Bitte aktivieren Sie die Fiat-API in den Einstellungen."_s},
        {de.deuro_savings_subtitle(), u"Verdienen Sie bis zu 10 % Zinsen auf Ihre dEuro-Stablecoin-Bestände"_s},
        {de.digit_pin(), u"-stellige PIN"_s},
        {de.do_not_share_warning_text(), u"Teilen Sie diese mit niemandem, auch nicht mit dem Support.\n\nIhre Guthaben können und werden gestohlen!"_s},
        {de.error_text_node_port(), u"Der Node-Port darf nur Zahlen zwischen 0 und 65535 enthalten"_s},
        {de.error_text_wallet_name(), u"Der Wallet-Name darf nur Buchstaben, Zahlen sowie die Symbole _ und - enthalten\nund muss zwischen 1 und 33 Zeichen lang sein"_s},
        {de.exchange(), u"Swap"_s},
        {de.generating_csv(), u"CSV wird erstellt…"_s},
        {de.help(), u"Hilfe"_s},
        {de.loading_your_wallet(), u"Ihr Wallet wird geladen"_s},
        {de.marketcap(), u"Marktkapitalisierung"_s},
        {de.nanogpt_subtitle(), u"Alle neuesten Modelle (GPT-5.3, Claude 4.6).\nKein Abonnement – bezahlen Sie mit Krypto."_s},
        {de.no_archived_accounts_description(), u"Archivierte Konten werden hier angezeigt."_s},
        {de.offer_expires_in(), u"Angebot läuft ab in: "_s},
        {de.payment_id(), u"Zahlungs-ID: "_s},
        {de.pending(), u" (ausstehend)"_s},
        {de.please_fill_totp(), u"Bitte geben Sie den 8-stelligen Code ein, der auf Ihrem anderen Gerät angezeigt wird"_s},
        {de.qova_pay_session_expired(), u"Ihre Qova-Pay-Sitzung ist abgelaufen. Bitte melden Sie sich erneut an."_s},
        {de.recovery_phrase_intro_description(), u"Ihnen wird eine Reihe von Wörtern angezeigt. Dies ist Ihre einzigartige und private Wiederherstellungsphrase (oft auch „Seed-Phrase“ genannt)."_s},
        {de.require_for_exchanges_to_external_wallets(), u"Für Swaps an externe Wallets erforderlich"_s},
        {de.restore_title_from_hardware_wallet(), u"Hardware-Wallet    "_s},
        {de.return_address_desc_external(), u"Da Sie „Von extern senden“ ausgewählt haben, legen Sie bitte unten manuell eine Erstattungsadresse fest."_s},
        {de.robinhoodscan_history(), u"Robinhood-Geschichte"_s},
        {de.seed_display_path(), u"Einstellungen → Wallet-Einstellungen → Wiederherstellung und Schlüssel"_s},
        {de.seed_position_question_one(), u"Was ist"_s},
        {de.seed_position_question_two(), u"Wort Ihrer Wiederherstellungsphrase?"_s},
        {de.send_change_to_you(), u"Wechselgeld, an Sie:"_s},
        {de.setup_2fa_text(), u"Corvane 2FA funktioniert mit TOTP als zweitem Authentifizierungsfaktor.\n\nDas TOTP von Corvane 2FA erfordert SHA-512 und Unterstützung für 8-stellige Codes; dies sorgt für erhöhte Sicherheit. Weitere Informationen und unterstützte Apps finden Sie im Leitfaden."_s},
        {de.token_decimal(), u"Token-Dezimalstelle (z. B.: USDT)"_s},
        {de.trezor_locktime_notice(), u"Ihr Trezor fordert Sie auf, eine Locktime zu bestätigen. Diese Funktion schützt Ihre Privatsphäre und verzögert Ihre Zahlung nicht."_s},
        {de.tx_rejected_dust_change(), u"Transaktion aufgrund von Netzwerkregeln abgelehnt, zu geringer Wechselgeldbetrag (Dust). Versuchen Sie, ALLES zu senden oder den Betrag zu reduzieren."_s},
        {de.use(), u"Wechseln zu "_s},
        {de.username_length_error_1_64(), u"Benutzernamen müssen 1–64 alphanumerische Zeichen enthalten."_s},
        {de.value(), u"Wert"_s},
        {de.view_transaction_on(), u"Transaktion anzeigen auf "_s},
        {de.wallet_group_description_one(), u"In Corvane Wallet können Sie ein"_s},
        {de.wallet_group_empty_state_text_two(), u"unten, um eine neue zu erstellen."_s},
        {de.wallet_is_syncing(), u"Das Wallet wird synchronisiert"_s},
        {de.zcash_network_upgrade_desc_1(), u"Das Zcash-Netzwerk wurde auf Ironwood aktualisiert. Damit Ihr Guthaben wieder ausgegeben werden kann, muss es migriert werden. Die Migration erfolgt automatisch und unter Wahrung Ihrer Privatsphäre. Sie beginnt, sobald Sie Ihre Zcash-Wallet öffnen."_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// "⟨A⟩" and "⟨B⟩" stand for the arguments, so a misplaced or dropped one shows in the comparison.
TEST(GermanTable, FixedTemplatesJoinTheirPiecesAndArgumentsExactly) {
    const S& de = german();
    const Case cases[] = {
        {de.Blocks_remaining(u"\u27e8A\u27e9"_s), u"⟨A⟩ Blöcke verbleibend"_s},
        {de.accounts_education_progress(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Seite ⟨A⟩ von ⟨B⟩"_s},
        {de.accounts_home_promo_title(u"\u27e8A\u27e9"_s), u"Konten für ⟨A⟩ sind jetzt verfügbar!"_s},
        {de.ambiguous_token_symbol_exception(u"\u27e8A\u27e9"_s), u"Mehrere Token in dieser Wallet verwenden das Symbol ⟨A⟩. Deaktivieren Sie den doppelten Token, damit vor dem Senden der richtige Token erkannt werden kann."_s},
        {de.amount_is_below_minimum_limit(u"\u27e8A\u27e9"_s), u"Ihr Guthaben nach Gebühren läge unter dem für den Swap erforderlichen Mindestbetrag (⟨A⟩)."_s},
        {de.available_balance_short(u"\u27e8A\u27e9"_s), u"Verf.: ⟨A⟩"_s},
        {de.change_current_node(u"\u27e8A\u27e9"_s), u"Möchten Sie den aktuellen Node wirklich zu ⟨A⟩ ändern?"_s},
        {de.copied_key_to_clipboard(u"\u27e8A\u27e9"_s), u"⟨A⟩ in die Zwischenablage kopiert"_s},
        {de.delete_wallet_confirm_message(u"\u27e8A\u27e9"_s), u"Sind Sie sicher, dass Sie die Wallet ⟨A⟩ löschen möchten?"_s},
        {de.do_not_have_enough_gas_asset(u"\u27e8A\u27e9"_s), u"Sie verfügen nicht über genügend ⟨A⟩, um unter den aktuellen Bedingungen des Blockchain-Netzwerks eine Transaktion durchzuführen. Sie benötigen mehr ⟨A⟩, um Blockchain-Netzwerkgebühren zu bezahlen, auch wenn Sie einen anderen Vermögenswert senden."_s},
        {de.exchange_provider_unsupported(u"\u27e8A\u27e9"_s), u"⟨A⟩ wird nicht mehr unterstützt!"_s},
        {de.extracted_address_content(u"\u27e8A\u27e9"_s), u"Sie senden Guthaben an\n⟨A⟩"_s},
        {de.failed_authentication(u"\u27e8A\u27e9"_s), u"Authentifizierung fehlgeschlagen. ⟨A⟩"_s},
        {de.insufficient_lamports(u"\u27e8A\u27e9"_s), u"Sie haben nicht genug SOL, um die Transaktion und die Transaktionsgebühr zu decken. Sie benötigen mindestens ⟨A⟩ SOL. Bitte fügen Sie Ihrer Wallet mehr SOL hinzu oder reduzieren Sie den SOL-Betrag, den Sie senden."_s},
        {de.make_sure_you_migrated(u"\u27e8A\u27e9"_s), u"Sichern Sie in der Zwischenzeit unbedingt Ihre Wiederherstellungsphrase unter „Wiederherstellung und Schlüssel“ und ziehen Sie einen Wechsel zu einer anderen ⟨A⟩-Wallet in Betracht."_s},
        {de.max_amount(u"\u27e8A\u27e9"_s), u"Max.: ⟨A⟩"_s},
        {de.min_amount(u"\u27e8A\u27e9"_s), u"Min.: ⟨A⟩"_s},
        {de.minutes_to_pin_code(u"\u27e8A\u27e9"_s), u"⟨A⟩ Minuten"_s},
        {de.network_address_detected(u"\u27e8A\u27e9"_s), u"⟨A⟩-Adresse erkannt"_s},
        {de.no_buy_providers(u"\u27e8A\u27e9"_s), u"Für ⟨A⟩ wurden keine Anbieter gefunden."_s},
        {de.picker_section_tokens_standard(u"\u27e8A\u27e9"_s), u"Token (⟨A⟩)"_s},
        {de.provider_error(u"\u27e8A\u27e9"_s), u"⟨A⟩-Fehler"_s},
        {de.qr_parts_scanned(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"QR-Code-Teile gescannt: ⟨A⟩ von ⟨B⟩"_s},
        {de.recipient_account_creation_fee(u"\u27e8A\u27e9"_s), u"Für die Erstellung eines Token-Kontos für den Empfänger ist ein zusätzlicher Betrag von ⟨A⟩ erforderlich, da noch kein entsprechendes Konto vorhanden ist."_s},
        {de.recipient_number(u"\u27e8A\u27e9"_s), u"Empfänger ⟨A⟩"_s},
        {de.router_no_route(u"\u27e8A\u27e9"_s), u"Keine Route für ⟨A⟩ definiert"_s},
        {de.send_to_network(u"\u27e8A\u27e9"_s), u"Über ⟨A⟩ senden"_s},
        {de.send_to_network_description(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Möchten Sie zu Ihrer ⟨A⟩-Wallet wechseln oder Ihr ⟨B⟩-Guthaben für diese Zahlung tauschen?"_s},
        {de.silent_payments_scanned_tip(u"\u27e8A\u27e9"_s), u"Bis zur Chain-Spitze gescannt! (⟨A⟩)"_s},
        {de.support_will_soon_be_removed(u"\u27e8A\u27e9"_s), u"Die Unterstützung für ⟨A⟩ wird demnächst eingestellt"_s},
        {de.swap_from_network(u"\u27e8A\u27e9"_s), u"⟨A⟩-Guthaben tauschen"_s},
        {de.swap_from_network_description(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Um Guthaben an das ⟨A⟩-Netzwerk zu senden, müssen Sie Ihr ⟨B⟩-Guthaben tauschen. Möchten Sie fortfahren?"_s},
        {de.swap_unavailable_needs_network_wallet(u"\u27e8A\u27e9"_s), u"Dieser Adresstyp kann keine Beträge aus einem Swap empfangen. Sie benötigen eine ⟨A⟩-Wallet, um eine Zahlung an diese Adresse zu senden."_s},
        {de.swap_unavailable_switch_to_network(u"\u27e8A\u27e9"_s), u"Dieser Adresstyp kann keine Beträge aus einem Swap empfangen. Wechseln Sie zu Ihrer ⟨A⟩-Wallet, um fortzufahren."_s},
        {de.switchToWCCompatibleWallet(u"\u27e8A\u27e9"_s), u"Bitte wechseln Sie zu einer WalletConnect-kompatiblen Wallet und versuchen Sie es erneut (⟨A⟩)."_s},
        {de.switch_to_x_wallet(u"\u27e8A\u27e9"_s), u"Zur ⟨A⟩-Wallet wechseln"_s},
        {de.trade_for_not_created(u"\u27e8A\u27e9"_s), u"Trade für ⟨A⟩ wurde nicht erstellt."_s},
        {de.trade_id_not_found(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Trade ⟨A⟩ von ⟨B⟩ nicht gefunden."_s},
        {de.transaction_details_copied(u"\u27e8A\u27e9"_s), u"⟨A⟩ in die Zwischenablage kopiert"_s},
        {de.tx_wrong_balance_exception(u"\u27e8A\u27e9"_s), u"Sie haben nicht genügend ⟨A⟩, um diesen Betrag zu senden."_s},
        {de.tx_wrong_balance_with_amount_exception(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Sie haben nicht genug ⟨A⟩, um den Gesamtbetrag von ⟨B⟩ zu senden"_s},
        {de.unsupported_network_requested(u"\u27e8A\u27e9"_s), u"Diese Zahlungsanforderung bezieht sich auf ein Netzwerk, das wir nicht unterstützen (Chain-ID ⟨A⟩)."_s},
        {de.wallet_list_failed_to_load(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"⟨A⟩-Wallet konnte nicht geladen werden. ⟨B⟩"_s},
        {de.wallet_list_failed_to_remove(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Fehler beim Entfernen der Wallet ⟨A⟩. ⟨B⟩"_s},
        {de.wallet_list_loading_wallet(u"\u27e8A\u27e9"_s), u"⟨A⟩-Wallet wird geladen"_s},
        {de.wallet_list_removing_wallet(u"\u27e8A\u27e9"_s), u"⟨A⟩-Wallet wird entfernt"_s},
        {de.wc_connected_to(u"\u27e8A\u27e9"_s), u"Verbunden mit ⟨A⟩"_s},
        {de.wc_permission_other(u"\u27e8A\u27e9"_s), u"Andere: ⟨A⟩"_s},
        {de.wc_sign_all_count(u"\u27e8A\u27e9"_s), u"Signieren Sie alle ⟨A⟩ Nachrichten"_s},
        {de.wc_would_like_to_connect_to(u"\u27e8A\u27e9"_s), u"⟨A⟩ möchte eine Verbindung herstellen"_s},
        {de.wc_would_like_to_sign(u"\u27e8A\u27e9"_s), u"⟨A⟩ möchte eine Signatur anfordern"_s},
        {de.wallet_list_loading_wallet(QString()), u"-Wallet wird geladen"_s},
        {de.Blocks_remaining(u"1"_s), u"1 Blöcke verbleibend"_s},
        {de.transaction_details_copied(u"Adresse"_s), de.copied_key_to_clipboard(u"Adresse"_s)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// Keys whose English text the German screens show; they have no German line.
const char* const keptEnglish[] = {
        "coin_control_settings",
        "litecoin_mweb",
        "walletConnect",
        "lookUpButtonLabel",
        "radioButtonUnselectedLabel",
        "reorderItemDown",
        "reorderItemLeft",
        "reorderItemRight",
        "reorderItemToEnd",
        "reorderItemToStart",
        "reorderItemUp",
        "searchWebButtonLabel",
        "shareButtonLabel",
        "apps",
        "assets",
        "backup",
        "business",
        "coin_control",
        "export_csv",
        "id",
        "info",
        "legacy",
        "max",
        "memo",
        "memo_optional",
        "mining",
        "name",
        "nfts",
        "nodes",
        "ok",
        "passphrase_raw",
        "passphrase_view_keys",
        "picker_section_stablecoins",
        "required_passphrase",
        "settings_support",
        "shielding",
        "silent_payments",
        "standard",
        "status",
        "swap",
        "sync_offline",
        "token",
        "tokenID",
        "trade_details_id",
        "trade_details_state",
        "transaction_preimage",
        "wallet",
        "wallets",
        "website",
};

bool isKeptEnglish(const char* key) {
    return std::any_of(std::begin(keptEnglish), std::end(keptEnglish),
                       [key](const char* kept) { return qstrcmp(kept, key) == 0; });
}

TEST(GermanTable, TranslatesEveryOtherKeyWithATextOfItsOwn) {
    const S& de = german();
    const S& en = S::base();
    for (int i = 0; i < S::textKeyCount; ++i) {
        const char* key = S::textKeyName(i);
        if (isKeptEnglish(key)) {
            EXPECT_FALSE(de.translatesText(i)) << key;
            EXPECT_EQ(de.textAt(i), en.textAt(i)) << key;
        } else {
            EXPECT_TRUE(de.translatesText(i)) << key;
            EXPECT_NE(de.textAt(i), en.textAt(i)) << key;
        }
    }
}

TEST(GermanTable, EveryTemplatePutsItsArgumentsWhereTheEnglishDoes) {
    const S& de = german();
    const S& en = S::base();
    const QString a = u"\u27e8erstes\u27e9"_s, b = u"\u27e8zweites\u27e9"_s;
    for (int i = 0; i < S::messageKeyCount; ++i) {
        const char* key = S::messageKeyName(i);
        EXPECT_TRUE(de.translatesMessage(i)) << key;
        const bool two = S::messageArgumentCount(i) == 2;
        const QString german = two ? de.messageAt(i, {&a, &b}) : de.messageAt(i, {&a});
        const QString english = two ? en.messageAt(i, {&a, &b}) : en.messageAt(i, {&a});
        EXPECT_EQ(argumentTrail(german, a, two ? b : QString()), argumentTrail(english, a, two ? b : QString()))
            << key << ": " << german.toStdString();
        EXPECT_NE(german, english) << key;
        EXPECT_FALSE(german.contains(u"{1}"_s) || german.contains(u"{2}"_s)) << key;
    }
}

} // namespace
} // namespace qv
