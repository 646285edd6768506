// Computes the WalletConnect pairing-link, key, envelope and relay-token operations with the reference
// SDK (@walletconnect/utils and the relay-auth it depends on), for byte-for-byte comparison with our own
// client. Reads a JSON array of requests on stdin, writes a JSON array of answers, one per request.
// Never touches the network: every way out is closed before the SDK loads.
'use strict';

const net = require('net');
const tls = require('tls');
const http = require('http');
const https = require('https');
const dgram = require('dgram');
const refuse = () => { throw new Error('the oracle must not open a connection'); };
net.Socket.prototype.connect = refuse;
net.connect = net.createConnection = refuse;
tls.connect = refuse;
http.request = http.get = https.request = https.get = refuse;
dgram.createSocket = refuse;
globalThis.fetch = refuse;
globalThis.WebSocket = function () { refuse(); };

const path = require('path');
const utils = require('@walletconnect/utils');
const relayAuth = require(require.resolve('@walletconnect/relay-auth',
    { paths: [path.dirname(require.resolve('@walletconnect/utils'))] }));
const { x25519 } = require('@noble/curves/ed25519');

const hex = (bytes) => Buffer.from(bytes).toString('hex');
const unhex = (text) => Uint8Array.from(Buffer.from(text, 'hex'));

async function answer(request) {
    switch (request.op) {
    case 'parseUri': {
        const p = utils.parseUri(request.uri);
        return { topic: p.topic, version: p.version, symKey: p.symKey, relayProtocol: p.relay.protocol,
                 relayData: p.relay.data ?? null, expiryTimestamp: p.expiryTimestamp ?? null,
                 methods: p.methods ?? null };
    }
    case 'formatUri':
        return { uri: utils.formatUri({ protocol: 'wc', version: 2, topic: request.topic, symKey: request.symKey,
                                        relay: { protocol: request.relayProtocol },
                                        expiryTimestamp: request.expiryTimestamp ?? undefined,
                                        methods: request.methods ?? undefined }) };
    case 'publicKey':
        return { publicKey: hex(x25519.getPublicKey(unhex(request.privateKey))) };
    case 'deriveSymKey':
        return { symKey: utils.deriveSymKey(request.privateKey, request.publicKey) };
    case 'hashKey':
        return { topic: utils.hashKey(request.key) };
    case 'encrypt':
        return { encoded: utils.encrypt({ type: request.type, symKey: request.symKey, message: request.message,
                                          iv: request.iv, senderPublicKey: request.senderPublicKey }) };
    case 'decrypt':
        return { message: utils.decrypt({ symKey: request.symKey, encoded: request.encoded }) };
    case 'decryptType1': {
        // What the SDK's crypto does with a type 1 envelope: the key from our private key and its sender key.
        const parts = utils.deserialize({ encoded: request.encoded });
        const type = parts.type[0];
        if (type !== 1)
            throw new Error(`not a type 1 envelope but type ${type}`);
        const symKey = utils.deriveSymKey(request.privateKey, hex(parts.senderPublicKey));
        return { senderPublicKey: hex(parts.senderPublicKey), symKey,
                 message: utils.decrypt({ symKey, encoded: request.encoded }) };
    }
    case 'signJwt': {
        const keyPair = relayAuth.generateKeyPair(unhex(request.seed));
        return { jwt: await relayAuth.signJWT(request.sub, request.aud, request.ttl, keyPair, request.iat),
                 did: relayAuth.encodeIss(keyPair.publicKey), publicKey: hex(keyPair.publicKey) };
    }
    case 'verifyJwt': {
        const decoded = relayAuth.decodeJWT(request.jwt);
        return { valid: await relayAuth.verifyJWT(request.jwt), payload: decoded.payload };
    }
    case 'networkGuard': {
        // Every way out the SDK could take, tried: each must be refused before it reaches the network.
        const attempts = {
            netConnect: () => net.connect(443, '192.0.2.1'),
            socketConnect: () => new net.Socket().connect(443, '192.0.2.1'),
            tlsConnect: () => tls.connect(443, '192.0.2.1'),
            httpRequest: () => http.request('http://192.0.2.1/'),
            httpsGet: () => https.get('https://192.0.2.1/'),
            fetch: () => fetch('https://192.0.2.1/'),
            webSocket: () => new WebSocket('wss://192.0.2.1/'),
            udp: () => dgram.createSocket('udp4'),
        };
        const refused = [];
        for (const [name, attempt] of Object.entries(attempts)) {
            try { attempt(); } catch (error) { refused.push(name); }
        }
        return { refused, tried: Object.keys(attempts) };
    }
    case 'buildApprovedNamespaces':
        return { namespaces: utils.buildApprovedNamespaces({
            proposal: { requiredNamespaces: request.requiredNamespaces,
                        optionalNamespaces: request.optionalNamespaces },
            supportedNamespaces: request.supportedNamespaces }) };
    case 'namespacesFromCacaos': {
        // What the SDK's requester derives from approved CACAOs: issuers' accounts on their chains and the
        // ReCaps' chains, the ReCaps' methods; no session when no method is granted.
        const methods = [];
        const accounts = [];
        for (const cacao of request.cacaos) {
            const recap = utils.getRecapFromResources(cacao.p.resources);
            const chains = [utils.getNamespacedDidChainId(cacao.p.iss)];
            if (recap) {
                methods.push(...utils.getMethodsFromRecap(recap));
                chains.push(...utils.getChainsFromRecap(recap));
            }
            for (const chain of chains)
                accounts.push(`${chain}:${utils.getDidAddress(cacao.p.iss)}`);
        }
        return { namespaces: methods.length === 0 ? {}
            : utils.buildNamespacesFromAuth([...new Set(methods)], [...new Set(accounts)]) };
    }
    case 'checkSessionNamespaces':
        // The SDK's own judgement of namespaces in an update, against the proposal's required ones.
        return { refusal: utils.isValidNamespaces(request.namespaces, 'update()') ??
                          utils.isConformingNamespaces(request.requiredNamespaces, request.namespaces, 'update()') };
    case 'didKey':
        return { did: relayAuth.encodeIss(unhex(request.publicKey)) };
    default:
        throw new Error(`unknown op ${request.op}`);
    }
}

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => { input += chunk; });
process.stdin.on('end', async () => {
    const answers = [];
    for (const request of JSON.parse(input)) {
        try {
            answers.push({ ok: true, ...(await answer(request)) });
        } catch (error) {
            answers.push({ ok: false, error: String(error && error.message || error) });
        }
    }
    process.stdout.write(JSON.stringify(answers));
});
