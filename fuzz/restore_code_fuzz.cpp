// Feeds any scanned text, with a chosen wallet type, to the restore-code reader. It may only reject it
// with the failures it documents (ScanValueException, BadMnemonicException, a malformed height or
// document, a key that does not convert, the not-implemented view-only versions); anything else
// escaping, a crash or a sanitizer report is a finding.

#include "core/qova_exception.h"
#include "core_services/key_utils.h"
#include "lifecycle/restore_from_qr_code.h"

#include <qvcommon/bip39.h>

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QStringList& english() {
    static const QStringList words = [] {
        QStringList list;
        for (std::string_view word : qvcommon::wordlists::english)
            list.append(QString::fromLatin1(word.data(), qsizetype(word.size())));
        return list;
    }();
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the manual choice (or none); the rest is the scanned text.
    const int pick = data[0] % 22;
    const std::optional<qv::WalletType> chosen =
        pick == 21 ? std::nullopt : std::optional<qv::WalletType>(static_cast<qv::WalletType>(pick));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    qv::RestoreCodeLookups lookups;
    lookups.englishWordList = [](qv::WalletType) { return english(); };
    lookups.addressOf = [](const QString&, qv::WalletType) -> std::optional<QString> { return std::nullopt; };
    try {
        const qv::RestoredWallet wallet = qv::readRestoreCode(text, chosen, lookups);
        if (wallet.type == qv::WalletType::none && !chosen)
            std::abort();
    } catch (const qv::QovaException&) {
        // ScanValueException, BadMnemonicException, FormatException.
    } catch (const qv::InvalidArgumentError&) {
        // An extended key that does not convert.
    } catch (const qv::UnimplementedError&) {
        // A view-only document of another version or with missing attributes.
    }
    return 0;
}
