// EIP-712 hashes of typed-data documents by ethers (pinned in tests/package.json), apart from the
// wallet's own code. Reads a JSON array of documents on stdin; prints one answer per document:
// {encodeType, domainSeparator, messageHash, digest} or {error}.
import { TypedDataEncoder, concat, keccak256 } from 'ethers';

// ethers wants exactly the types that the root type reaches, so the rest of the document is left out.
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
const documents = JSON.parse(Buffer.concat(chunks).toString('utf8'));
const answers = documents.map((doc) => {
    try {
        const domainTypes = reachable(doc.types, 'EIP712Domain');
        const domainSeparator = TypedDataEncoder.from(domainTypes).hashStruct('EIP712Domain', doc.domain);
        let encodeType = TypedDataEncoder.from(domainTypes).encodeType('EIP712Domain');
        let messageHash = null;
        if (doc.primaryType !== 'EIP712Domain') {
            const messageTypes = reachable(doc.types, doc.primaryType);
            const encoder = TypedDataEncoder.from(messageTypes);
            encodeType = encoder.encodeType(doc.primaryType);
            messageHash = encoder.hashStruct(doc.primaryType, doc.message);
        }
        const digest = keccak256(concat(['0x1901', domainSeparator, ...(messageHash ? [messageHash] : [])]));
        return { encodeType, domainSeparator, messageHash, digest };
    } catch (error) {
        return { error: error.shortMessage ?? error.message };
    }
});
console.log(JSON.stringify(answers));
