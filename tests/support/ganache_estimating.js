// ganache behind a JSON-RPC front of its own that answers eth_estimateGas with the least gas (within
// 1.5 %, as geth stops its search) at which the transaction succeeds in the next block. ganache's own
// estimate can fall short for calls nested through a router (a swap signed with it then reverts in about
// half the runs); every other request goes to ganache unchanged. Arguments: the port to listen on (127.0.0.1) and ganache's options as JSON.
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

async function callSucceeds(call, gas) {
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

// The transaction as it will run: mined in a block of its own, a second after the latest, on a snapshot
// taken back at once (the time moved with it). A call on the latest block runs at that block's time,
// where a pair's first swap of a later second costs more (it writes its price accumulators), so a call
// can pass with less gas than the mined transaction needs.
async function minedSucceeds(call, gas) {
    const snapshot = await provider.request({method: 'evm_snapshot', params: []});
    try {
        await provider.request({method: 'evm_increaseTime', params: [1]});
        const hash = await provider.request({method: 'eth_sendTransaction', params: [{...call, gas: hex(gas)}]});
        const receipt = await provider.request({method: 'eth_getTransactionReceipt', params: [hash]});
        return receipt !== null && receipt.status === '0x1';
    } catch (e) {
        return false;
    } finally {
        await provider.request({method: 'evm_revert', params: [snapshot]});
    }
}

// Mined where the sender is one of ganache's own accounts, else called.
async function succeeder(call) {
    const accounts = await provider.request({method: 'eth_accounts', params: []});
    const from = String(call.from || '').toLowerCase();
    const own = from !== '' && accounts.some((account) => account.toLowerCase() === from);
    return own ? (gas) => minedSucceeds(call, gas) : (gas) => callSucceeds(call, gas);
}

async function estimate(params) {
    // ganache's errors (a revert with its reason) are answered as they are.
    const own = BigInt(await provider.request({method: 'eth_estimateGas', params}));
    const call = params[0] || {};
    const succeeds = await succeeder(call);
    if (await succeeds(own))
        return hex(own);
    const block = await provider.request({method: 'eth_getBlockByNumber', params: ['latest', false]});
    const limit = BigInt(call.gas || block.gasLimit);
    let low = own;
    let high = own * 2n < limit ? own * 2n : limit;
    if (!(await succeeds(high))) {
        low = high;
        high = limit;
        if (!(await succeeds(high)))
            return hex(own);
    }
    // Within 1.5 % of the least, as geth stops its own search.
    while ((high - low) * 1000n > high * 15n) {
        const middle = (low + high) / 2n;
        if (await succeeds(middle))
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
