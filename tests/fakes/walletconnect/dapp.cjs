// A dapp's side of the Sign protocol for the tests, on the reference SDK's utilities (@walletconnect/utils
// and its relay-auth) and the `ws` client: it connects to a relay with the SDK's own relay token, makes a
// pairing link, proposes a session on it, takes the wallet's answer and settlement, sends requests, takes
// events, pings and deletions, and disconnects. Driven by JSON lines on stdin, answers JSON lines on stdout.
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
            // What does not open (the tests' tampered copies) is left aside, on stderr only.
            received(frame.params.data).catch((error) => process.stderr.write(`dropped: ${error}\n`));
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
    // A new connection after a relay restart: the relay forgot the subscriptions with the old one.
    for (const topic of keys.keys())
        await call('irn_subscribe', { topic });
    return { clientId: relayAuth.encodeIss(keyPair.publicKey) };
}

async function propose(request) {
    const symKey = utils.generateRandomBytes32();
    const topic = utils.hashKey(symKey);
    const expiryTimestamp = Math.floor(Date.now() / 1000) + 300;
    const uri = utils.formatUri({ protocol: 'wc', version: 2, topic, symKey, relay: { protocol: 'irn' },
                                  expiryTimestamp, methods: ['wc_sessionPropose'] });
    const dappKey = utils.generateRandomBytes32();
    keys.set(topic, symKey);
    proposals.set(topic, { id: request.id, privateKey: dappKey, required: request.requiredNamespaces ?? {} });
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

// What the wallet sent, by kind, as read with the SDK's own decrypt.
const keys = new Map();      // topic -> symmetric key (hex)
const proposals = new Map(); // pairing topic -> { id, privateKey }
const proposalAnswers = [];
const sessions = [];
const events = [];
const deletions = [];
const responses = [];
const requiredOf = new Map(); // session topic -> the proposal's required namespaces

function publish(topic, body, tag, ttl) {
    const message = utils.encrypt({ type: 0, symKey: keys.get(topic), message: JSON.stringify(body) });
    return call('irn_publish', { topic, message, ttl, tag });
}

const authRequests = new Map(); // answer topic -> { id, privateKey }
const authAnswers = [];

async function received(data) {
    const auth = authRequests.get(data.topic);
    if (auth) {
        // A type 1 envelope: the key comes from our private key and the sender key it carries.
        const { type, senderPublicKey } = utils.deserialize({ encoded: data.message });
        const sender = Buffer.from(senderPublicKey).toString('hex');
        const symKey = utils.deriveSymKey(auth.privateKey, sender);
        const body = JSON.parse(utils.decrypt({ symKey, encoded: data.message }));
        authAnswers.push({ tag: data.tag, type: Number(type[0] ?? type), sender, id: body.id,
                           result: body.result, error: body.error });
        return;
    }
    const symKey = keys.get(data.topic);
    if (!symKey)
        return;
    const body = JSON.parse(utils.decrypt({ symKey, encoded: data.message }));
    const proposal = proposals.get(data.topic);
    if (proposal && body.id === proposal.id && !body.method) {
        proposalAnswers.push({ topic: data.topic, tag: data.tag, result: body.result, error: body.error });
        if (body.result) {
            const sessionKey = utils.deriveSymKey(proposal.privateKey, body.result.responderPublicKey);
            const sessionTopic = utils.hashKey(sessionKey);
            keys.set(sessionTopic, sessionKey);
            requiredOf.set(sessionTopic, proposal.required);
            await call('irn_subscribe', { topic: sessionTopic });
        }
        return;
    }
    if (!body.method) {
        responses.push({ topic: data.topic, tag: data.tag, id: body.id, result: body.result, error: body.error });
        return;
    }
    const answers = { wc_sessionSettle: [1103, 300], wc_sessionEvent: [1111, 300], wc_sessionPing: [1115, 30],
                      wc_sessionDelete: [1113, 86400], wc_sessionExtend: [1107, 86400],
                      wc_sessionUpdate: [1105, 86400], wc_pairingDelete: [1001, 86400] };
    if (!answers[body.method])
        return;
    const seen = { topic: data.topic, tag: data.tag, id: body.id, method: body.method, params: body.params };
    if (body.method === 'wc_sessionSettle')
        sessions.push(seen);
    else if (body.method === 'wc_sessionDelete' || body.method === 'wc_pairingDelete')
        deletions.push(seen);
    else
        events.push(seen);
    const [tag, ttl] = answers[body.method];
    if (body.method === 'wc_sessionUpdate') {
        // Judged as the SDK's dapp side judges an update, and refused when it does not hold.
        const namespaces = body.params?.namespaces;
        seen.refusal = utils.isValidNamespaces(namespaces, 'onSessionUpdateRequest()') ??
            utils.isConformingNamespaces(requiredOf.get(data.topic) ?? {}, namespaces, 'onSessionUpdateRequest()');
        if (seen.refusal) {
            await publish(data.topic, { id: body.id, jsonrpc: '2.0', error: seen.refusal }, tag, ttl);
            return;
        }
    }
    await publish(data.topic, { id: body.id, jsonrpc: '2.0', result: true }, tag, ttl);
    if (body.method === 'wc_sessionDelete' || body.method === 'wc_pairingDelete')
        keys.delete(data.topic);
}

async function until(condition, timeoutMs = 20000) {
    const start = Date.now();
    while (!condition()) {
        if (Date.now() - start > timeoutMs)
            throw new Error('timed out');
        await new Promise((resolve) => setTimeout(resolve, 10));
    }
}

function sessionRequestBody(request) {
    return { id: request.id ?? ++nextId, jsonrpc: '2.0', method: request.rpcMethod ?? 'wc_sessionRequest',
             params: { request: { method: request.method, params: request.params ?? [],
                                  ...(request.expiry ? { expiry: request.expiry } : {}),
                                  ...(request.expiryTimestamp ? { expiryTimestamp: request.expiryTimestamp }
                                                              : {}) },
                       chainId: request.chainId } };
}

async function answer(request) {
    switch (request.op) {
    case 'awaitProposalAnswer':
        await until(() => proposalAnswers.length > 0);
        return proposalAnswers[proposalAnswers.length - 1];
    case 'awaitSession':
        await until(() => sessions.some((s) => request.topic === undefined || s.topic === request.topic));
        return sessions.filter((s) => request.topic === undefined || s.topic === request.topic).pop();
    case 'request': {
        // Sealed with the session key; published here unless the test publishes it itself.
        const body = sessionRequestBody(request);
        const message = utils.encrypt({ type: 0, symKey: keys.get(request.topic), message: JSON.stringify(body) });
        if (request.publish !== false)
            await call('irn_publish', { topic: request.topic, message, ttl: 300, tag: request.tag ?? 1108 });
        return { id: body.id, message };
    }
    case 'awaitResponse':
        await until(() => responses.some((r) => r.id === request.id));
        return { ...responses.find((r) => r.id === request.id),
                 count: responses.filter((r) => r.id === request.id).length };
    case 'responses':
        return { responses: responses.filter((r) => request.id === undefined || r.id === request.id) };
    case 'awaitEvent':
        await until(() => events.filter((e) => e.method === request.method).length > (request.count ?? 0));
        return events.filter((e) => e.method === request.method).pop();
    case 'disconnect':
        await publish(request.topic, { id: ++nextId, jsonrpc: '2.0', method: 'wc_sessionDelete',
                                       params: { code: 6000, message: 'User disconnected.' } }, 1112, 86400);
        keys.delete(request.topic);
        return {};
    case 'pairingRequest': {
        // wc_pairingPing or wc_pairingDelete on the pairing topic; the answer is awaited with awaitResponse.
        const id = ++nextId;
        const ping = request.method === 'wc_pairingPing';
        await publish(request.topic, { id, jsonrpc: '2.0', method: request.method,
                                       params: ping ? {} : { code: 6000, message: 'User disconnected.' } },
                      ping ? 1002 : 1000, ping ? 30 : 86400);
        return { id };
    }
    case 'authenticate': {
        // On a pairing made by propose: a request for the chains and, in its ReCap, the methods.
        const { x25519 } = require('@noble/curves/ed25519');
        const privateKey = utils.generateRandomBytes32();
        const publicKey = Buffer.from(x25519.getPublicKey(Buffer.from(privateKey, 'hex'))).toString('hex');
        const answerTopic = utils.hashKey(publicKey);
        const id = ++nextId;
        authRequests.set(answerTopic, { id, privateKey });
        await call('irn_subscribe', { topic: answerTopic });
        const recap = utils.createEncodedRecap('eip155', 'request', request.methods);
        const authPayload = { type: 'caip122', chains: request.chains, domain: request.domain, aud: request.uri,
                              version: '1', nonce: request.nonce, iat: new Date().toISOString(),
                              statement: utils.buildRecapStatement(request.statement ?? '', recap),
                              resources: [recap] };
        await publish(request.topic, { id, jsonrpc: '2.0', method: 'wc_sessionAuthenticate', params: {
            requester: { publicKey, metadata: { name: 'Test dapp', description: 'A dapp of the tests',
                                                url: 'https://dapp.test', icons: [] } },
            authPayload, expiryTimestamp: Math.floor(Date.now() / 1000) + 3600 } }, 1116, 3600);
        // What the SDK's own wallet side would narrow it to, for comparison.
        const narrowed = utils.populateAuthPayload({ authPayload, chains: request.supportedChains,
                                                     methods: request.supportedMethods });
        return { id, answerTopic, authPayload, narrowed };
    }
    case 'awaitAuthAnswer': {
        await until(() => authAnswers.some((a) => a.id === request.id));
        const answer = authAnswers.find((a) => a.id === request.id);
        const cacaos = answer.result?.cacaos ?? [];
        const checked = [];
        for (const cacao of cacaos)
            checked.push({ message: utils.formatMessage(cacao.p, cacao.p.iss),
                           valid: await utils.validateSignedCacao({ cacao, projectId: 'test' }) });
        // The session the SDK's requester makes from an approval: the key agreed with the responder's, the
        // namespaces from the CACAOs' issuers and ReCaps; none when no method is granted.
        const methods = [];
        const accounts = [];
        for (const cacao of cacaos) {
            const recap = utils.getRecapFromResources(cacao.p.resources);
            const chains = [utils.getNamespacedDidChainId(cacao.p.iss)];
            if (recap) {
                methods.push(...utils.getMethodsFromRecap(recap));
                chains.push(...utils.getChainsFromRecap(recap));
            }
            for (const chain of chains)
                accounts.push(`${chain}:${utils.getDidAddress(cacao.p.iss)}`);
        }
        let session = null;
        if (methods.length > 0 && answer.result?.responder) {
            const auth = [...authRequests.values()].find((a) => a.id === request.id);
            const symKey = utils.deriveSymKey(auth.privateKey, answer.result.responder.publicKey);
            const topic = utils.hashKey(symKey);
            if (!keys.has(topic)) {
                keys.set(topic, symKey);
                await call('irn_subscribe', { topic });
            }
            session = { topic, namespaces: utils.buildNamespacesFromAuth([...new Set(methods)], [...new Set(accounts)]) };
        }
        return { ...answer, checked, session, count: authAnswers.filter((a) => a.id === request.id).length };
    }
    case 'formatMessage':
        return { message: utils.formatMessage(request.payload, request.iss) };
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
    case 'awaitDelete':
        await until(() => deletions.length > 0);
        return deletions[deletions.length - 1];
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
