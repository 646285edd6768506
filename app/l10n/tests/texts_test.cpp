// The English table answers every key; fallback, templates and the pseudo-locale.
#include "l10n/texts.h"
#include "l10n_pseudo_table.h"

#include <gtest/gtest.h>

#include <QSet>

namespace qv {
namespace {

struct CurrentTableGuard {
    ~CurrentTableGuard() { l10n::TextTable::setCurrent(S::base()); }
};

TEST(EnglishTexts, EveryKeyAndEveryMessageAnswersSomething) {
    const S& en = S::base();
    for (int i = 0; i < S::textKeyCount; ++i)
        EXPECT_FALSE(en.textAt(i).isEmpty()) << S::textKeyName(i);
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    for (int i = 0; i < S::messageKeyCount; ++i) {
        const QString text =
            S::messageArgumentCount(i) == 1 ? en.messageAt(i, {&a}) : en.messageAt(i, {&a, &b});
        EXPECT_TRUE(text.contains(a)) << S::messageKeyName(i);
        if (S::messageArgumentCount(i) == 2) {
            EXPECT_TRUE(text.contains(b)) << S::messageKeyName(i);
        }
        EXPECT_GT(text.size(), S::messageArgumentCount(i)) << S::messageKeyName(i);
    }
}

TEST(EnglishTexts, TextsKeepTheirBlanksLineBreaksAndCharacters) {
    const S& en = S::base();
    struct Case {
        QString actual;
        QString expected;
    } cases[] = {
        {en.restore_title_from_hardware_wallet(), QStringLiteral("Hardware wallet    ")},
        {en.pending(), QStringLiteral(" (pending)")},
        {en.auth_store_banned_minutes(), QStringLiteral(" minutes")},
        {en.auth_store_banned_for(), QStringLiteral("Banned for ")},
        {en.auth_store_ban_timeout(), QStringLiteral("ban_timeout")},
        {en.camera_permission_is_required(),
         QStringLiteral("Camera permission is required. \nPlease enable it from app settings.")},
        {en.error_text_contact_name(),
         QStringLiteral(
             "Contact name can't contain ` , ' \" symbols\nand must be between 1 and 32 characters long")},
        {en.seed_display_path(), QStringLiteral("Settings → Wallet settings → Recovery & Keys")},
        {en.restore(), QStringLiteral("Restore")},
        {en.restore_recover(), QStringLiteral("Restore")},
        {en.shareButtonLabel(), QStringLiteral("shareButtonLabel")},
        {en.walletConnect(), QStringLiteral("WalletConnect")},
        {en.delete_(), QStringLiteral("Delete")},
        {en.sync_not_connected(), QStringLiteral("Not Connected")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(EnglishTexts, MessagesJoinTheirPiecesAndArgumentsAsGiven) {
    const S& en = S::base();
    struct Case {
        QString actual;
        QString expected;
    } cases[] = {
        {en.wallet_list_loading_wallet(QString()), QStringLiteral("Loading  wallet")},
        {en.do_not_have_enough_gas_asset(QStringLiteral("TRX")),
         QStringLiteral(
             "You do not have enough TRX to make a transaction with the current blockchain network "
             "conditions. You need more TRX to pay blockchain network fees, even if you are sending a "
             "different asset.")},
        {en.extracted_address_content(QStringLiteral("alice (Twitter)")),
         QStringLiteral("You will be sending funds to\nalice (Twitter)")},
        {en.minutes_to_pin_code(QStringLiteral("10")), QStringLiteral("10 minutes")},
        {en.Blocks_remaining(QStringLiteral("1")), QStringLiteral("1 Blocks Remaining")},
        {en.qr_parts_scanned(QStringLiteral("3"), QStringLiteral("0")),
         QStringLiteral("Scanned 3 of 0 QR code parts")},
        {en.trade_id_not_found(QStringLiteral("x1"), QStringLiteral("Swapper")),
         QStringLiteral("Trade x1 of Swapper not found.")},
        {en.router_no_route(QStringLiteral("/nowhere")), QStringLiteral("No route defined for /nowhere")},
        {en.max_amount(QString()), QStringLiteral("Max: ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

TEST(EnglishTexts, ALookupPointsAtTheConstantTextInsteadOfCopyingIt) {
    const QString first = S::base().wallet_name();
    const QString second = S::base().wallet_name();
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_FALSE(first.isDetached());
}

TEST(TextTables, EveryLocaleHasATableAndTheEnglishOneTranslatesNothing) {
    for (const char* code :
         {"ar", "bg", "cs", "de", "en", "es",    "fa", "fr", "gn", "ha", "hi", "hr", "hy", "id", "it", "ja",
          "ko", "my", "nl", "pl", "pt", "pt_BR", "ru", "th", "tl", "tr", "uk", "ur", "vi", "yo", "zh"}) {
        const S* table = S::forCode(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr) << code;
        EXPECT_EQ(table->localeCode(), QString::fromLatin1(code));
        EXPECT_EQ(table->textDirection(), Qt::LeftToRight) << code;
        EXPECT_EQ(table->lookUpButtonLabel(), QStringLiteral("lookUpButtonLabel")) << code;
    }
    EXPECT_EQ(S::forCode(u"pt_PT"), nullptr);
    const S& en = *S::forCode(u"en");
    for (int i = 0; i < S::textKeyCount; ++i) {
        EXPECT_FALSE(en.translatesText(i)) << S::textKeyName(i);
        EXPECT_EQ(en.textAt(i), S::base().textAt(i));
    }
}

TEST(TextTables, CurrentIsEnglishBeforeAnyLoadAndFollowsTheLastOne) {
    CurrentTableGuard guard;
    EXPECT_EQ(S::current().localeCode(), QString());
    EXPECT_EQ(S::current().wallet_name(), QStringLiteral("Wallet name"));
    l10n::TextTable::setCurrent(*S::forCode(u"de"));
    EXPECT_EQ(S::current().localeCode(), QStringLiteral("de"));
}

TEST(PseudoLocale, WrapsEveryTextAndEveryTemplate) {
    const S& pseudo = l10n::pseudoTable();
    QSet<QString> english;
    for (int i = 0; i < S::textKeyCount; ++i) {
        EXPECT_EQ(pseudo.textAt(i), QStringLiteral("⟦") + S::base().textAt(i) + QStringLiteral("⟧"));
        english.insert(S::base().textAt(i));
    }
    EXPECT_FALSE(english.contains(pseudo.wallet_name()));
    EXPECT_EQ(pseudo.router_no_route(QStringLiteral("x")), QStringLiteral("⟦No route defined for x⟧"));
}

} // namespace
} // namespace qv
