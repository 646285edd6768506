// Judges Solana signatures and signed transactions with @solana/web3.js (pinned in tests/package.json), which
// reads the transactions and compiles the instruction lists by its own rules. Reads a JSON list of cases on
// stdin and writes a JSON list of answers, one per case, in the same order: "ok" or what is wrong.
//   {kind: "message", message (base64), signature (base58), address}
//   {kind: "transaction", transaction (base64), signature, address}: the signature of its message
//   {kind: "instructions", params: {feePayer, recentBlockhash, instructions}, signature, address}
//   {kind: "signed", transaction (base64), address}: the address signs and its slot holds a valid signature
//   {kind: "curve", address}: "on" or "off" the ed25519 curve
import { PublicKey, Transaction, TransactionInstruction, VersionedTransaction } from '@solana/web3.js';
import { ed25519 } from '@noble/curves/ed25519';
import bs58 from 'bs58';

const b64 = (t) => Uint8Array.from(Buffer.from(t, 'base64'));
const verify = (signature, message, address) =>
    ed25519.verify(signature, message, new PublicKey(address).toBytes()) ? 'ok' : 'bad signature';

function judge(c) {
    switch (c.kind) {
        case 'message':
            return verify(bs58.decode(c.signature), b64(c.message), c.address);
        case 'transaction': {
            const tx = VersionedTransaction.deserialize(b64(c.transaction));
            return verify(bs58.decode(c.signature), tx.message.serialize(), c.address);
        }
        case 'instructions': {
            const tx = new Transaction({
                feePayer: new PublicKey(c.params.feePayer),
                recentBlockhash: c.params.recentBlockhash,
            });
            for (const i of c.params.instructions)
                tx.add(new TransactionInstruction({
                    programId: new PublicKey(i.programId),
                    data: Buffer.from(i.data),
                    keys: i.keys.map((k) => ({ pubkey: new PublicKey(k.pubkey), isSigner: k.isSigner,
                                               isWritable: k.isWritable })),
                }));
            return verify(bs58.decode(c.signature), tx.serializeMessage(), c.address);
        }
        case 'signed': {
            const tx = VersionedTransaction.deserialize(b64(c.transaction));
            const signers = tx.message.staticAccountKeys.slice(0, tx.message.header.numRequiredSignatures);
            const slot = signers.findIndex((k) => k.toBase58() === c.address);
            if (slot < 0) return 'not a signer';
            return verify(tx.signatures[slot], tx.message.serialize(), c.address);
        }
        case 'curve':
            return PublicKey.isOnCurve(new PublicKey(c.address).toBytes()) ? 'on' : 'off';
        default:
            return 'unknown kind';
    }
}

let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', () => {
    const answers = JSON.parse(input).map((c) => {
        try {
            return judge(c);
        } catch (e) {
            return 'error: ' + e.message;
        }
    });
    process.stdout.write(JSON.stringify(answers));
});
