// The texts scanned from an air-gapped signer's animated QR code, as raw lines or as valid "ur:psbt/"
// parts, so the fuzzer reaches the PSBT reader. Only the reader errors the answer documents may come
// out.
#include "scanned_ur_texts.h"

#include "wallets/bitcoin/psbt/psbt_qr.h"

#include "psbt/buffer.h"
#include "qvur/cbor.h"

using namespace qvcommon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    try {
        (void)qv::btc::readSignerAnswer(scannedUrTexts(data, size, "psbt"));
    } catch (const qv::btc::ScanValueException&) {
    } catch (const PsbtError&) {
    } catch (const CryptoError&) {
    } catch (const ur::CborError&) {
    }
    return 0;
}
