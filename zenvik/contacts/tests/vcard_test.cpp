// vCard text: escapes, folding at 75 octets without splitting a UTF-8 sequence, and reading it all back.

#include "contacts/vcard.h"

#include <gtest/gtest.h>

using namespace zenvik::contacts;

namespace {

TEST(VCardText, WritesOneFixedCardWithEscapesAndFoldedLinesAndReadsItBack) {
    const std::string name = "Ada Lovelace, Countess; \"Byron\"";
    const std::string note = "Tea at four; bring the notes, the spare key\\the map\nthen: the caf\u00e9 at "
                             "Gr\u00fcnwald, where the tickets for the 18:05 train to the coast are kept, "
                             "\u20ac 40 each";
    // The first NOTE line stops at 74 octets: the 75th is the second byte of "é".
    const std::string expected =
        "BEGIN:VCARD\r\n"
        "VERSION:4.0\r\n"
        "FN:Ada Lovelace\\, Countess\\; \"Byron\"\r\n"
        "NOTE:Tea at four\\; bring the notes\\, the spare key\\\\the map\\nthen: the caf\r\n"
        " \u00e9 at Gr\u00fcnwald\\, where the tickets for the 18:05 train to the coast are k\r\n"
        " ept\\, \u20ac 40 each\r\n"
        "END:VCARD\r\n";
    const auto text = vcard::write_card(name, note);
    EXPECT_EQ(text, expected);
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        EXPECT_LE(end - start, 75u) << text.substr(start, end - start);
        start = end + 2;
    }

    const auto card = vcard::parse_card(text);
    EXPECT_EQ(card.first("FN"), name);
    EXPECT_EQ(card.first("note"), note);
    EXPECT_EQ(card.first("VERSION"), "4.0");
    EXPECT_FALSE(card.first("EMAIL"));

    EXPECT_EQ(vcard::write_card("Bo", std::nullopt), "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Bo\r\nEND:VCARD\r\n");
}

TEST(VCardText, EscapesAndUnescapesValues) {
    struct Case {
        std::string plain;
        std::string escaped;
    };
    const Case cases[] = {
        {"a\\b", "a\\\\b"},
        {"one, two; three", "one\\, two\\; three"},
        {"line\nnext", "line\\nnext"},
        {"crlf\r\nnext", "crlf\\nnext"},
        {"", ""},
        {"\\n is not a break", "\\\\n is not a break"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vcard::escape_text(c.plain), c.escaped) << c.plain;
        if (c.plain.find('\r') == std::string::npos) {
            EXPECT_EQ(vcard::unescape_text(c.escaped), c.plain) << c.escaped;
        }
    }
    EXPECT_EQ(vcard::unescape_text("upper\\Ncase"), "upper\ncase");
    EXPECT_EQ(vcard::unescape_text("odd \\x stays, trailing \\"), "odd \\x stays, trailing \\");
}

TEST(VCardText, FoldsLongLinesAndUnfoldsEveryContinuationForm) {
    const std::string ascii(200, 'a');
    const auto folded = vcard::fold_line(ascii);
    EXPECT_EQ(folded,
              ascii.substr(0, 75) + "\r\n " + ascii.substr(75, 74) + "\r\n " + ascii.substr(149) + "\r\n");
    EXPECT_EQ(vcard::fold_line(std::string(75, 'b')), std::string(75, 'b') + "\r\n");

    // Three-byte characters only: every cut falls at a character's start.
    std::string euros;
    for (int i = 0; i < 60; ++i)
        euros += "\u20ac";
    const auto f = vcard::fold_line(euros);
    std::size_t start = 0;
    std::string joined;
    for (auto end = f.find("\r\n"); end != std::string::npos; end = f.find("\r\n", start)) {
        auto piece = f.substr(start, end - start);
        if (start)
            piece = piece.substr(1);
        EXPECT_EQ(piece.size() % 3, 0u) << "a cut inside a character";
        joined += piece;
        start = end + 2;
    }
    EXPECT_EQ(joined, euros);

    // LF line ends, a tab continuation, a group prefix and parameters.
    const auto card =
        vcard::parse_card("begin:vcard\nVERSION:4.0\nitem1.FN;LANGUAGE=en:Long\n\tname\n"
                          "NOTE;ALTID=\"a:b\":x\\Ny\r\n z\nX-ZCASH-ADDRESS;VALUE=uri:zcash:t1\nEND:VCARD");
    EXPECT_EQ(card.first("FN"), "Longname");
    EXPECT_EQ(card.first("NOTE"), "x\nyz");
    ASSERT_EQ(card.properties.size(), 4u);
    EXPECT_FALSE(card.properties[3].is_text);
    EXPECT_TRUE(card.properties[1].is_text);
}

TEST(VCardText, RefusesWhatIsNotOneCard) {
    const char* bad[] = {
        "",
        "VERSION:4.0\r\nFN:x\r\nEND:VCARD",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:x",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nno colon here\r\nEND:VCARD",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nF N:x\r\nEND:VCARD",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nFN;LANGUAGE:x\r\nEND:VCARD",
        "BEGIN:VCARD\r\nFN:x\r\nEND:VCARD",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nBEGIN:VCARD\r\nEND:VCARD",
    };
    for (const char* text : bad)
        EXPECT_THROW(vcard::parse_card(text), vcard::ParseError) << text;
}

} // namespace
