#pragma once
// The ramp fakes' check of a wallet's signature, apart from the wallet's own code: each check runs one
// small program of signature_oracle/: ethers under node for an EVM personal message, Debian's ecdsa
// library under /usr/bin/python3 for a Bitcoin signed message. A program that cannot run refuses.

#include <QObject>
#include <QString>

#include <functional>

namespace qv::test {

enum class SignedMessageFamily { evm, bitcoin };

struct SignatureCheck {
    SignedMessageFamily family = SignedMessageFamily::evm;
    QString message;
    // 65 bytes: hex (with or without "0x") for EVM, Base64 for Bitcoin.
    QString signature;
    QString address;
};

// "ok" when the address signed the message, else why not. `done` runs on `context`'s thread once the
// program ended; never when `context` is gone by then.
void checkSignature(const SignatureCheck& check, QObject* context, std::function<void(QString verdict)> done);
// The same, waiting for the program.
QString checkSignatureNow(const SignatureCheck& check);

} // namespace qv::test
