// Checks Bitcoin Cash transactions with an independent BCH virtual machine (pinned in tests/package.json).
// Reads a JSON list of {name, tx (hex), spent: [{value, script (hex)}]} on stdin and writes one line per
// transaction: its name, a tab, and "ok" or the machine's reason for refusing it.
import { createVirtualMachineBCH, decodeTransaction, hexToBin } from '@bitauth/libauth';

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const cases = JSON.parse(Buffer.concat(chunks).toString('utf8'));
const vm = createVirtualMachineBCH(true);
for (const c of cases) {
    const transaction = decodeTransaction(hexToBin(c.tx));
    if (typeof transaction === 'string') {
        console.log(`${c.name}\tdecode: ${transaction}`);
        continue;
    }
    const sourceOutputs = c.spent.map((o) => ({ lockingBytecode: hexToBin(o.script), valueSatoshis: BigInt(o.value) }));
    const result = vm.verify({ transaction, sourceOutputs });
    console.log(`${c.name}\t${result === true ? 'ok' : result}`);
}
