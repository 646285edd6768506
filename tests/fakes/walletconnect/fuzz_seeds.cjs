// Writes the seeds of fuzz_walletconnect with the pinned SDK: node fuzz_seeds.cjs ../../../fuzz/seeds/fuzz_walletconnect
const fs = require('fs');
const path = require('path');
const utils = require('@walletconnect/utils');
const { x25519 } = require('@noble/curves/ed25519');
const out = process.argv[2];
const hex = (b) => Buffer.from(b).toString('hex');
const key1 = '01'.repeat(32);
const receiverPriv = Buffer.from('02'.repeat(32), 'hex');
const receiverPub = hex(x25519.getPublicKey(receiverPriv));
const senderPriv = '03'.repeat(32);
const senderPub = hex(x25519.getPublicKey(Buffer.from(senderPriv, 'hex')));
const iss = 'did:pkh:eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb';
const recap = 'urn:recap:' + Buffer.from(JSON.stringify({ att: { eip155: { 'request/personal_sign': [{}], 'request/eth_sendTransaction': [{}] } } })).toString('base64');
const authPayload = { type: 'caip122', chains: ['eip155:1', 'eip155:10'], domain: 'dapp.example.test', aud: 'https://dapp.example.test/login',
    version: '1', nonce: 'a1b2c3d4e5', iat: '2026-12-31T12:00:00.000Z', statement: 'Sign in to the example dapp.', resources: [recap] };
const proposal = { id: 1767182400000123, jsonrpc: '2.0', method: 'wc_sessionPropose', params: {
    requiredNamespaces: { eip155: { chains: ['eip155:1'], methods: ['personal_sign'], events: ['chainChanged'] } },
    optionalNamespaces: { eip155: { chains: ['eip155:137', 'eip155:10'], methods: ['eth_sendTransaction'], events: ['accountsChanged'] }, 'solana:5eykt4UsFv8P8NJdTREpY1vzqKqZKvdp': { methods: ['solana_signMessage'], events: [] } },
    relays: [{ protocol: 'irn' }], proposer: { publicKey: senderPub, metadata: { name: 'Example dapp', description: '', url: 'https://dapp.example.test', icons: [] } },
    expiryTimestamp: 1767182700 } };
const auth = { id: 1767182400000124, jsonrpc: '2.0', method: 'wc_sessionAuthenticate', params: {
    authPayload, requester: { publicKey: senderPub, metadata: { name: 'Example dapp', description: '', url: 'https://dapp.example.test', icons: [] } }, expiryTimestamp: 1767182700 } };
const request = { id: 1767182400000125, jsonrpc: '2.0', method: 'wc_sessionRequest', params: { chainId: 'eip155:1', request: { method: 'personal_sign', params: ['0x68656c6c6f', '0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb'] } } };
const write = (name, data) => fs.writeFileSync(path.join(out, name), data);
write('pairing_uri', utils.formatUri({ protocol: 'wc', version: 2, topic: utils.hashKey(key1), symKey: key1, relay: { protocol: 'irn' }, expiryTimestamp: 1767182700, methods: ['wc_sessionPropose', 'wc_sessionAuthenticate'] }));
write('proposal.json', JSON.stringify(proposal.params));
write('authenticate.json', JSON.stringify(auth.params));
const iv = '0a'.repeat(12);
const type0 = utils.encrypt({ type: 0, symKey: key1, message: JSON.stringify(request), iv });
write('type0_wire', type0);
write('relay_push', JSON.stringify({ id: 1767182400000999, jsonrpc: '2.0', method: 'irn_subscription', params: {
    id: 'a'.repeat(64), data: { topic: utils.hashKey(key1), message: type0, publishedAt: 1767182400000, tag: 1108 } } }));
write('relay_answer', JSON.stringify({ id: 1767182400001000, jsonrpc: '2.0', error: { code: -32600, message: 'Invalid topic' } }));
write('type0_bytes', Buffer.from(type0, 'base64'));
const symKey = utils.deriveSymKey(senderPriv, receiverPub);
const type1 = utils.encrypt({ type: 1, symKey, senderPublicKey: senderPub, message: JSON.stringify(auth), iv });
write('type1_wire', type1);
write('type1_bytes', Buffer.from(type1, 'base64'));
// Bodies the Sign client reads on a session topic, and a sign-in answer with its CACAO.
const accounts = ['eip155:1:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb', 'eip155:137:0xab16a96d359ec26a11e2c2b3d8f8b8942d5bfcdb'];
write('proposal_body.json', JSON.stringify({ ...proposal, params: { ...proposal.params, proposer: { ...proposal.params.proposer,
    metadata: { ...proposal.params.proposer.metadata, redirect: { native: 'exampledapp://wc', universal: 'https://dapp.example.test/wc' } } } } }));
write('authenticate_body.json', JSON.stringify(auth));
write('request_body.json', JSON.stringify({ ...request, params: { ...request.params, request: { ...request.params.request, expiry: 1767183000 } } }));
write('update_body.json', JSON.stringify({ id: 1767182400000126, jsonrpc: '2.0', method: 'wc_sessionUpdate', params: {
    namespaces: { eip155: { chains: ['eip155:1', 'eip155:137'], accounts, methods: ['personal_sign'], events: ['accountsChanged'] } },
    requiredNamespaces: proposal.params.requiredNamespaces } }));
write('delete_body.json', JSON.stringify({ id: 1767182400000127, jsonrpc: '2.0', method: 'wc_sessionDelete', params: { code: 6000, message: 'User disconnected.' } }));
const cacao = utils.buildAuthObject({ ...authPayload, chains: ['eip155:1'] }, { t: 'eip191', s: '0x' + '00'.repeat(65) }, iss);
write('authenticate_answer.json', JSON.stringify({ id: auth.id, jsonrpc: '2.0', result: { cacaos: [cacao], responder: { publicKey: receiverPub, metadata: {} } } }));
