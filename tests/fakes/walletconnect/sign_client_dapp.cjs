// A dapp on the reference SDK's own SignClient (@walletconnect/sign-client), for the tests: it connects to
// the tests' relay, makes the pairing link, takes the approval, lists its sessions, sends requests and
// takes their answers or errors, takes events, pings, disconnects, and signs in with authenticate,
// whose CACAOs it also checks with @walletconnect/utils; the wallet's signatures and signed transactions
// are read back with ethers. Driven by JSON lines on stdin, answers JSON lines
// on stdout; the SDK's log goes to stderr. Storage is in memory, telemetry off, the project id a dummy.
// Every way out is wrapped first: a connection to anything but loopback is refused and reported.
'use strict';

const net = require('net');
const tls = require('tls');
const http = require('http');
const https = require('https');
const http2 = require('http2');
const dgram = require('dgram');
const dns = require('dns');

const refusedOutside = [];
let probes = null; // while the guard is tried on purpose, what it refuses goes here instead
const loopback = (host) =>
    ['127.0.0.1', '::1', 'localhost'].includes(String(host).replace(/^\[|\]$/g, '')) ||
    /^127\.\d+\.\d+\.\d+$/.test(String(host));
const refuse = (what) => {
    (probes ?? refusedOutside).push(what);
    return new Error(`the dapp must not reach ${what}`);
};
const hostOf = (args) => {
    const [first, second] = args;
    if (Array.isArray(first))
        return hostOf(first);
    if (first instanceof URL)
        return first.hostname;
    if (typeof first === 'string' && /^[a-z][a-z0-9+.-]*:\/\//i.test(first))
        return new URL(first).hostname;
    if (first && typeof first === 'object')
        return first.host ?? first.hostname ?? (first.path ? 'local-socket' : 'localhost');
    if (typeof second === 'string')
        return second;
    return 'localhost';
};
const guard = (name, original) => function (...args) {
    const host = hostOf(args);
    if (host !== 'local-socket' && !loopback(host))
        throw refuse(`${name} ${host}`);
    return original.apply(this, args);
};
net.Socket.prototype.connect = guard('socket', net.Socket.prototype.connect);
net.connect = net.createConnection = guard('net', net.connect);
tls.connect = guard('tls', tls.connect);
http.request = guard('http', http.request);
http.get = guard('http', http.get);
https.request = guard('https', https.request);
https.get = guard('https', https.get);
http2.connect = guard('http2', http2.connect);
dgram.createSocket = () => { throw refuse('udp'); };
const guardLookup = (original) => function (host, ...rest) {
    if (!loopback(host)) {
        const callback = rest.find((arg) => typeof arg === 'function');
        const error = refuse(`dns ${host}`);
        if (callback)
            return process.nextTick(() => callback(error));
        throw error;
    }
    return original.call(this, host, ...rest);
};
dns.lookup = guardLookup(dns.lookup);
const promisedLookup = dns.promises.lookup;
dns.promises.lookup = async (host, ...rest) => {
    if (!loopback(host))
        throw refuse(`dns ${host}`);
    return promisedLookup.call(dns.promises, host, ...rest);
};
globalThis.fetch = async (url) => { throw refuse(`fetch ${url}`); };
if (globalThis.WebSocket)
    globalThis.WebSocket = class { constructor(url) { throw refuse(`WebSocket ${url}`); } };

// Only answers go to stdout; whatever the SDK prints goes to stderr.
const say = (event) => process.stdout.write(JSON.stringify(event) + '\n');
console.log = console.info = console.debug = console.warn = console.error;

const { SignClient } = require('@walletconnect/sign-client');
const utils = require('@walletconnect/utils');
const { pino } = require('@walletconnect/logger');
const { safeJsonParse, safeJsonStringify } = require('@walletconnect/safe-json');

// The SDK's key-value storage, in memory: nothing is written to disk.
class MemoryStorage {
    constructor() { this.entries = new Map(); }
    async getKeys() { return [...this.entries.keys()]; }
    async getEntries() { return [...this.entries].map(([key, value]) => [key, safeJsonParse(value)]); }
    async getItem(key) { return this.entries.has(key) ? safeJsonParse(this.entries.get(key)) : undefined; }
    async setItem(key, value) { this.entries.set(key, safeJsonStringify(value)); }
    async removeItem(key) { this.entries.delete(key); }
}

let client = null;
const projectId = '00000000000000000000000000000000';
const approvals = new Map();      // pairing topic -> { done, session, error }
const requests = new Map();       // our key -> { id, done, result, error }
const authentications = new Map(); // pairing topic -> { done, result, error }
const sent = [];                  // session_request_sent, in order
const events = [];                // session_event, session_ping, session_extend, session_update
let nextKey = 0;

async function until(condition, timeoutMs = 30000) {
    const start = Date.now();
    while (!condition()) {
        if (Date.now() - start > timeoutMs)
            throw new Error('timed out');
        await new Promise((resolve) => setTimeout(resolve, 10));
    }
}

const errorOf = (error) => ({ code: error?.code, message: String(error?.message ?? error) });
const sessionView = (s) => ({ topic: s.topic, pairingTopic: s.pairingTopic, namespaces: s.namespaces,
                              expiry: s.expiry, acknowledged: s.acknowledged, controller: s.controller,
                              peer: s.peer });

async function start(relayUrl) {
    const url = new URL(relayUrl);
    if (!loopback(url.hostname))
        throw refuse(`relay ${url.hostname}`);
    client = await SignClient.init({
        projectId,
        relayUrl,
        telemetryEnabled: false,
        storage: new MemoryStorage(),
        logger: pino({ level: 'warn' }, pino.destination(2)),
        metadata: { name: 'Test dapp', description: 'A dapp of the tests', url: 'https://dapp.test',
                    icons: [] },
    });
    client.on('session_request_sent', (e) => sent.push({ topic: e.topic, id: e.id, method: e.request.method }));
    for (const name of ['session_event', 'session_ping', 'session_extend', 'session_update'])
        client.on(name, (e) => events.push({ kind: name, topic: e.topic, id: e.id, params: e.params ?? {} }));
    return { clientId: await client.core.crypto.getClientId() };
}

async function answer(request) {
    switch (request.op) {
    case 'start':
        return start(request.relayUrl);
    case 'connect': {
        // With a pairing topic the proposal goes over that pairing again, and no link is made.
        const { uri, approval } = await client.connect({
            requiredNamespaces: request.requiredNamespaces ?? {},
            optionalNamespaces: request.optionalNamespaces ?? {},
            ...(request.pairingTopic ? { pairingTopic: request.pairingTopic } : {}),
        });
        const topic = uri ? utils.parseUri(uri).topic : request.pairingTopic;
        const entry = {};
        entry.done = approval().then((session) => { entry.session = session; },
                                     (error) => { entry.error = errorOf(error); });
        approvals.set(topic, entry);
        return { uri, pairingTopic: topic };
    }
    case 'awaitApproval': {
        const entry = approvals.get(request.pairingTopic);
        await entry.done;
        if (entry.error)
            return { error: entry.error };
        return { session: sessionView(entry.session) };
    }
    case 'sessions':
        return { sessions: client.session.getAll().map(sessionView) };
    case 'request': {
        // Sent now, answered later: the answer or the error is taken with awaitAnswer.
        const key = ++nextKey;
        const before = sent.length;
        const entry = {};
        entry.done = client.request({ topic: request.topic, chainId: request.chainId,
                                      request: { method: request.method, params: request.params ?? [] } })
            .then((result) => { entry.result = result; }, (error) => { entry.error = errorOf(error); });
        requests.set(key, entry);
        const record = () => sent.slice(before).find((s) => s.topic === request.topic && s.method === request.method);
        // The wallet's answer (an error with its code) can come before the SDK reports the request sent; only
        // an error of the SDK itself, which has no code, means that it never went out.
        await until(() => record() || (entry.error && entry.error.code === undefined));
        if (!record())
            return { key, error: entry.error };
        entry.id = record().id;
        return { key, id: entry.id };
    }
    case 'awaitAnswer': {
        const entry = requests.get(request.key);
        await entry.done;
        return entry.error ? { error: entry.error } : { result: entry.result };
    }
    case 'awaitEvent': {
        const matching = () => events.filter((e) => e.kind === request.kind && e.topic === request.topic);
        await until(() => matching().length > (request.count ?? 0));
        const found = matching();
        return { ...found[found.length - 1], all: found };
    }
    case 'ping':
        await client.ping({ topic: request.topic });
        return {};
    case 'disconnect':
        await client.disconnect({ topic: request.topic, reason: utils.getSdkError('USER_DISCONNECTED') });
        return { sessions: client.session.getAll().map(sessionView) };
    case 'authenticate': {
        const { uri, response } = await client.authenticate({
            chains: request.chains, domain: request.domain, uri: request.uri, nonce: request.nonce,
            statement: request.statement, methods: request.methods ?? [],
        });
        const topic = utils.parseUri(uri).topic;
        const entry = {};
        entry.done = response().then((result) => { entry.result = result; },
                                     (error) => { entry.error = errorOf(error); });
        authentications.set(topic, entry);
        return { uri, pairingTopic: topic };
    }
    case 'awaitAuthenticated': {
        // The SDK verifies the CACAOs itself before it settles; they are checked here once more with the
        // utilities, and the text it rebuilt from each is handed back for comparison.
        const entry = authentications.get(request.pairingTopic);
        await entry.done;
        if (entry.error)
            return { error: entry.error };
        const checked = [];
        for (const cacao of entry.result.auths ?? [])
            checked.push({ message: utils.formatMessage(cacao.p, cacao.p.iss),
                           valid: await utils.validateSignedCacao({ cacao, projectId }) });
        return { checked, session: entry.result.session ? sessionView(entry.result.session) : null };
    }
    case 'signEip191': {
        // The tests' signer, standing in for the wallet's account key: personal_sign over the text.
        const { secp256k1 } = require('@noble/curves/secp256k1');
        const { keccak_256 } = require('@noble/hashes/sha3');
        const text = Buffer.from(request.message, 'utf8');
        const hash = keccak_256(Buffer.concat([Buffer.from(`\x19Ethereum Signed Message:\n${text.length}`), text]));
        const signature = secp256k1.sign(hash, request.privateKey);
        const publicKey = secp256k1.getPublicKey(request.privateKey, false).slice(1);
        const address = '0x' + Buffer.from(keccak_256(publicKey).slice(12)).toString('hex');
        return { signature: '0x' + signature.toCompactHex() + (27 + signature.recovery).toString(16), address };
    }
    case 'verify': {
        // ethers as the oracle of what the wallet answered: the signer of a personal message or of a
        // typed-data document, or the fields of a signed raw transaction.
        const ethers = require('ethers');
        if (request.raw !== undefined) {
            const tx = ethers.Transaction.from(request.raw);
            const text = (v) => (v === null || v === undefined ? null : v.toString());
            return { type: tx.type, from: tx.from.toLowerCase(), to: tx.to.toLowerCase(), chainId: text(tx.chainId),
                     nonce: tx.nonce, gasLimit: text(tx.gasLimit), gasPrice: text(tx.gasPrice),
                     maxFeePerGas: text(tx.maxFeePerGas), maxPriorityFeePerGas: text(tx.maxPriorityFeePerGas),
                     value: text(tx.value), hash: tx.hash };
        }
        if (request.typedData !== undefined) {
            const document = JSON.parse(request.typedData);
            const types = { ...document.types };
            delete types.EIP712Domain;
            return { address: ethers.verifyTypedData(document.domain, types, document.message,
                                                     request.signature).toLowerCase() };
        }
        return { address: ethers.verifyMessage(request.message, request.signature).toLowerCase() };
    }
    case 'tryOutside': {
        // Each way out the SDK's transports take, tried; each must be refused, and none of these counts
        // as the SDK's.
        const attempts = {
            webSocket: () => new (require('ws'))('wss://192.0.2.1/'),
            net: () => net.connect(443, '192.0.2.1'),
            tls: () => tls.connect(443, '192.0.2.1'),
            https: () => https.get('https://192.0.2.1/'),
            http: () => http.get({ host: '192.0.2.1', port: 80 }),
            dns: () => dns.lookup('relay.invalid', () => {}),
            fetch: () => fetch('https://192.0.2.1/'),
        };
        const refused = [];
        for (const [name, attempt] of Object.entries(attempts)) {
            probes = [];
            try { await attempt(); } catch (error) { /* refused */ }
            await new Promise((resolve) => setImmediate(resolve));
            if (probes.length > 0)
                refused.push(name);
            probes = null;
        }
        return { refused, tried: Object.keys(attempts) };
    }
    case 'outside':
        return { refusedOutside };
    default:
        throw new Error(`unknown op ${request.op}`);
    }
}

// A promise of the SDK's that fails with no one waiting is logged, not the end of the dapp.
process.on('unhandledRejection', (reason) => process.stderr.write(`unhandled: ${safeJsonStringify(reason)}\n`));

const lines = require('readline').createInterface({ input: process.stdin });
lines.on('line', async (line) => {
    const request = JSON.parse(line);
    try {
        say({ op: request.op, ok: true, ...(await answer(request)) });
    } catch (error) {
        say({ op: request.op, ok: false, error: String(error && error.message || error) });
    }
});
lines.on('close', async () => {
    // The SDK keeps timers of its own; the end of the input is the end of the dapp.
    try { await client?.core.relayer.transportClose(); } catch (error) { /* closing anyway */ }
    process.exit(0);
});
