// Writes the Curve25519 fixture of the Trezor host tests with an implementation independent of ours
// (@noble/curves, pinned in tests/package.json): X25519 evaluations on reproducible random scalars and
// u-coordinates (top bits included), and Elligator 2 images (the u-coordinate of the curve25519 map of
// RFC 9380) of reproducible random 32-byte inputs. The fixture is committed and the tests read only it.
// Run from tests/: node oracles/curve25519_fixture.mjs [output path]
import { ed25519, ed25519_hasher, x25519 } from '@noble/curves/ed25519';
import { sha256 } from '@noble/hashes/sha2';
import { writeFileSync } from 'fs';
import { fileURLToPath } from 'url';

const COUNT = 1000;
const p = 2n ** 255n - 19n;
const A = 486662n;

const hex = (b) => Buffer.from(b).toString('hex');
const le = (b) => BigInt('0x' + (Buffer.from(b).reverse().toString('hex') || '0'));
const leHex = (n) => Buffer.from(n.toString(16).padStart(64, '0'), 'hex').reverse().toString('hex');
const mod = (n) => ((n % p) + p) % p;
const powMod = (b, e) => {
    let r = 1n;
    for (b = mod(b); e > 0n; e >>= 1n, b = mod(b * b)) if (e & 1n) r = mod(r * b);
    return r;
};
const inv = (n) => powMod(n, p - 2n);
// Reproducible bytes: SHA-256 of a label, so that a rerun writes the same file.
const draw = (label) => sha256(new TextEncoder().encode(label));

// The library's map to curve25519 is reached through its edwards25519 map, which hands the mapped point
// to Point.fromAffine before clearing the cofactor: take the point there, and go back to the Montgomery
// u-coordinate with the birational map u = (1 + y) / (1 - y).
function elligator2(input) {
    const u = mod(le(input) & (2n ** 255n - 1n));
    const Point = ed25519.Point;
    const original = Point.fromAffine;
    let mapped = null;
    Point.fromAffine = function (affine) {
        if (mapped === null) mapped = affine;
        return original.call(this, affine);
    };
    try {
        ed25519_hasher.mapToCurve([u]);
    } finally {
        Point.fromAffine = original;
    }
    const y = mod(mapped.y);
    if (y === 1n) throw new Error(`input ${hex(input)} maps to the identity`);
    const uM = mod((1n + y) * inv(1n - y));
    // The image is on the curve: u^3 + A u^2 + u is a square (Euler's criterion).
    const rhs = mod(uM * uM * uM + A * uM * uM + uM);
    if (rhs !== 0n && powMod(rhs, (p - 1n) / 2n) !== 1n) throw new Error('image off the curve');
    return leHex(uM);
}

const fixture = { x25519: [], elligator2: [] };
for (let i = 0; i < COUNT; i++) {
    const scalar = draw(`x25519/scalar/${i}`);
    const u = draw(`x25519/u/${i}`);
    fixture.x25519.push({ scalar: hex(scalar), u: hex(u), result: hex(x25519.scalarMult(scalar, u)) });
}
for (let i = 0; i < COUNT; i++) {
    const input = draw(`elligator2/${i}`);
    fixture.elligator2.push({ input: hex(input), u: elligator2(input) });
}

const out = process.argv[2] ?? fileURLToPath(new URL('../../app/hardware/trezor_host/tests/fixtures/curve25519_oracle.json', import.meta.url));
// One case a line keeps the file small and its diffs readable.
const list = (cases) => '[\n' + cases.map((c) => '  ' + JSON.stringify(c)).join(',\n') + '\n ]';
writeFileSync(out, `{\n "x25519": ${list(fixture.x25519)},\n "elligator2": ${list(fixture.elligator2)}\n}\n`);
