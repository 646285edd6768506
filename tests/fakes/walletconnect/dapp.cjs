// A dapp's side of the pairing step for the tests, on the reference SDK's utilities (@walletconnect/utils
// and its relay-auth) and the `ws` client: it connects to a relay with the SDK's own relay token, makes a
// pairing link, and proposes a session on it. Driven by JSON lines on stdin, answers JSON lines on stdout.
// Every way out is wrapped first: a connection to anything but loopback is refused and reported.
'use strict';

const net = require('net');
const tls = require('tls');
const http = require('http');
const https = require('https');
const dgram = require('dgram');

const refusedOutside = [];
const loopback = (host) => ['127.0.0.1', '::1', 'localhost'].includes(String(host).replace(/^\[|\]$/g, ''));
const hostOf = (args) => {
    const [first, second] = args;
    if (Array.isArray(first))
        return hostOf(first);
    if (first && typeof first === 'object')
        return first.host ?? first.hostname ?? (first.path ? 'local-socket' : 'localhost');
    if (typeof second === 'string')
        return second;
    return 'localhost';
};
const guard = (name, original) => function (...args) {
    const host = hostOf(args);
    if (host !== 'local-socket' && !loopback(host)) {
        refusedOutside.push(`${name} ${host}`);
        throw new Error(`the dapp must not reach ${host}`);
    }
    return original.apply(this, args);
};
net.Socket.prototype.connect = guard('socket', net.Socket.prototype.connect);
net.connect = net.createConnection = guard('net', net.connect);
tls.connect = guard('tls', tls.connect);
const guardUrl = (name, original) => function (url, ...rest) {
    const host = typeof url === 'string' || url instanceof URL ? new URL(url).hostname : hostOf([url]);
    if (!loopback(host)) {
        refusedOutside.push(`${name} ${host}`);
        throw new Error(`the dapp must not reach ${host}`);
    }
    return original.call(this, url, ...rest);
};
http.request = guardUrl('http', http.request);
http.get = guardUrl('http', http.get);
https.request = guardUrl('https', https.request);
https.get = guardUrl('https', https.get);
dgram.createSocket = () => { refusedOutside.push('udp'); throw new Error('the dapp must not use UDP'); };
globalThis.fetch = (url) => { refusedOutside.push(`fetch ${url}`); throw new Error('the dapp must not fetch'); };

const path = require('path');
const WebSocket = require('ws');
const utils = require('@walletconnect/utils');
const relayAuth = require(require.resolve('@walletconnect/relay-auth',
    { paths: [path.dirname(require.resolve('@walletconnect/utils'))] }));

let socket = null;
let nextId = Date.now() * 1000;
const waiting = new Map();
const keyPair = relayAuth.generateKeyPair();

const say = (event) => process.stdout.write(JSON.stringify(event) + '\n');

function call(method, params) {
    const id = ++nextId;
    socket.send(JSON.stringify({ id, jsonrpc: '2.0', method, params }));
    return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}

async function connect(relayUrl) {
    const auth = await relayAuth.signJWT(utils.generateRandomBytes32(), relayUrl, 3600, keyPair);
    const url = new URL(relayUrl);
    if (!loopback(url.hostname))
        throw new Error(`the dapp must not reach ${url.hostname}`);
    url.searchParams.set('auth', auth);
    socket = new WebSocket(url.toString());
    socket.on('message', (data) => {
        const frame = JSON.parse(String(data));
        if (frame.method === 'irn_subscription') {
            socket.send(JSON.stringify({ id: frame.id, jsonrpc: '2.0', result: true }));
            return;
        }
        const pending = waiting.get(frame.id);
        if (!pending)
            return;
        waiting.delete(frame.id);
        if (frame.error)
            pending.reject(new Error(frame.error.message));
        else
            pending.resolve(frame.result);
    });
    await new Promise((resolve, reject) => {
        socket.once('open', resolve);
        socket.once('error', reject);
        socket.once('unexpected-response', (request, response) => reject(new Error(`refused ${response.statusCode}`)));
    });
    return { clientId: relayAuth.encodeIss(keyPair.publicKey) };
}

async function propose(request) {
    const symKey = utils.generateRandomBytes32();
    const topic = utils.hashKey(symKey);
    const expiryTimestamp = Math.floor(Date.now() / 1000) + 300;
    const uri = utils.formatUri({ protocol: 'wc', version: 2, topic, symKey, relay: { protocol: 'irn' },
                                  expiryTimestamp, methods: ['wc_sessionPropose'] });
    const dappKey = utils.generateRandomBytes32();
    const { x25519 } = require('@noble/curves/ed25519');
    const publicKey = Buffer.from(x25519.getPublicKey(Buffer.from(dappKey, 'hex'))).toString('hex');
    await call('irn_subscribe', { topic });
    const body = { id: request.id, jsonrpc: '2.0', method: 'wc_sessionPropose', params: {
        relays: [{ protocol: 'irn' }],
        proposer: { publicKey, metadata: { name: 'Test dapp', description: 'A dapp of the tests',
                                           url: 'https://dapp.test', icons: [] } },
        requiredNamespaces: request.requiredNamespaces ?? {},
        optionalNamespaces: request.optionalNamespaces ?? {},
        expiryTimestamp } };
    const message = utils.encrypt({ type: 0, symKey, message: JSON.stringify(body) });
    await call('irn_publish', { topic, message, ttl: 300, tag: 1100 });
    return { uri, topic, publicKey };
}

async function answer(request) {
    switch (request.op) {
    case 'connect':
        return connect(request.relayUrl);
    case 'propose':
        return propose(request);
    case 'tryOutside': {
        // Each way out the SDK's transports take, tried; all must be refused.
        const attempts = {
            webSocket: () => new WebSocket('wss://192.0.2.1/'),
            net: () => net.connect(443, '192.0.2.1'),
            https: () => https.get('https://192.0.2.1/'),
            fetch: () => fetch('https://192.0.2.1/'),
        };
        const refused = [];
        for (const [name, attempt] of Object.entries(attempts)) {
            try { attempt(); } catch (error) { refused.push(name); }
        }
        return { refused, tried: Object.keys(attempts) };
    }
    case 'outside':
        return { refusedOutside };
    default:
        throw new Error(`unknown op ${request.op}`);
    }
}

const lines = require('readline').createInterface({ input: process.stdin });
lines.on('line', async (line) => {
    const request = JSON.parse(line);
    try {
        say({ op: request.op, ok: true, ...(await answer(request)) });
    } catch (error) {
        say({ op: request.op, ok: false, error: String(error && error.message || error) });
    }
});
lines.on('close', () => { if (socket) socket.terminate(); });
