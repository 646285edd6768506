// Whether an EVM personal message ("\x19Ethereum Signed Message:\n" + length + message) was signed by the
// address, checked with ethers (pinned in tests/package.json), apart from the wallet's own code.
// Reads {message, signature, address} as JSON on stdin; prints "ok" or the reason it refuses.
import { getAddress, verifyMessage } from 'ethers';

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const check = JSON.parse(Buffer.concat(chunks).toString('utf8'));
try {
    const signature = /^0x/i.test(check.signature) ? check.signature : `0x${check.signature}`;
    const signer = verifyMessage(check.message, signature);
    console.log(signer === getAddress(check.address) ? 'ok' : `signed by ${signer}`);
} catch (error) {
    console.log(`unreadable signature: ${error.shortMessage ?? error.message}`);
}
