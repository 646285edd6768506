// Answers BIP32-Ed25519 derivations in the form Ledger devices use, written afresh on the hashes pinned in
// tests/package.json. Reads a JSON list of cases {seed, path} on stdin (seed hex, path of numbers) and writes
// a JSON list of answers {kl, kr, c} (hex), one per case, in the same order, and the node's public key (kL
// times the ed25519 base point) as a check that kL is the scalar a device signs with.
import { hmac } from '@noble/hashes/hmac';
import { sha256, sha512 } from '@noble/hashes/sha2';
import { ed25519 } from '@noble/curves/ed25519';

const hex = (b) => Buffer.from(b).toString('hex');
const bytes = (h) => Uint8Array.from(Buffer.from(h, 'hex'));
const le = (b) => BigInt('0x' + (Buffer.from(b).reverse().toString('hex') || '0'));
const leBytes = (n, len) => {
    const out = new Uint8Array(len);
    for (let i = 0; i < len; i++) {
        out[i] = Number(n & 0xffn);
        n >>= 8n;
    }
    return out;
};
const key = new TextEncoder().encode('ed25519 seed');
const concat = (...parts) => {
    const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
    let o = 0;
    for (const p of parts) {
        out.set(p, o);
        o += p.length;
    }
    return out;
};

function root(seed) {
    const c = hmac(sha256, key, concat(Uint8Array.of(1), seed));
    let i = hmac(sha512, key, seed);
    while (i[31] & 0x20) i = hmac(sha512, key, i);
    const kl = Uint8Array.from(i.slice(0, 32));
    const kr = Uint8Array.from(i.slice(32));
    kl[0] &= 0xf8;
    kl[31] = (kl[31] & 0x3f) | 0x40;
    return { kl, kr, c };
}

function child(node, index) {
    const idx = leBytes(BigInt(index), 4);
    const z = hmac(sha512, node.c, concat(Uint8Array.of(0), node.kl, node.kr, idx));
    const cc = hmac(sha512, node.c, concat(Uint8Array.of(1), node.kl, node.kr, idx)).slice(32);
    const mod = 1n << 256n;
    const kl = (8n * le(z.slice(0, 28)) + le(node.kl)) % mod;
    const kr = (le(z.slice(32)) + le(node.kr)) % mod;
    return { kl: leBytes(kl, 32), kr: leBytes(kr, 32), c: cc };
}

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const cases = JSON.parse(Buffer.concat(chunks).toString('utf8'));
const answers = cases.map(({ seed, path }) => {
    let node = root(bytes(seed));
    for (const index of path) node = child(node, index);
    const scalar = le(node.kl) % ed25519.CURVE.n;
    const pub = scalar === 0n ? null : hex(ed25519.ExtendedPoint.BASE.multiply(scalar).toRawBytes());
    return { kl: hex(node.kl), kr: hex(node.kr), c: hex(node.c), pub };
});
process.stdout.write(JSON.stringify(answers));
