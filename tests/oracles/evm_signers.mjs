// Who signed what, by ethers (pinned in tests/package.json), apart from the wallet's own code. Reads a
// JSON array on stdin of {message, signature} (an EIP-191 personal message, its UTF-8 text) or
// {typedData, signature} (an EIP-712 document); prints one checksummed address or error text per entry.
import { verifyMessage, verifyTypedData } from 'ethers';

function reachable(types, root) {
    const out = {};
    const todo = [root];
    while (todo.length) {
        const name = todo.pop();
        if (out[name] || !types[name]) continue;
        out[name] = types[name];
        for (const field of types[name]) todo.push(field.type.replace(/\[.*$/, ''));
    }
    return out;
}

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
const entries = JSON.parse(Buffer.concat(chunks).toString('utf8'));
const answers = entries.map((e) => {
    try {
        if (e.typedData === undefined) return verifyMessage(e.message, e.signature);
        const doc = JSON.parse(e.typedData);
        const types = reachable(doc.types, doc.primaryType);
        delete types.EIP712Domain;
        // ethers hashes the domain by its own field rules, which match a document that lists its
        // domain fields in the standard order.
        return verifyTypedData(doc.domain, types, doc.message, e.signature);
    } catch (error) {
        return `error: ${error.shortMessage ?? error.message}`;
    }
});
console.log(JSON.stringify(answers));
