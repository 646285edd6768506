#include "io/crypt.h"

#include "age/age.h"

namespace zenvik::io {

qvcommon::Bytes encrypt(std::string_view passphrase, qvcommon::ByteView data) {
    const qvcommon::SecureBytes secret = qvcommon::toSecure(qvcommon::view(passphrase));
    try {
        return qvage::encrypt(secret, data);
    } catch (const std::exception& e) {
        throw CryptError(e.what());
    }
}

qvcommon::SecureBytes decrypt(std::string_view passphrase, qvcommon::ByteView data) {
    const qvcommon::SecureBytes secret = qvcommon::toSecure(qvcommon::view(passphrase));
    try {
        return qvage::decrypt(secret, data);
    } catch (const std::exception& e) {
        throw CryptError(e.what());
    }
}

} // namespace zenvik::io
