// The address check of the send form against the Bitcoin engine's own encoder: every script type the
// engine makes passes on its network, and the decoding that rescues a text the pattern rejects is the
// engine's.
#include "qstring_printer.h"

#include "forms/address_validator.h"
#include "proxies/proxy_globals.h"
#include "wallets/bitcoin/addresses/address_encodings.h"
#include "wallets/bitcoin/proxy/bitcoin_proxy_registration.h"
#include "wallets/bitcoin/tx/address_script.h"

#include <qvcommon/bip39.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

namespace cr = currency_raw;

class AddressValidatorBitcoinTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerBitcoinFamilyProxies(); }

    static HdNode branch() {
        static const HdNode node =
            HdNode::fromSeed(
                qvcommon::bip39::toSeed("abandon abandon abandon abandon abandon abandon abandon "
                                        "abandon abandon abandon abandon about"))
                .derivePath("m/84'/1'/0'/0");
        return node;
    }
};

struct NetworkCase {
    const btc::Network* network;
    int raw;
    bool isTestnet;
};

TEST_F(AddressValidatorBitcoinTest, EveryScriptTypeTheEngineMakesPassesOnItsNetwork) {
    ASSERT_NE(bitcoin(), nullptr);
    const NetworkCase networks[] = {
        {&btc::bitcoinMainnet(), cr::btc, false},
        {&btc::bitcoinTestnet(), cr::btc, true},
        {&btc::litecoinMainnet(), cr::ltc, false},
    };
    const BitcoinAddressType types[] = {BitcoinAddressType::p2pkh, BitcoinAddressType::p2shP2wpkh,
                                        BitcoinAddressType::p2wpkh, BitcoinAddressType::p2wsh,
                                        BitcoinAddressType::p2tr};
    for (const NetworkCase& n : networks) {
        const AddressValidator validator(CryptoCurrency::deserialize(n.raw), n.isTestnet);
        const QString networkName =
            QString::fromLatin1(n.network->name.data(), qsizetype(n.network->name.size()));
        for (BitcoinAddressType type : types) {
            const QString address = generateAddressOfType(type, branch(), 3, *n.network);
            const std::string what = networkName.toStdString() + " " + addressTypeText(type).toStdString();
            EXPECT_TRUE(bitcoin()->addressDecodesOnNetwork(address, networkName)) << what;
            // And back: the output script (as a name record holds it) gives the same address.
            const qvcommon::Bytes script = btc::outputScriptOfAddress(address.toStdString(), *n.network);
            const QByteArray scriptBytes(reinterpret_cast<const char*>(script.data()),
                                         qsizetype(script.size()));
            EXPECT_EQ(bitcoin()->addressOfOutputScript(scriptBytes, networkName), address) << what;
            EXPECT_TRUE(validator.isValid(address)) << what << " " << address.toStdString();
            EXPECT_FALSE(validator.isValid(address + QLatin1Char('!'))) << what;
        }
    }
}

TEST_F(AddressValidatorBitcoinTest, ScriptsWithoutAnAddressFormGiveNone) {
    const QByteArray p2wpkh = QByteArray::fromHex("0014e8df018c7e326cc253faac7e46cdc51e68542c42");
    EXPECT_EQ(bitcoin()->addressOfOutputScript(p2wpkh, QStringLiteral("bitcoinMainnet")),
              QStringLiteral("bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"));
    EXPECT_EQ(bitcoin()->addressOfOutputScript(p2wpkh, QStringLiteral("noSuchNetwork")), std::nullopt);
    for (const char* hex : {"6a0468656c6c6f", "", "0014e8df018c7e326cc253faac7e46cdc51e6854", "51"})
        EXPECT_EQ(
            bitcoin()->addressOfOutputScript(QByteArray::fromHex(hex), QStringLiteral("bitcoinMainnet")),
            std::nullopt)
            << hex;
}

TEST_F(AddressValidatorBitcoinTest, TheEnginesDecodingRescuesCapitalisedSegwitAddresses) {
    const NetworkCase networks[] = {
        {&btc::bitcoinMainnet(), cr::btc, false},
        {&btc::bitcoinTestnet(), cr::btc, true},
        {&btc::litecoinMainnet(), cr::ltc, false},
    };
    int rescued = 0;
    for (const NetworkCase& n : networks) {
        const CryptoCurrency::Ptr currency = CryptoCurrency::deserialize(n.raw);
        const AddressValidator validator(currency, n.isTestnet);
        const TextValidator patternOnly(QString(),
                                        {.pattern = AddressValidator::getPattern(*currency, n.isTestnet)});
        const auto engineDecodes = [&](const QString& text) {
            try {
                btc::decodeAddress(text.toStdString(), *n.network);
                return true;
            } catch (const std::exception&) {
                return false;
            }
        };
        for (BitcoinAddressType type :
             {BitcoinAddressType::p2wpkh, BitcoinAddressType::p2wsh, BitcoinAddressType::p2tr}) {
            const QString capitals = generateAddressOfType(type, branch(), 5, *n.network).toUpper();
            QString broken = capitals;
            broken[broken.size() - 1] =
                broken.back() == QLatin1Char('Q') ? QLatin1Char('P') : QLatin1Char('Q');
            const std::string what = std::string(n.network->name) + " " + capitals.toStdString();
            EXPECT_TRUE(validator.isValid(capitals)) << what;
            for (const QString& text : {capitals, broken})
                EXPECT_EQ(validator.isValid(text), patternOnly.isValid(text) || engineDecodes(text))
                    << what << " as " << text.toStdString();
            rescued += patternOnly.isValid(capitals) ? 0 : 1;
        }
    }
    EXPECT_GT(rescued, 0);
    // Decoding is asked on the validator's network only.
    const QString testSegwit = generateP2WPKHAddress(branch(), 7, btc::bitcoinTestnet()).toUpper();
    EXPECT_FALSE(AddressValidator(CryptoCurrency::deserialize(cr::btc)).isValid(testSegwit));
    EXPECT_FALSE(bitcoin()->addressDecodesOnNetwork(testSegwit, QStringLiteral("noSuchNetwork")));
}

} // namespace
} // namespace qv
