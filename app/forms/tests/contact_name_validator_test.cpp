#include "qstring_printer.h"

#include "forms/contact_name_validator.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ContactNameValidator, AcceptsOneToThirtyTwoCharactersWithoutQuotesOrCommas) {
    struct Case {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {"A", true},
        {QString(32, QLatin1Char('n')), true},
        {"", false},
        {QString(33, QLatin1Char('n')), false},
        {"Alice, Bob", false},
        {"O'Neil", false},
        {"say \"hi\"", false},
        {"back`tick", false},
        {"Alice & Bob #2", true},
    };
    const ContactNameValidator validator;
    for (const Case& c : cases)
        EXPECT_EQ(validator.isValid(c.name), c.valid) << c.name.toStdString();
    EXPECT_TRUE(validator(QStringLiteral("a,b")).has_value());
}

} // namespace
} // namespace qv
