// The French table: its fixed texts and no-break spaces byte for byte, the keys and templates it leaves
// English, and its templates putting each argument where the English one does.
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

const S& french() {
    const S* table = S::forCode(u"fr");
    EXPECT_NE(table, nullptr);
    return table ? *table : S::base();
}

struct Case {
    QString actual;
    QString expected;
};

TEST(FrenchTable, FixedTextsAreExactToTheCharacter) {
    const S& fr = french();
    const Case cases[] = {
        {fr.about_qova_pay(), u"Qova Pay vous permet d’acheter facilement des cartes-cadeaux avec des actifs virtuels, utilisables instantanément chez plus de 150 000 commerçants."_s},
        {fr.add(), u"Ajouter"_s},
        {fr.amount(), u"Montant : "_s},
        {fr.auth_store_ban_timeout(), u"delai_de_bannissement"_s},
        {fr.auth_store_banned_for(), u"Banni pendant "_s},
        {fr.block_remaining(), u"1 bloc restant"_s},
        {fr.confirm_fee_deduction_content(), u"Acceptez-vous de déduire les frais du montant de sortie\u202f?"_s},
        {fr.deuro_savings_subtitle(), u"Gagnez jusqu'à 10 % d'intérêts sur vos avoirs en stablecoin dEuro"_s},
        {fr.dismiss_verification_confirm(), u"Oui, ne me demande plus"_s},
        {fr.error_text_node_port(), u"Le port du nœud ne peut contenir que des chiffres entre 0 et 65535"_s},
        {fr.error_text_wallet_name(), u"Le nom du portefeuille ne peut contenir que des lettres, des chiffres et les symboles _ - \net doit comporter entre 1 et 33 caractères"_s},
        {fr.exchange(), u"Échange"_s},
        {fr.help(), u"aide"_s},
        {fr.id(), u"ID : "_s},
        {fr.lightning_mode(), u"Mode éclair"_s},
        {fr.loading_rates(), u"Chargement des tarifs..."_s},
        {fr.migrating_to_ironwood(), u"migrer vers Ironwood"_s},
        {fr.nanogpt_subtitle(), u"Tous les modèles les plus récents (GPT-5.3, Claude 4.6).\nPas d'abonnement, payez en crypto."_s},
        {fr.offer_expires_in(), u"L'offre expire dans : "_s},
        {fr.payment_id(), u"ID de paiement : "_s},
        {fr.pending(), u" (en attente)"_s},
        {fr.picker_section_stablecoins(), u"Pièces stables"_s},
        {fr.please_fill_totp(), u"Veuillez saisir le code à 8 chiffres affiché sur votre autre appareil"_s},
        {fr.question_to_disable_2fa(), u"Êtes-vous sûr de vouloir désactiver Corvane 2FA\u00a0? Un code 2FA ne sera plus nécessaire pour accéder au portefeuille et à certaines fonctionnalités."_s},
        {fr.recovery_phrase_intro_description(), u"Une série de mots vous sera présentée. Il s’agit de votre phrase de récupération unique et privée (souvent appelée « phrase de départ »)."_s},
        {fr.restore_title_from_hardware_wallet(), u"Portefeuille matériel    "_s},
        {fr.robinhoodscan_history(), u"Histoire de Robinhood"_s},
        {fr.seed_display_path(), u"Paramètres → Paramètres du portefeuille → Récupération et clés"_s},
        {fr.seed_position_question_one(), u"Quel est le"_s},
        {fr.select_network_title(), u"Sélectionnez le réseau"_s},
        {fr.select_recipient_network_for_tx(), u"Sélectionnez le réseau du Destinataire de cette transaction"_s},
        {fr.select_token(), u"Sélectionner un jeton"_s},
        {fr.send_change_to_you(), u"Monnaie rendue, pour vous :"_s},
        {fr.setup_2fa_text(), u"Corvane 2FA fonctionne en utilisant TOTP comme deuxième facteur d'authentification.\n\nLe TOTP de Corvane 2FA nécessite la prise en charge de SHA-512 et des codes à 8 chiffres ; cela offre une sécurité accrue. Plus d'informations et les applications prises en charge sont disponibles dans le guide."_s},
        {fr.show_recovery_phrase(), u"Montre-moi ma phrase de récupération"_s},
        {fr.show_seed(), u"Afficher la seed"_s},
        {fr.skip_verification_title(), u"Es-tu sûr?"_s},
        {fr.status(), u"Statut : "_s},
        {fr.support_description_live_chat(), u"GRATUIT ET RAPIDE ! Des représentants du support formés sont disponibles pour vous aider"_s},
        {fr.token_decimal(), u"Décimales du token (ex. : USDT)"_s},
        {fr.tx_rejected_dust_change(), u"Transaction rejetée par les règles du réseau : montant de monnaie rendue trop faible (dust). Essayez d'envoyer TOUT ou de réduire le montant."_s},
        {fr.type(), u"Taper"_s},
        {fr.use(), u"Passer à "_s},
        {fr.username_length_error_1_64(), u"Les noms d'utilisateur doivent contenir entre 1 et 64 caractères alphanumériques."_s},
        {fr.value(), u"Valeur"_s},
        {fr.view_transaction_on(), u"Voir la transaction sur "_s},
        {fr.wallet_group_description_one(), u"Dans Corvane Wallet, vous pouvez créer un"_s},
        {fr.wallet_group_empty_state_text_two(), u"ci-dessous pour en créer un nouveau."_s},
        {fr.wc_scam_warning_title(), u"AVERTISSEMENT!"_s},
        {fr.welcome_to_qovapay(), u"Bienvenue sur Qova Pay !"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// "⟨A⟩" and "⟨B⟩" stand for the arguments, so a misplaced or dropped one shows in the comparison.
TEST(FrenchTable, FixedTemplatesJoinTheirPiecesAndArgumentsExactly) {
    const S& fr = french();
    const S& en = S::base();
    const Case cases[] = {
        {fr.Blocks_remaining(u"\u27e8A\u27e9"_s), u"⟨A⟩ blocs restants"_s},
        {fr.ambiguous_token_symbol_exception(u"\u27e8A\u27e9"_s), u"Plus d'un jeton dans ce portefeuille utilise le symbole ⟨A⟩. Désactivez le jeton en double afin que le bon puisse être identifié avant l'envoi."_s},
        {fr.amount_is_below_minimum_limit(u"\u27e8A\u27e9"_s), u"Votre solde après les frais serait inférieur au montant minimum requis pour l'échange (⟨A⟩)"_s},
        {fr.available_balance_short(u"\u27e8A\u27e9"_s), u"Valeur moyenne\u00a0:\u00a0⟨A⟩"_s},
        {fr.change_current_node(u"\u27e8A\u27e9"_s), u"Êtes-vous sûr de vouloir changer le nœud actuel pour ⟨A⟩ ?"_s},
        {fr.copied_key_to_clipboard(u"\u27e8A\u27e9"_s), u"⟨A⟩ copié dans le presse-papiers"_s},
        {fr.delete_wallet_confirm_message(u"\u27e8A\u27e9"_s), u"Êtes-vous sûr de vouloir supprimer le portefeuille ⟨A⟩ ?"_s},
        {fr.do_not_have_enough_gas_asset(u"\u27e8A\u27e9"_s), u"Vous n'avez pas assez de ⟨A⟩ pour effectuer une transaction dans les conditions actuelles du réseau blockchain. Vous avez besoin de plus de ⟨A⟩ pour payer les frais du réseau blockchain, même si vous envoyez un autre actif."_s},
        {fr.exchange_provider_unsupported(u"\u27e8A\u27e9"_s), u"⟨A⟩ n'est plus pris en charge !"_s},
        {fr.extracted_address_content(u"\u27e8A\u27e9"_s), u"Vous allez envoyer des fonds à\n⟨A⟩"_s},
        {fr.failed_authentication(u"\u27e8A\u27e9"_s), u"Échec de l'authentification. ⟨A⟩"_s},
        {fr.insufficient_lamports(u"\u27e8A\u27e9"_s), u"Vous n'avez pas assez de SOL pour couvrir la transaction et ses frais. Vous avez besoin d'au moins ⟨A⟩ SOL. Veuillez ajouter du SOL à votre portefeuille ou réduire le montant de SOL que vous envoyez"_s},
        {fr.max_amount(u"\u27e8A\u27e9"_s), u"Max\u00a0: ⟨A⟩"_s},
        {fr.min_amount(u"\u27e8A\u27e9"_s), u"Min : ⟨A⟩"_s},
        {fr.network_address_detected(u"\u27e8A\u27e9"_s), u"Adresse ⟨A⟩ détectée"_s},
        {fr.no_buy_providers(u"\u27e8A\u27e9"_s), u"Aucun fournisseur trouvé pour ⟨A⟩."_s},
        {fr.picker_section_tokens_standard(u"\u27e8A\u27e9"_s), u"Jetons (⟨A⟩)"_s},
        {fr.provider_error(u"\u27e8A\u27e9"_s), u"Erreur ⟨A⟩"_s},
        {fr.qr_parts_scanned(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"⟨A⟩\u00a0pièces de code QR numérisées sur ⟨B⟩"_s},
        {fr.recipient_account_creation_fee(u"\u27e8A\u27e9"_s), u"Un\u00a0⟨A⟩ supplémentaire est nécessaire pour créer un compte token pour le destinataire, car il n'en a pas encore."_s},
        {fr.recipient_number(u"\u27e8A\u27e9"_s), u"Destinataire ⟨A⟩"_s},
        {fr.router_no_route(u"\u27e8A\u27e9"_s), u"Aucune route définie pour ⟨A⟩"_s},
        {fr.send_to_network(u"\u27e8A\u27e9"_s), u"Envoyer à ⟨A⟩"_s},
        {fr.send_to_network_description(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Souhaitez-vous passer à votre portefeuille ⟨A⟩ ou échanger vos fonds ⟨B⟩ contre ce paiement\u00a0?"_s},
        {fr.silent_payments_scanned_tip(u"\u27e8A\u27e9"_s), u"Scanné jusqu’à la pointe de la chaîne ! (⟨A⟩)"_s},
        {fr.swap_from_network(u"\u27e8A\u27e9"_s), u"Échanger depuis ⟨A⟩"_s},
        {fr.swap_from_network_description(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Pour envoyer des fonds vers le réseau ⟨A⟩, vous devrez échanger vos fonds ⟨B⟩. Voulez-vous continuer\u00a0?"_s},
        {fr.swap_unavailable_needs_network_wallet(u"\u27e8A\u27e9"_s), u"Ce type d'adresse ne peut pas recevoir de fonds provenant d'un swap. Vous avez besoin d'un portefeuille ⟨A⟩ pour envoyer à cette adresse."_s},
        {fr.swap_unavailable_switch_to_network(u"\u27e8A\u27e9"_s), u"Ce type d'adresse ne peut pas recevoir de fonds provenant d'un swap. Basculez vers votre portefeuille ⟨A⟩ pour continuer."_s},
        {fr.switchToWCCompatibleWallet(u"\u27e8A\u27e9"_s), u"Veuillez passer à un portefeuille compatible WalletConnect et réessayer (⟨A⟩)."_s},
        {fr.switch_to_x_wallet(u"\u27e8A\u27e9"_s), u"Passer au portefeuille\u00a0⟨A⟩"_s},
        {fr.trade_for_not_created(u"\u27e8A\u27e9"_s), u"L'échange pour ⟨A⟩ n'a pas été créé."_s},
        {fr.trade_id_not_found(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Trade ⟨A⟩ de ⟨B⟩ introuvable."_s},
        {fr.transaction_details_copied(u"\u27e8A\u27e9"_s), u"⟨A⟩ copié dans le presse-papiers"_s},
        {fr.tx_wrong_balance_exception(u"\u27e8A\u27e9"_s), u"Vous n'avez pas assez de ⟨A⟩ pour envoyer ce montant."_s},
        {fr.tx_wrong_balance_with_amount_exception(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Vous n'avez pas assez de ⟨A⟩ pour envoyer le montant total de ⟨B⟩"_s},
        {fr.unsupported_network_requested(u"\u27e8A\u27e9"_s), u"Cette demande de paiement concerne un réseau que nous ne prenons pas en charge (ID de chaîne ⟨A⟩)."_s},
        {fr.wallet_list_failed_to_load(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Échec du chargement du portefeuille ⟨A⟩. ⟨B⟩"_s},
        {fr.wallet_list_failed_to_remove(u"\u27e8A\u27e9"_s, u"\u27e8B\u27e9"_s), u"Échec de la suppression du portefeuille ⟨A⟩. ⟨B⟩"_s},
        {fr.wallet_list_loading_wallet(u"\u27e8A\u27e9"_s), u"Chargement du portefeuille ⟨A⟩"_s},
        {fr.wallet_list_removing_wallet(u"\u27e8A\u27e9"_s), u"Suppression du portefeuille ⟨A⟩"_s},
        {fr.wc_connected_to(u"\u27e8A\u27e9"_s), u"Connecté à ⟨A⟩"_s},
        {fr.wc_permission_other(u"\u27e8A\u27e9"_s), u"Autre\u00a0:\u00a0⟨A⟩"_s},
        {fr.wc_sign_all_count(u"\u27e8A\u27e9"_s), u"Signer tous les ⟨A⟩\u00a0messages"_s},
        {fr.wc_would_like_to_connect_to(u"\u27e8A\u27e9"_s), u"⟨A⟩ souhaite se connecter"_s},
        {fr.wc_would_like_to_sign(u"\u27e8A\u27e9"_s), u"⟨A⟩ aimerait signer"_s},
        {fr.provider_error(QString()), u"Erreur "_s},
        {fr.Blocks_remaining(u"1"_s), u"1 blocs restants"_s},
        {fr.block_remaining(), u"1 bloc restant"_s},
        {fr.transaction_details_copied(u"Adresse"_s), fr.copied_key_to_clipboard(u"Adresse"_s)},
        {fr.minutes_to_pin_code(u"5"_s), en.minutes_to_pin_code(u"5"_s)},
        {fr.trezor_locktime_notice(), en.trezor_locktime_notice()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// Keys whose English text the French screens show; they have no French line.
const char* const keptEnglish[] = {
    "account_creation_description",
    "accounts_education_archive_description",
    "accounts_education_archive_title",
    "accounts_education_order_description",
    "accounts_education_order_restore_description",
    "accounts_education_order_title",
    "accounts_education_organize_description",
    "accounts_education_organize_title",
    "accounts_education_recovery_description",
    "accounts_education_recovery_title",
    "accounts_education_understand_continue",
    "accounts_help",
    "accounts_home_promo_description",
    "accounts_onchain",
    "archive_account_confirmation_title",
    "archive_account_empty_disclaimer",
    "archive_account_funded_disclaimer",
    "archive_account_funds_title",
    "archive_account_move_funds",
    "archive_account_restore_hint",
    "archive_account_reversible",
    "archive_account_title",
    "archived_accounts",
    "cannot_remove_last_asset",
    "charts_unavailable",
    "charts_unavailable_desc",
    "empty_accounts",
    "favorite",
    "funded_accounts",
    "funded_accounts_description",
    "gains",
    "losses",
    "marketcap",
    "no_archived_accounts",
    "no_archived_accounts_description",
    "qova_pay_session_expired",
    "select_account_to_unarchive",
    "trezor_locktime_notice",
    "unarchive_account_description",
    "unarchive_account_funds_description",
    "unarchive_account_title",
    "unnamed_account",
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
    "auth_store_banned_minutes",
    "confirmations",
    "contact",
    "contact_list_contacts",
    "contacts",
    "csv_nothing_to_export",
    "description",
    "export_csv",
    "generating_csv",
    "legacy",
    "max",
    "message",
    "nfts",
    "note",
    "ok",
    "pre_seed_title",
    "signature",
    "standard",
    "swap",
    "tokenID",
    "total",
    "trade_details_id",
    "transaction",
    "transaction_details_date",
    "transactions",
    "wallet_menu",
};
const char* const englishTemplates[] = {
    "accounts_education_progress", "accounts_home_promo_title", "make_sure_you_migrated",
    "support_will_soon_be_removed", "minutes_to_pin_code",
};

bool listed(const char* key, const char* const* begin, const char* const* end) {
    return std::any_of(begin, end, [key](const char* kept) { return qstrcmp(kept, key) == 0; });
}

TEST(FrenchTable, TranslatesEveryOtherKeyWithATextOfItsOwn) {
    const S& fr = french();
    const S& en = S::base();
    for (int i = 0; i < S::textKeyCount; ++i) {
        const char* key = S::textKeyName(i);
        if (listed(key, std::begin(keptEnglish), std::end(keptEnglish))) {
            EXPECT_FALSE(fr.translatesText(i)) << key;
            EXPECT_EQ(fr.textAt(i), en.textAt(i)) << key;
        } else {
            EXPECT_TRUE(fr.translatesText(i)) << key;
            EXPECT_NE(fr.textAt(i), en.textAt(i)) << key;
        }
    }
}

TEST(FrenchTable, EveryTemplatePutsItsArgumentsWhereTheEnglishDoes) {
    const S& fr = french();
    const S& en = S::base();
    const QString a = u"\u27e8premier\u27e9"_s, b = u"\u27e8second\u27e9"_s;
    for (int i = 0; i < S::messageKeyCount; ++i) {
        const char* key = S::messageKeyName(i);
        const bool english = listed(key, std::begin(englishTemplates), std::end(englishTemplates));
        EXPECT_EQ(fr.translatesMessage(i), !english) << key;
        const bool two = S::messageArgumentCount(i) == 2;
        const QString french = two ? fr.messageAt(i, {&a, &b}) : fr.messageAt(i, {&a});
        const QString original = two ? en.messageAt(i, {&a, &b}) : en.messageAt(i, {&a});
        EXPECT_EQ(argumentTrail(french, a, two ? b : QString()), argumentTrail(original, a, two ? b : QString()))
            << key << ": " << french.toStdString();
        if (!english) {
            EXPECT_NE(french, original) << key;
        }
    }
}

} // namespace
} // namespace qv
