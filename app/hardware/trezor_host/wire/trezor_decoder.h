#pragma once
// Turns each packet a transport receives into a package and merges the packets of one message.
// Packets come from a device: a packet shorter than the header it must carry, or a THP length below
// the 4 CRC bytes, fails with `ByteReaderError`; nothing is read past the end.

#include "hardware/trezor_host/wire/trezor_package.h"
#include "qvcommon/bytes.h"

#include <span>
#include <stdexcept>

namespace qvtrezor {

// A THP reassembly with no THP first packet among its packages.
class TrezorReassemblyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

struct TrezorDecoder {
    static TrezorPackage decodePackage(qvcommon::ByteView packet);
    // The data of all packages in order; type and declared length of the first when it is a version-1
    // first packet (0 and 0 otherwise). The data is not cut to the declared length.
    static TrezorPackageV1 reconstructV1Payload(std::span<const TrezorPackage> packages);
    // The data of all packages in order under the headers of the last THP first packet; once the data
    // holds L bytes, the first L - 4 are the payload, the next 4 the CRC and the rest padding.
    static TrezorPackageV2 reconstructV2Payload(std::span<const TrezorPackage> packages);
};

} // namespace qvtrezor
