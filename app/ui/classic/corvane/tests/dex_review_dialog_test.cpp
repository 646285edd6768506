// The DEX pages' review dialog: long unbroken values such as an order hash wrap within the dialog, the value
// a user copies is the value itself, and Tab goes over the body and the buttons only.

#include "ui/classic/corvane/dex_page_base.h"

#include "kit_themed_test.h"
#include "wait_until.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

using test::waitUntil;

constexpr QChar kBreak(0x200B);

const QString kHash =
    QStringLiteral("0x") + QString(64, QLatin1Char('a')).replace(7, 5, QStringLiteral("12f9b"));
const QString kAddress = QStringLiteral("0x884d2b3c4e5f60718293a4b5c6d7e8f901234567");

class DexReviewDialogTest : public test::ThemedTest {
protected:
    void SetUp() override {
        ThemedTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(360, 640);
        window->show();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->deleteLater();
        window.reset();
        QApplication::processEvents();
    }
    QDialog* show(const QString& body) {
        DexPageBase::ReviewDialog review;
        review.title = QStringLiteral("Cancel order");
        review.body = body;
        review.cancel = QStringLiteral("Cancel");
        review.accept = QStringLiteral("Confirm");
        review.cancelKey = QStringLiteral("review_cancel");
        review.acceptKey = QStringLiteral("review_confirm");
        review.bodyKey = QStringLiteral("review_body");
        review.maxHeight = 300;
        review.asTyped = true;
        return DexPageBase::showReviewDialog(window.get(), review);
    }
    // Each line the label lays out at its width, in its font, as it draws them.
    static QList<double> lineWidths(const QLabel& label, int width) {
        QList<double> widths;
        for (const QString& paragraph : label.text().split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, label.font());
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                widths << line.naturalTextWidth();
            }
            layout.endLayout();
        }
        return widths;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(DexReviewDialogTest, LongValuesWrapWithinTheDialogAndReadAsGiven) {
    const QStringList bodies{
        kHash +
            QStringLiteral("\n\nCancel the remaining amount. Already executed fills cannot be reversed. No "
                           "network fee for this signature."),
        kHash +
            QStringLiteral("\n\nОтменить оставшуюся часть. Исполненные сделки не отменяются. Эта подпись не "
                           "требует комиссии сети."),
        QStringLiteral("Approve ") + kAddress + QStringLiteral(" to spend 10 KVN for the order ") + kHash,
    };
    for (const QString& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        QDialog* dialog = show(body);
        ASSERT_NE(dialog, nullptr);
        auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("review_body"));
        ASSERT_NE(area, nullptr);
        auto* label = qobject_cast<QLabel*>(area->widget());
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(waitUntil([&] { return label->isVisible() && label->width() > 0; }));
        EXPECT_EQ(QString(label->text()).remove(kBreak), body);
        // The label stands within the alert's own area, and each of its lines within the label.
        QWidget* around = area->parentWidget();
        while (around && !qobject_cast<QScrollArea*>(around))
            around = around->parentWidget();
        ASSERT_NE(around, nullptr);
        const QRect bound(around->mapTo(dialog, QPoint(0, 0)), around->size());
        const QRect shown(label->mapTo(dialog, QPoint(0, 0)), label->size());
        EXPECT_LE(shown.right(), bound.right());
        const int width = label->contentsRect().width();
        for (double line : lineWidths(*label, width))
            EXPECT_LE(line, width + 0.5) << "a line runs past the dialog's right edge";
        dialog->reject();
        delete dialog;
    }
}

TEST_F(DexReviewDialogTest, OnlyRunsLongerThanAWordGetBreakOpportunities) {
    struct Case {
        QString text;
        qsizetype breaks;
    };
    const QString emoji = QStringLiteral("\U0001F600");
    const Case cases[] = {
        {QStringLiteral("Wallet network fee: 0.0000210000 BNB"), 0},
        {QString(24, QLatin1Char('a')), 0},
        {QString(25, QLatin1Char('a')), 24},
        {QStringLiteral("x ") + QString(30, QLatin1Char('b')) + QStringLiteral("\nc"), 29},
        // A character outside the basic plane is never cut in two.
        {QString(24, QLatin1Char('d')) + emoji, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QString broken = DexPageBase::breakAnywhere(c.text);
        EXPECT_EQ(broken.count(kBreak), c.breaks);
        EXPECT_EQ(QString(broken).remove(kBreak), c.text);
        EXPECT_EQ(broken.contains(emoji), c.text.contains(emoji));
    }
}

TEST_F(DexReviewDialogTest, ACopiedValueHasNoBreaksAndTabSkipsTheAlertsOwnArea) {
    const QString body = kHash + QStringLiteral("\n\nNo network fee for this signature.");
    QDialog* dialog = show(body);
    ASSERT_NE(dialog, nullptr);
    auto* area = dialog->findChild<QScrollArea*>(QStringLiteral("review_body"));
    ASSERT_NE(area, nullptr);
    auto* label = qobject_cast<QLabel*>(area->widget());
    ASSERT_NE(label, nullptr);
    ASSERT_TRUE(waitUntil([&] { return label->isVisible(); }));

    label->setSelection(0, static_cast<int>(label->text().size()));
    QApplication::clipboard()->clear();
    QTest::keySequence(label, QKeySequence::Copy);
    EXPECT_TRUE(waitUntil([&] { return QApplication::clipboard()->text() == body; }))
        << QApplication::clipboard()->text().toStdString();

    // Tab reaches the body's area (to scroll it) and both buttons, never the alert's area around the body.
    QWidget* around = area->parentWidget();
    while (around && !qobject_cast<QScrollArea*>(around))
        around = around->parentWidget();
    ASSERT_NE(around, nullptr);
    QApplication::setActiveWindow(dialog->window());
    QList<QWidget*> stops;
    for (int i = 0; i < 8; ++i) {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(at, Qt::Key_Tab);
        if (QWidget* now = QApplication::focusWidget(); now && !stops.contains(now))
            stops << now;
    }
    EXPECT_FALSE(stops.contains(around));
    EXPECT_TRUE(stops.contains(area));
    EXPECT_TRUE(stops.contains(dialog->findChild<QPushButton*>(QStringLiteral("review_cancel"))));
    EXPECT_TRUE(stops.contains(dialog->findChild<QPushButton*>(QStringLiteral("review_confirm"))));
    dialog->reject();
    delete dialog;
}

} // namespace
} // namespace qv
