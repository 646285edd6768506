// ganache behind a JSON-RPC front of its own that answers eth_estimateGas as a geth node does: the least
// gas at which the transaction succeeds. ganache's own estimate can fall short for calls nested through a
// router (a swap signed with it then reverts in about half the runs); every other request goes to ganache
// unchanged. Arguments: the port to listen on (127.0.0.1) and ganache's options as JSON.
'use strict';

const http = require('http');
const path = require('path');
const ganache = require(path.join(__dirname, '..', 'node_modules', 'ganache'));

const port = Number(process.argv[2]);
const provider = ganache.provider(JSON.parse(process.argv[3]));

const hex = (value) => '0x' + value.toString(16);

// What a transaction pays before its code runs: ganache's eth_call does not charge it, so a call given
// the whole limit succeeds where the mined transaction, left with less, reverts.
function intrinsic(call) {
    let gas = 21000n;
    const data = (call.data || call.input || '0x').slice(2);
    for (let i = 0; i + 1 < data.length; i += 2)
        gas += data.slice(i, i + 2) === '00' ? 4n : 16n;
    return call.to ? gas : gas + 32000n;
}

async function succeeds(call, gas) {
    const left = gas - intrinsic(call);
    if (left <= 0n)
        return false;
    try {
        await provider.request({method: 'eth_call', params: [{...call, gas: hex(left)}, 'latest']});
        return true;
    } catch (e) {
        return false;
    }
}

async function estimate(params) {
    // ganache's errors (a revert with its reason) are answered as they are.
    const own = BigInt(await provider.request({method: 'eth_estimateGas', params}));
    const call = params[0] || {};
    if (await succeeds(call, own))
        return hex(own);
    const block = await provider.request({method: 'eth_getBlockByNumber', params: ['latest', false]});
    const limit = BigInt(call.gas || block.gasLimit);
    let low = own;
    let high = own * 2n < limit ? own * 2n : limit;
    if (!(await succeeds(call, high))) {
        low = high;
        high = limit;
        if (!(await succeeds(call, high)))
            return hex(own);
    }
    // Within 1.5 % of the least, as geth stops its own search.
    while ((high - low) * 1000n > high * 15n) {
        const middle = (low + high) / 2n;
        if (await succeeds(call, middle))
            high = middle;
        else
            low = middle;
    }
    return hex(high);
}

async function answer(request) {
    const reply = {jsonrpc: '2.0', id: request.id === undefined ? null : request.id};
    try {
        reply.result = request.method === 'eth_estimateGas'
            ? await estimate(request.params || [])
            : await provider.request({method: request.method, params: request.params || []});
        if (reply.result === undefined)
            reply.result = null;
    } catch (e) {
        reply.error = {code: typeof e.code === 'number' ? e.code : -32000, message: String(e.message)};
        if (e.data !== undefined)
            reply.error.data = e.data;
    }
    return reply;
}

// One request at a time, in arrival order, as ganache's own server mines them.
let queue = Promise.resolve();

const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (chunk) => chunks.push(chunk));
    req.on('end', () => {
        queue = queue.then(async () => {
            let body;
            try {
                const parsed = JSON.parse(Buffer.concat(chunks).toString('utf8'));
                if (Array.isArray(parsed)) {
                    body = [];
                    for (const request of parsed)
                        body.push(await answer(request));
                } else {
                    body = await answer(parsed);
                }
            } catch (e) {
                body = {jsonrpc: '2.0', id: null, error: {code: -32700, message: 'Parse error'}};
            }
            let text;
            try {
                text = JSON.stringify(body, (key, value) => (typeof value === 'bigint' ? hex(value) : value));
            } catch (e) {
                text = JSON.stringify({jsonrpc: '2.0', id: null, error: {code: -32603, message: String(e.message)}});
            }
            res.writeHead(200, {'Content-Type': 'application/json'});
            res.end(text);
        }).catch(() => {
            // A failed answer must not stop the ones queued after it.
            if (!res.writableEnded)
                res.end();
        });
    });
});
// Clients keep their connections open between a test's steps, however long a step takes.
server.keepAliveTimeout = 0;
server.requestTimeout = 0;
server.headersTimeout = 0;
server.listen(port, '127.0.0.1');
