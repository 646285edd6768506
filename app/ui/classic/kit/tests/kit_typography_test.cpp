// The kit's typeface list shapes an Urdu word as one joined word: every letter drawn by one face, and
// heh goal (U+06C1) in the joining form its place in the word asks for, not the letter standing alone.

#include "ui/classic/kit/typography.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

struct Shaped {
    QStringList faces;       // the faces that draw the word
    QList<quint32> glyphs;   // the glyphs of the character at `at`
    QRawFont face;           // the face that draws that character
};

QFont kitFace() {
    QFont font;
    font.setFamilies(fontFamilies());
    font.setPixelSize(14);
    return font;
}

Shaped shape(const QString& word, int at, const QFont& font = kitFace()) {
    QTextLayout layout(word, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Shaped shaped;
    for (const QGlyphRun& run : layout.glyphRuns())
        if (!shaped.faces.contains(run.rawFont().familyName()))
            shaped.faces << run.rawFont().familyName();
    for (const QGlyphRun& run : layout.glyphRuns(at, 1)) {
        shaped.glyphs << run.glyphIndexes();
        shaped.face = run.rawFont();
    }
    return shaped;
}

TEST(KitTypography, UrduHehGoalJoinsItsNeighbours) {
    const QChar hehGoal(0x06C1);
    struct Case {
        QString word;
        const char* place;
    };
    // "کہیں" holds it between two letters, "شکریہ" at the end after a letter that joins it.
    const Case cases[] = {{QString::fromUtf8("کہیں"), "between letters"},
                          {QString::fromUtf8("شکریہ"), "at the end"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const int at = int(c.word.indexOf(hehGoal));
        ASSERT_GE(at, 0);
        const Shaped shaped = shape(c.word, at);
        EXPECT_EQ(shaped.faces.size(), 1) << shaped.faces.join(QStringLiteral(", ")).toStdString();
        ASSERT_EQ(shaped.glyphs.size(), 1);
        ASSERT_TRUE(shaped.face.isValid());
        ASSERT_TRUE(shaped.face.supportsCharacter(hehGoal));
        // The face's glyph for the character on its own is the isolated form; joined, shaping picks another.
        const QList<quint32> alone = shaped.face.glyphIndexesForString(QString(hehGoal));
        ASSERT_EQ(alone.size(), 1);
        EXPECT_NE(shaped.glyphs.first(), alone.first());
    }
}

// An address field draws an address without shaping, but its placeholder, or a name typed to look a
// contact up, in a joining script is still shaped.
TEST(KitTypography, AnAddressFieldShapesWhatIsNotAnAddress) {
    const QString word = QString::fromUtf8("کہیں");
    const int at = int(word.indexOf(QChar(0x06C1)));
    struct Case {
        QString fieldText;
        bool shaped;
    };
    const Case cases[] = {{QString(), true},
                          {word, true},
                          {QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"), false},
                          {QStringLiteral("0x52908400098527886E0F7030069857D2E4169EE7"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldText.toStdString());
        const QFont font = addressFontFor(kitFace(), c.fieldText);
        EXPECT_EQ(!(font.styleStrategy() & QFont::PreferNoShaping), c.shaped);
        if (c.shaped) {
            const Shaped shaped = shape(word, at, font);
            ASSERT_EQ(shaped.glyphs.size(), 1);
            EXPECT_NE(shaped.glyphs.first(), shaped.face.glyphIndexesForString(QString(QChar(0x06C1))).first());
        }
    }
    // The address font alone would draw the word unjoined: the case the field avoids.
    const QFont bare = addressFont(kitFace());
    const Shaped unshaped = shape(word, at, bare);
    ASSERT_EQ(unshaped.glyphs.size(), 1);
    EXPECT_EQ(unshaped.glyphs.first(), unshaped.face.glyphIndexesForString(QString(QChar(0x06C1))).first());
}

} // namespace
} // namespace qv::kit
