// The texts scanned from an air-gapped signer's animated QR code, as raw lines or as valid "ur:psbt/"
// parts, so the fuzzer reaches the PSBT reader, and then what the broadcast of that answer does before
// it sends anything: the signed PSBT read again and its final transaction extracted and parsed. Only the
// reader errors the answer documents may come out.
#include "scanned_ur_texts.h"

#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "wallets/bitcoin/psbt/psbt_signer.h"
#include "wallets/bitcoin/tx/transaction.h"

#include "psbt/buffer.h"
#include "psbt/psbt_conversion.h"
#include "qvur/cbor.h"

using namespace qvcommon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    try {
        const auto answer = qv::btc::readSignerAnswer(scannedUrTexts(data, size, "psbt"));
        if (!answer.isRawTransaction) {
            PsbtV2 psbt;
            qv::btc::PsbtSigner::deserializeV0(psbt, answer.bytes);
            (void)qv::btc::Transaction::parse(extract(psbt));
        }
    } catch (const qv::btc::ScanValueException&) {
    } catch (const PsbtError&) {
    } catch (const CryptoError&) {
    } catch (const ur::CborError&) {
    }
    return 0;
}
