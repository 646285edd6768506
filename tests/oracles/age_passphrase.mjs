// An independent age v1 implementation for the interop tests: reads a JSON array of cases on stdin,
// {"op":"encrypt","passphrase":P,"data":HEX[,"workFactor":N]} or {"op":"decrypt","passphrase":P,"file":HEX},
// and writes one answer per case: {"ok":true,"hex":HEX} or {"ok":false,"error":TEXT}.
import { Encrypter, Decrypter } from "age-encryption";

const fromHex = (h) => Uint8Array.from(h.match(/../g) ?? [], (b) => parseInt(b, 16));
const toHex = (b) => Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");

let input = "";
for await (const chunk of process.stdin) input += chunk;
const answers = [];
for (const c of JSON.parse(input)) {
    try {
        if (c.op === "encrypt") {
            const e = new Encrypter();
            e.setPassphrase(c.passphrase);
            if (c.workFactor) e.setScryptWorkFactor(c.workFactor);
            answers.push({ ok: true, hex: toHex(await e.encrypt(fromHex(c.data))) });
        } else if (c.op === "decrypt") {
            const d = new Decrypter();
            d.addPassphrase(c.passphrase);
            answers.push({ ok: true, hex: toHex(await d.decrypt(fromHex(c.file))) });
        } else {
            answers.push({ ok: false, error: `unknown op ${c.op}` });
        }
    } catch (err) {
        answers.push({ ok: false, error: String(err && err.message ? err.message : err) });
    }
}
process.stdout.write(JSON.stringify(answers));
