#include "ui/classic/kit/address_text_field.h"
#include "ui/classic/kit/responsive_layout.h"
#include "ui/classic/routing/navigator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv::kit {
namespace {

using Opt = AddressTextFieldOption;

QStringList buttonNames(const AddressTextField& field) {
    // In the order they stand in the row.
    QList<QPushButton*> buttons = field.buttonRow()->findChildren<QPushButton*>();
    std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
    QStringList names;
    for (QPushButton* b : buttons)
        names << b->objectName();
    return names;
}

QPushButton* button(const AddressTextField& field, const char* name) {
    return field.findChild<QPushButton*>(QLatin1String(name));
}

// Lays the field out at a given width.
void showAt(QWidget& w, int width) {
    w.resize(width, 120);
    w.show();
    QCoreApplication::processEvents();
}

class Contact : public ContactBase {
public:
    explicit Contact(QString address) : m_address(std::move(address)) {}
    QString name() const override { return QStringLiteral("Alice"); }
    QString address() const override { return m_address; }
    CryptoCurrency::Ptr type() const override { return CryptoCurrency::deserialize(currency_raw::btc); }

private:
    QString m_address;
};

struct ButtonsCase {
    const char* name;
    std::vector<Opt> options;
    QStringList buttons;
    int reserved;
};

class AddressFieldButtons : public ::testing::TestWithParam<ButtonsCase> {};

TEST_P(AddressFieldButtons, FixedOrderAndReservedWidth) {
    const ButtonsCase& c = GetParam();
    AddressTextField field(c.options);
    showAt(field, 500);
    EXPECT_EQ(buttonNames(field), c.buttons) << c.name;
    EXPECT_EQ(field.reservedWidth(), c.reserved) << c.name;
    EXPECT_EQ(field.buttonRow()->width(), c.reserved) << c.name;
    QWidget* reserve = field.findChild<QWidget*>(QStringLiteral("address_text_field_reserve"));
    ASSERT_NE(reserve, nullptr);
    EXPECT_EQ(reserve->width(), c.reserved) << c.name;
    // The row lies 8 from the top and 6 from the right.
    EXPECT_EQ(field.buttonRow()->geometry().top(), 8);
    EXPECT_EQ(field.width() - field.buttonRow()->geometry().right() - 1, 6);
}

const QString kPaste = QStringLiteral("address_text_field_paste_button");
const QString kBook = QStringLiteral("address_text_field_address_book_button");
const QString kWallet = QStringLiteral("address_text_field_wallet_addresses_button");

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressFieldButtons,
    ::testing::Values(ButtonsCase{"paste and scan", {Opt::paste, Opt::qrCode}, {kPaste}, 88},
                      ButtonsCase{"order of options does not matter",
                                  {Opt::walletAddresses, Opt::paste},
                                  {kPaste, kWallet},
                                  88},
                      ButtonsCase{"all",
                                  {Opt::qrCode, Opt::walletAddresses, Opt::addressBook, Opt::paste},
                                  {kPaste, kBook, kWallet},
                                  176},
                      ButtonsCase{"scan only", {Opt::qrCode}, {}, 44}, ButtonsCase{"none", {}, {}, 0}));

TEST(AddressTextField, ButtonsCarryLabelsAndColours) {
    AddressTextField field({Opt::paste, Opt::addressBook, Opt::walletAddresses},
                           {.buttonColor = ColorRole::tertiaryContainer});
    EXPECT_EQ(button(field, "address_text_field_paste_button")->accessibleName(), QStringLiteral("Paste"));
    EXPECT_EQ(button(field, "address_text_field_address_book_button")->accessibleName(),
              QStringLiteral("Address Book"));
    EXPECT_EQ(button(field, "address_text_field_wallet_addresses_button")->accessibleName(),
              QStringLiteral("Address Book"));
    EXPECT_EQ(button(field, "address_text_field_paste_button")->property("backgroundRole").toString(),
              QStringLiteral("surface"));
    EXPECT_EQ(
        button(field, "address_text_field_wallet_addresses_button")->property("backgroundRole").toString(),
        QStringLiteral("tertiaryContainer"));
    for (const char* name : {"address_text_field_paste_button", "address_text_field_address_book_button"}) {
        QPushButton* b = button(field, name);
        EXPECT_EQ(b->size(), QSize(34, 34)) << name;
        EXPECT_EQ(b->iconSize(), QSize(18, 18)) << name;
        EXPECT_FALSE(b->icon().isNull()) << name << ": the icon is a resource of the kit";
    }
}

TEST(AddressTextField, TextBoxTakesTheAddressAsTyped) {
    AddressTextField field({Opt::paste}, {.addressKey = QStringLiteral("address_key")});
    EXPECT_EQ(field.field()->objectName(), QStringLiteral("address_key"));
    QLineEdit* edit = field.field()->lineEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->placeholderText(), QStringLiteral("Address"));
    const Qt::InputMethodHints hints = edit->inputMethodHints();
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoPredictiveText));
    EXPECT_TRUE(hints.testFlag(Qt::ImhNoAutoUppercase));
    EXPECT_TRUE(hints.testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->property("foregroundRole").toString(), QStringLiteral("onSurfaceVariant"));
    EXPECT_EQ(addressTextFieldOptionText(Opt::walletAddresses),
              QStringLiteral("AddressTextFieldOption.walletAddresses"));
}

TEST(AddressTextField, NarrowLayoutSpreadsTheButtonsWideOnePacksThemAtTheEnd) {
    ResponsiveLayoutUtil& layout = ResponsiveLayoutUtil::instance();
    const QSizeF before(layout.screenWidth.get(), layout.screenHeight.get());
    AddressTextField field({Opt::paste, Opt::addressBook});
    showAt(field, 500);

    layout.updateDeviceInfo(QSizeF(400, 800));
    QCoreApplication::processEvents();
    field.buttonRow()->layout()->activate();
    ASSERT_TRUE(layout.shouldRenderMobileUI());
    EXPECT_EQ(button(field, "address_text_field_paste_button")->x(), 5);
    EXPECT_EQ(button(field, "address_text_field_address_book_button")->geometry().right() + 1, 88);

    layout.updateDeviceInfo(QSizeF(1400, 900));
    QCoreApplication::processEvents();
    field.buttonRow()->layout()->activate();
    ASSERT_FALSE(layout.shouldRenderMobileUI());
    EXPECT_EQ(button(field, "address_text_field_paste_button")->x(), 88 - 2 * (5 + 34) + 5);
    EXPECT_EQ(button(field, "address_text_field_address_book_button")->geometry().right() + 1, 88);

    layout.updateDeviceInfo(before);
}

struct PasteCase {
    const char* name;
    QString clipboard;
    QString field;
};

class AddressFieldPaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(AddressFieldPaste, PutsTheAddressAndAlwaysReports) {
    const PasteCase& c = GetParam();
    int reported = 0;
    QWidget* reportedWith = nullptr;
    AddressTextField field({Opt::paste}, {.onPushPasteButton = [&](QWidget* w) {
                               ++reported;
                               reportedWith = w;
                           }});
    QStringList changes;
    QObject::connect(field.field(), &BaseTextFormField::textChanged, [&](const QString& t) { changes << t; });
    field.setText(QStringLiteral("before"));
    QApplication::clipboard()->setText(c.clipboard);
    QTest::mouseClick(button(field, "address_text_field_paste_button"), Qt::LeftButton);
    EXPECT_EQ(field.text(), c.field) << c.name;
    EXPECT_EQ(reported, 1) << c.name;
    EXPECT_EQ(reportedWith, &field);
    EXPECT_EQ(changes.back(), c.field) << c.name << ": the text field's listeners see the pasted text";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressFieldPaste,
    ::testing::Values(PasteCase{"plain text", "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq",
                                "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"},
                      PasteCase{"payment URI gives the address only",
                                "bitcoin:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq?amount=0.1&label=Shop",
                                "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"},
                      PasteCase{"empty clipboard leaves the field", "", "before"}));

// A window whose navigator shows the field on its first page and records what is pushed.
class AddressFieldPickers : public ::testing::Test {
protected:
    AddressFieldPickers() {
        nav.pushNamed(QStringLiteral("/"));
        nav.QWidget::show();
        QCoreApplication::processEvents();
    }

    PageRoute generate(const RouteSettings& s) {
        pushed.push_back(s);
        const bool first = s.name == QStringLiteral("/");
        return handleRouteWithPlatformAwareness([this, first](QWidget* parent) {
            auto* page = new QWidget(parent);
            if (first) {
                auto* column = new QVBoxLayout(page);
                field = new AddressTextField(
                    {Opt::addressBook, Opt::walletAddresses},
                    {.selectedCurrency = currency,
                     .onSelectedContact = [this](const ContactResult& c) { selected.push_back(c); }});
                column->addWidget(field);
            }
            return page;
        });
    }

    void click(const char* name) { QTest::mouseClick(button(*field, name), Qt::LeftButton); }

    static CryptoCurrency::Ptr bitcoin() {
        CryptoCurrency::Fields fields;
        fields.title = QStringLiteral("BTC");
        fields.name = QStringLiteral("btc");
        return std::make_shared<CryptoCurrency>(fields);
    }

    CryptoCurrency::Ptr currency = bitcoin();
    std::vector<RouteSettings> pushed;
    std::vector<ContactResult> selected;
    AddressTextField* field = nullptr;
    Navigator nav{[this](const RouteSettings& s) { return generate(s); }};
};

TEST_F(AddressFieldPickers, AddressBookGetsTheCurrencyAndFillsTheContactsAddress) {
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("typed"));
    click("address_text_field_address_book_button");
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed.back().name, QStringLiteral("/picker_address_book"));
    const auto* args = std::any_cast<RouteList>(&pushed.back().arguments);
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->size(), 2u);
    EXPECT_EQ(std::any_cast<CryptoCurrency::Ptr>(args->at(0)), currency);
    EXPECT_EQ(std::any_cast<bool>(args->at(1)), false);

    const ContactResult alice = std::make_shared<Contact>(QStringLiteral("bc1qalice"));
    ASSERT_TRUE(nav.pop(alice));
    EXPECT_EQ(field->text(), QStringLiteral("bc1qalice"));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front(), alice);
}

TEST_F(AddressFieldPickers, LeavingThePickersWithoutAChoiceChangesNothing) {
    field->setText(QStringLiteral("typed"));
    click("address_text_field_address_book_button");
    ASSERT_TRUE(nav.pop());
    click("address_text_field_address_book_button");
    ASSERT_TRUE(nav.pop(QStringLiteral("not a contact")));
    click("address_text_field_address_book_button");
    ASSERT_TRUE(nav.pop(ContactResult()));
    click("address_text_field_wallet_addresses_button");
    ASSERT_TRUE(nav.pop());
    click("address_text_field_wallet_addresses_button");
    ASSERT_TRUE(nav.pop(42));
    EXPECT_EQ(field->text(), QStringLiteral("typed"));
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(nav.depth(), 1);
}

TEST_F(AddressFieldPickers, WalletAddressPickerFillsTheChosenAddress) {
    click("address_text_field_wallet_addresses_button");
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed.back().name, QStringLiteral("/picker_wallet_address"));
    EXPECT_FALSE(pushed.back().arguments.has_value());
    ASSERT_TRUE(nav.pop(QStringLiteral("bc1qmine")));
    EXPECT_EQ(field->text(), QStringLiteral("bc1qmine"));
    EXPECT_TRUE(selected.empty());
}

TEST_F(AddressFieldPickers, WithoutACurrencyTheAddressBookGetsNull) {
    AddressTextField loose({Opt::addressBook});
    loose.setNavigator(&nav);
    QTest::mouseClick(button(loose, "address_text_field_address_book_button"), Qt::LeftButton);
    ASSERT_EQ(pushed.size(), 2u);
    const auto& args = std::any_cast<const RouteList&>(pushed.back().arguments);
    EXPECT_EQ(args.at(0).type(), typeid(std::nullptr_t));
}

} // namespace
} // namespace qv::kit
