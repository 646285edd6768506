#pragma once
// BBQr frames of a PSBT for air-gapped signers: hex encoding ("H"), file type PSBT ("P"), encode only.
// Every character of a frame is in the QR alphanumeric set: hex and base-36 digits in upper case.

#include "qvcommon/bytes.h"

#include <string>
#include <vector>

namespace qvcommon::ur {

// The header's two base-36 digits cannot count more frames than this.
inline constexpr std::size_t kBbqrMaxFrames = 36 * 36 - 1;
inline constexpr std::size_t kBbqrMaxFrameContent = 160;

// Two upper-case base-36 digits, "0"-padded; a value above kBbqrMaxFrames is a std::invalid_argument.
std::string bbqrBase36(std::size_t value);

class BBQRPsbt {
public:
    // An empty transaction, or one needing more than kBbqrMaxFrames frames, is a std::invalid_argument.
    explicit BBQRPsbt(ByteView transaction);

    static std::string encoding() { return "H"; }
    static std::string fileType() { return "P"; }

    // Slices of at most 160 characters, of even length, the last one ending the payload.
    static std::vector<std::string> strsplit(const std::string& payload);

    // The transaction in upper-case hex.
    const std::string& payload() const { return m_payload; }
    const std::vector<std::string>& allContents() const { return m_contents; }
    std::size_t frameCount() const { return m_contents.size(); }

    std::size_t currentFrame() const { return m_current % m_contents.size(); }
    void setCurrentFrame(std::size_t frame) { m_current = frame; }
    void advance() { ++m_current; }

    const std::string& content() const { return m_contents[currentFrame()]; }
    std::string qrCodeCount() const { return bbqrBase36(frameCount()); }
    std::string qrCodeCurrent() const { return bbqrBase36(currentFrame()); }
    std::string asString() const;

    // Every frame, numbered 0 to n-1, as the signer reads them in turn.
    std::vector<std::string> frames() const;

private:
    std::string m_payload;
    std::vector<std::string> m_contents;
    std::size_t m_current = 0;
};

} // namespace qvcommon::ur
