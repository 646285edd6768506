// Answers random Jubjub, Pallas and Vesta cases with an independent implementation (pinned in
// tests/package.json). Reads a JSON list of cases on stdin and writes a JSON list of answers, one per case, in
// the same order. Points travel in their 32-byte Zcash encodings, scalars and field elements as little-endian
// hex; "null" stands for "no result".
import { jubjub, jubjub_groupHash, pallas, vesta } from '@noble/curves/misc';
import { expand_message_xmd, isogenyMap } from '@noble/curves/abstract/hash-to-curve';
import { mapToCurveSimpleSWU } from '@noble/curves/abstract/weierstrass';
import { blake2b, blake2s } from '@noble/hashes/blake2';

const hex = (b) => Buffer.from(b).toString('hex');
const bytes = (h) => Uint8Array.from(Buffer.from(h, 'hex'));
const le = (h) => BigInt('0x' + (Buffer.from(h, 'hex').reverse().toString('hex') || '0'));
const leHex = (n) => Buffer.from(n.toString(16).padStart(64, '0'), 'hex').reverse().toString('hex');

// Pallas and Vesta points in the Zcash form: x in 255 little-endian bits, the low bit of y on top.
function swCurve(curve, name, isoA, isoMap) {
    const Fp = curve.Point.Fp;
    const encode = (P) => {
        if (P.is0()) return '00'.repeat(32);
        const { x, y } = P.toAffine();
        const b = Buffer.from(leHex(x), 'hex');
        if (y & 1n) b[31] |= 0x80;
        return b.toString('hex');
    };
    const decode = (h) => {
        const b = Buffer.from(h, 'hex');
        const sign = (b[31] & 0x80) !== 0;
        b[31] &= 0x7f;
        const x = le(b.toString('hex'));
        if (x >= Fp.ORDER) return null;
        if (x === 0n && !sign) return curve.Point.ZERO;
        let y;
        try {
            y = Fp.sqrt(Fp.add(Fp.mul(Fp.sqr(x), x), 5n));
        } catch {
            return null;
        }
        if (((y & 1n) === 1n) !== sign) y = Fp.neg(y);
        return curve.Point.fromAffine({ x, y });
    };
    const swu = mapToCurveSimpleSWU(Fp, { A: isoA, B: 1265n, Z: Fp.neg(13n) });
    const k = isoMap.map((c) => BigInt('0x' + c));
    const iso = isogenyMap(Fp, [
        [k[3], k[2], k[1], k[0]],
        [k[5], k[4], 1n],
        [k[9], k[8], k[7], k[6]],
        [k[12], k[11], k[10], 1n],
    ]);
    const mapToCurve = (u) => {
        const p = swu(u);
        const { x, y } = iso(p.x, p.y);
        return curve.Point.fromAffine({ x, y });
    };
    const hashToField = (msg, dst) => {
        const u = expand_message_xmd(msg, dst, 128, blake2b);
        const toF = (b) => Fp.create(BigInt('0x' + hex(b)));
        return [toF(u.subarray(0, 64)), toF(u.subarray(64, 128))];
    };
    const groupHash = (domain, msg) => {
        const [u0, u1] = hashToField(msg, Buffer.concat([Buffer.from(domain), Buffer.from(`-${name}_XMD:BLAKE2b_SSWU_RO_`)]));
        return mapToCurve(u0).add(mapToCurve(u1));
    };
    return { curve, encode, decode, groupHash, mapToCurve, n: curve.Point.Fn.ORDER, p: Fp.ORDER };
}

const curves = {
    pallas: swCurve(pallas, 'pallas', 0x18354a2eb0ea8c9c49be2d7258370742b74134581a27a59f92bb4b0b657a014bn, [
        '0e38e38e38e38e38e38e38e38e38e38e4081775473d8375b775f6034aaaaaaab',
        '3509afd51872d88e267c7ffa51cf412a0f93b82ee4b994958cf863b02814fb76',
        '17329b9ec525375398c7d7ac3d98fd13380af066cfeb6d690eb64faef37ea4f7',
        '1c71c71c71c71c71c71c71c71c71c71c8102eea8e7b06eb6eebec06955555580',
        '1d572e7ddc099cff5a607fcce0494a799c434ac1c96b6980c47f2ab668bcd71f',
        '325669becaecd5d11d13bf2a7f22b105b4abf9fb9a1fc81c2aa3af1eae5b6604',
        '1a12f684bda12f684bda12f684bda12f7642b01ad461bad25ad985b5e38e38e4',
        '1a84d7ea8c396c47133e3ffd28e7a09507c9dc17725cca4ac67c31d8140a7dbb',
        '3fb98ff0d2ddcadd303216cce1db9ff11765e924f745937802e2be87d225b234',
        '025ed097b425ed097b425ed097b425ed0ac03e8e134eb3e493e53ab371c71c4f',
        '0c02c5bcca0e6b7f0790bfb3506defb65941a3a4a97aa1b35a28279b1d1b42ae',
        '17033d3c60c68173573b3d7f7d681310d976bbfabbc5661d4d90ab820b12320a',
        '40000000000000000000000000000000224698fc094cf91b992d30ecfffffde5',
    ]),
    vesta: swCurve(vesta, 'vesta', 0x267f9b2ee592271a81639c4d96f787739673928c7d01b212c515ad7242eaa6b1n, [
        '38e38e38e38e38e38e38e38e38e38e390205dd51cfa0961a43cd42c800000001',
        '1d935247b4473d17acecf10f5f7c09a2216b8861ec72bd5d8b95c6aaf703bcc5',
        '18760c7f7a9ad20ded7ee4a9cdf78f8fd59d03d23b39cb11aeac67bbeb586a3d',
        '31c71c71c71c71c71c71c71c71c71c71e1c521a795ac8356fb539a6f0000002b',
        '0a2de485568125d51454798a5b5c56b2a3ad678129b604d3b7284f7eaf21a2e9',
        '14735171ee5427780c621de8b91c242a30cd6d53df49d235f169c187d2533465',
        '12f684bda12f684bda12f684bda12f685601f4709a8adcb36bef1642aaaaaaab',
        '2ec9a923da239e8bd6767887afbe04d121d910aefb03b31d8bee58e5fb81de63',
        '19b0d87e16e2578866d1466e9de10e6497a3ca5c24e9ea634986913ab4443034',
        '1ed097b425ed097b425ed097b425ed098bc32d36fb21a6a38f64842c55555533',
        '2f44d6c801c1b8bf9e7eb64f890a820c06a767bfc35b5bac58dfecce86b2745e',
        '3d59f455cafc7668252659ba2b546c7e926847fb9ddd76a1d43d449776f99d2f',
        '40000000000000000000000000000000224698fc0994a8dd8c46eb20fffffde5',
    ]),
};

const jubjubDecode = (h) => {
    try {
        return jubjub.Point.fromBytes(bytes(h));
    } catch {
        return null;
    }
};
const mul = (P, k, n) => (k % n === 0n ? P.multiply(1n).subtract(P) : P.multiply(k % n));

function answer(c) {
    switch (c.kind) {
        case 'jubjub': {
            // add, double, scalar multiplication and the encodings, from a base point and two scalars
            const B = jubjub.Point.fromBytes(bytes(c.base));
            const n = jubjub.Point.Fn.ORDER;
            const A = mul(B, le(c.a), n), C = mul(B, le(c.b), n);
            return [hex(A.toBytes()), hex(A.add(C).toBytes()), hex(A.double().toBytes())];
        }
        case 'pallas':
        case 'vesta': {
            const k = curves[c.kind];
            const B = k.decode(c.base);
            const A = mul(B, le(c.a), k.n), C = mul(B, le(c.b), k.n);
            return [k.encode(A), k.encode(A.add(C)), k.encode(A.double())];
        }
        case 'decode': {
            // An arbitrary encoding: the point it decodes to, re-encoded, or null.
            const P = c.curve === 'jubjub' ? jubjubDecode(c.bytes) : curves[c.curve].decode(c.bytes);
            if (P === null) return null;
            return c.curve === 'jubjub' ? hex(P.toBytes()) : curves[c.curve].encode(P);
        }
        case 'jubjub_group_hash': {
            try {
                return hex(jubjub_groupHash(bytes(c.msg), bytes(c.domain)).toBytes());
            } catch {
                return null;
            }
        }
        case 'group_hash':
            return curves[c.curve].encode(curves[c.curve].groupHash(bytes(c.domain), bytes(c.msg)));
        case 'map_to_curve':
            return curves[c.curve].encode(curves[c.curve].mapToCurve(le(c.u) % curves[c.curve].p));
        case 'blake2s':
            return hex(blake2s(bytes(c.msg), { personalization: bytes(c.personal), dkLen: 32 }));
        case 'blake2b':
            return hex(blake2b(bytes(c.msg), { personalization: bytes(c.personal), dkLen: c.len }));
        default:
            throw new Error(`unknown case ${c.kind}`);
    }
}

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const cases = JSON.parse(Buffer.concat(chunks).toString('utf8'));
process.stdout.write(JSON.stringify(cases.map(answer)));
