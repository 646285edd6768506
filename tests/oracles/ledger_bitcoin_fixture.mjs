// Writes the fixture of the Ledger Bitcoin client tests from npm ledger-bitcoin (pinned in
// tests/package.json), used as a black box: its client talks to a scripted device below that records
// every APDU and asks client commands, so the fixture holds the APDUs that client sends, the answers
// its client-command interpreter gives, and the keys root of its wallet policy serialization.
// The fixture is committed and the tests read only it.
// Run from tests/: node oracles/ledger_bitcoin_fixture.mjs [output path]
import { AppClient, DefaultWalletPolicy, PsbtV2, WalletPolicy } from 'ledger-bitcoin';
import { createHash } from 'crypto';
import { writeFileSync } from 'fs';
import { fileURLToPath } from 'url';

const sha256 = (b) => createHash('sha256').update(b).digest();
const hex = (b) => Buffer.from(b).toString('hex');
const leaf = (b) => sha256(Buffer.concat([Buffer.from([0]), b]));
const varint = (n) => (n < 0xfd ? Buffer.from([n]) : Buffer.from([0xfd, n & 0xff, n >> 8]));
const bytes = (n, seed) => Buffer.from(Array.from({ length: n }, (_, k) => (k * 7 + seed) & 0xff));
const status = (sw) => Buffer.from([sw >> 8, sw & 0xff]);

// A device whose request handler is a generator: it yields the client commands it asks (each answer
// comes back from yield) and returns its final reply.
class ScriptedDevice {
    constructor() {
        this.apdus = [];
        this.commands = [];
        this.flow = null;
        this.handlers = {};
    }
    async send(cla, ins, p1, p2, data = Buffer.alloc(0)) {
        this.apdus.push(hex(Buffer.concat([Buffer.from([cla, ins, p1, p2, data.length]), data])));
        let step;
        if (cla === 0xf8) {
            this.commands[this.commands.length - 1].response = hex(data);
            step = this.flow.next(data);
        } else {
            const handler = this.handlers[ins];
            if (!handler) return status(0x6d00);
            this.flow = handler(data);
            step = this.flow.next();
        }
        if (step.done) return step.value;
        this.commands.push({ request: hex(step.value) });
        return Buffer.concat([step.value, status(0xe000)]);
    }
}

const fingerprint = Buffer.from('f5acc2fd', 'hex');
const xpub = 'xpub6CatWdiZiodmUeTDp8LT5or8nmbKNcuyvz7WyksVFkKB4RHwCD3XyuvPEbvqAQY3rAPshWcMLoP2fMFMKHPJ4ZeZXYVUhLv1VMrjPC7PW6V';
const key = "[f5acc2fd/84'/0'/0']" + xpub;

async function main(out) {
    const device = new ScriptedDevice();
    const client = new AppClient(device);
    const fixture = {};

    // Keys and the fingerprint.
    device.handlers[0x00] = function* () {
        return Buffer.concat([Buffer.from(xpub, 'ascii'), status(0x9000)]);
    };
    device.handlers[0x05] = function* () {
        return Buffer.concat([fingerprint, status(0x9000)]);
    };
    fixture.xpub = { path: "m/84'/0'/0'", apdu: null };
    await client.getExtendedPubkey("m/84'/0'/0'", false);
    fixture.xpub.apdu = device.apdus.at(-1);
    await client.getMasterFingerprint();
    fixture.fingerprintApdu = device.apdus.at(-1);

    // The policy's keys root: the last 32 bytes of its serialization, over the key text with "/**".
    const policyBytes = new WalletPolicy('', 'wpkh(@0)', [key + '/**']).serialize();
    fixture.policy = { key: key + '/**', keysRoot: hex(policyBytes.subarray(policyBytes.length - 32)) };

    // A message of 130 bytes: the device asks for each chunk's proof and preimage.
    const message = bytes(130, 3);
    device.handlers[0x10] = function* (data) {
        const levels = data[0];
        const root = data.subarray(1 + 4 * levels + 1);
        for (let i = 0; i < 3; ++i) {
            const proof = yield Buffer.concat([Buffer.from([0x41]), root, Buffer.from([3, i])]);
            yield Buffer.concat([Buffer.from([0x40, 0x00]), proof.subarray(0, 32)]);
        }
        return Buffer.concat([Buffer.from([0x1f]), bytes(64, 9), status(0x9000)]);
    };
    const before = device.commands.length;
    await client.signMessage(message, "m/84'/0'/0'/0/3");
    fixture.message = {
        hex: hex(message),
        path: "m/84'/0'/0'/0/3",
        apdu: device.apdus.find((a) => a.startsWith('e110')),
        commands: device.commands.slice(before),
    };

    // PSBTs: the device reads input 0's commitment, looks up its previous transaction (a 300-byte
    // preimage, then the queue), asks for a key that is not there, reads output 0's commitment, and
    // refuses.
    const psbts = [];
    for (const inputs of [1, 3]) {
        const psbt = new PsbtV2();
        psbt.setGlobalTxVersion(2);
        psbt.setGlobalFallbackLocktime(0);
        psbt.setGlobalInputCount(inputs);
        psbt.setGlobalOutputCount(1);
        psbt.setGlobalPsbtVersion(2);
        for (let i = 0; i < inputs; ++i) {
            psbt.setInputPreviousTxId(i, bytes(32, 17 + i));
            psbt.setInputOutputIndex(i, i);
            psbt.setInputSequence(i, 0xfffffffd);
            psbt.setInputNonWitnessUtxo(i, bytes(300, 40 + i));
            psbt.setInputBip32Derivation(i, Buffer.concat([Buffer.from([2]), bytes(32, 60 + i)]), fingerprint, [
                0x80000054, 0x80000000, 0x80000000, 0, i,
            ]);
        }
        psbt.setOutputAmount(0, 90000);
        psbt.setOutputScript(0, Buffer.concat([Buffer.from([0x00, 0x14]), bytes(20, 90)]));

        device.handlers[0x04] = function* (data) {
            let at = data[0] < 0xfd ? 1 : 3;
            at += 64;
            const inCount = data[at];
            const inputsRoot = data.subarray(at + 1, at + 33);
            const outCount = data[at + 33];
            const outputsRoot = data.subarray(at + 34, at + 66);
            const inLeaf = (yield Buffer.concat([Buffer.from([0x41]), inputsRoot, Buffer.from([inCount, 0])])).subarray(0, 32);
            const commitment = (yield Buffer.concat([Buffer.from([0x40, 0x00]), inLeaf])).subarray(2, 2 + 66).subarray(1);
            const size = commitment[0];
            const keysRoot = commitment.subarray(1, 33);
            const valuesRoot = commitment.subarray(33, 65);
            const found = yield Buffer.concat([Buffer.from([0x42]), keysRoot, leaf(Buffer.from([0x00]))]);
            const index = found[1];
            const valueLeaf = (yield Buffer.concat([Buffer.from([0x41]), valuesRoot, Buffer.from([size, index])])).subarray(0, 32);
            const first = yield Buffer.concat([Buffer.from([0x40, 0x00]), valueLeaf]);
            let got = first[3];
            while (got < 300) {
                const more = yield Buffer.from([0xa0]);
                got += more[0];
            }
            yield Buffer.concat([Buffer.from([0x42]), keysRoot, leaf(Buffer.from([0x13]))]);
            const outLeaf = (yield Buffer.concat([Buffer.from([0x41]), outputsRoot, Buffer.from([outCount, 0])])).subarray(0, 32);
            yield Buffer.concat([Buffer.from([0x40, 0x00]), outLeaf]);
            return status(0x6985);
        };
        const start = device.commands.length;
        const base64 = psbt.serialize().toString('base64');
        // The refusal ends the request; whether this client raises it does not matter here.
        await client.signPsbt(psbt, new DefaultWalletPolicy('wpkh(@0/**)', key), null).catch(() => {});
        psbts.push({
            psbt: base64,
            apdu: device.apdus.filter((a) => a.startsWith('e104')).at(-1),
            commands: device.commands.slice(start),
        });
    }
    fixture.psbts = psbts;
    writeFileSync(out, JSON.stringify(fixture, null, 1) + '\n');
}

const here = fileURLToPath(new URL('.', import.meta.url));
await main(process.argv[2] ?? here + '../../app/hardware/ledger_bitcoin/tests/fixtures/ledger_bitcoin_oracle.json');
