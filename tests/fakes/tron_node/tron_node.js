// A Tron full node for the tests, on 127.0.0.1 and an ephemeral port (printed as "PORT <n>"), serving the
// node endpoints the wallet uses from a ledger the test sets. Every broadcast transaction is checked with
// tronweb on its own: the envelope, the raw data through tronweb's deserializer, the id, the signer, the
// reference block, the expiry and, for a token transfer, a fee limit that covers the energy it burns.
// An accepted one is applied to the ledger and listed; a refused one is answered as a node does.
//
// It also serves the two TronGrid lists of an account ("v1/accounts/<address>/transactions" and
// ".../transactions/trc20") from the accepted transfers, newest first, after the ledger's own "grid" entries
// (which stand for what a test wants listed besides, such as TRC-10 or failed transactions).
//
// "wallet/gettransactioninfobyid" answers an accepted transfer as in its block; with the switch "pool" a
// transfer accepted meanwhile stays in the pool (nothing moves, no block, not listed) for ever, and with
// "revertOnChain" a token transfer accepted meanwhile is put in its block as failed: it burns its energy
// and moves no token.
//
// Control (the test's own requests): POST /control/ledger replaces the ledger, POST /control/block sets
// the chain's latest block ({number, timestamp}) and keeps the rest, POST /control/switches sets
// switches, GET /control/state answers the ledger, the accepted transfers, the refusals and how many
// requests are held. With the switch "hold" the wallet's requests wait unanswered until switches without it
// are set.
'use strict';
const http = require('http');
const path = require('path');
const { utils } = require(path.join(__dirname, '../../node_modules/tronweb'));
const { Transaction } = globalThis.TronWebProto;

const TRANSFER_SELECTOR = 'a9059cbb';
const BALANCE_OF_SELECTOR = '70a08231';

let ledger = emptyLedger();
let switches = {};
let transfers = [];
let refusals = [];
let held = []; // requests of the wallet waiting for "hold" to end
const servedBlocks = new Map(); // ref_block_bytes + ref_block_hash -> block number

function emptyLedger() {
    return {
        // base58 -> { balance (sun), freeNetLimit, freeNetUsed, NetLimit, NetUsed, EnergyLimit, EnergyUsed }
        accounts: {},
        // contract base58 -> { name, symbol, decimals, balances: { base58: amount }, energyPerTransfer }
        tokens: {},
        chainParameters: { getTransactionFee: 1000, getEnergyFee: 420, getMemoFee: 1000000 },
        block: { number: 68123456, timestamp: 1766190000000 },
    };
}

function account(address) {
    if (!ledger.accounts[address])
        ledger.accounts[address] = { balance: 0 };
    return ledger.accounts[address];
}

const hexToBase58 = (hex) => utils.address.fromHex(hex.toLowerCase().startsWith('41') ? hex : '41' + hex);
const toBase58 = (text) => (utils.address.isAddress(text) && !/^41[0-9a-fA-F]{40}$/.test(text)) ? text
                                                                                           : hexToBase58(text);

function blockId(block) {
    // The number, then the tail of a hash of the header that stands in for the real one.
    const hash = utils.ethersUtils.sha256('0x' + Buffer.from(`block ${block.number} ${block.timestamp}`).toString('hex'));
    return block.number.toString(16).padStart(16, '0') + hash.slice(2 + 16);
}

function nowBlock() {
    const b = ledger.block;
    const id = blockId(b);
    servedBlocks.set(id.slice(12, 16) + id.slice(16, 32), b.number);
    return { blockID: id, block_header: { raw_data: { number: b.number, timestamp: b.timestamp,
             txTrieRoot: '00'.repeat(32), parentHash: '00'.repeat(32), witness_address: '41' + '00'.repeat(20),
             version: 32 } } };
}

function param(name) { return ledger.chainParameters[name]; }

function accountResource(address) {
    const a = ledger.accounts[address] || {};
    const out = {};
    for (const k of ['freeNetLimit', 'freeNetUsed', 'NetLimit', 'NetUsed', 'EnergyLimit', 'EnergyUsed'])
        if (a[k]) out[k] = a[k];
    return out;
}

function refuse(res, code, message) {
    refusals.push({ code, message });
    send(res, { code, Error: `class org.tron.core.exception.${code} : ${message}` });
}

function decodeCall(dataHex) {
    if (!dataHex.startsWith(TRANSFER_SELECTOR) || dataHex.length !== 8 + 128) return null;
    const to = '41' + dataHex.slice(8 + 24, 8 + 64);
    return { to: hexToBase58(to), amount: BigInt('0x' + dataHex.slice(8 + 64)) };
}

function broadcast(res, body) {
    const hex = String(body.transaction || '');
    let tx;
    try {
        tx = Transaction.deserializeBinary(Uint8Array.from(Buffer.from(hex, 'hex')));
    } catch (e) {
        return refuse(res, 'BadItemException', 'transaction is not a protobuf Transaction');
    }
    if (Buffer.from(tx.serializeBinary()).toString('hex') !== hex.toLowerCase())
        return refuse(res, 'BadItemException', 'transaction bytes are not in canonical form');
    const rawBytes = tx.getRawData().serializeBinary();
    const rawHex = Buffer.from(rawBytes).toString('hex');
    const txid = utils.ethersUtils.sha256(rawBytes).slice(2);
    const contracts = tx.getRawData().getContractList();
    if (contracts.length !== 1)
        return refuse(res, 'ContractValidateException', 'one contract per transaction');
    const typeName = contracts[0].getType() === 1 ? 'TransferContract'
                   : contracts[0].getType() === 31 ? 'TriggerSmartContract' : null;
    if (!typeName)
        return refuse(res, 'ContractValidateException', 'contract type not served');
    let raw;
    try {
        raw = utils.deserializeTx.deserializeTransaction(typeName, rawHex);
    } catch (e) {
        return refuse(res, 'BadItemException', 'raw data does not deserialize: ' + e.message);
    }
    const value = raw.contract[0].parameter.value;
    const owner = hexToBase58(value.owner_address);
    const sigs = tx.getSignatureList();
    if (sigs.length !== 1)
        return refuse(res, 'ValidateSignatureException', 'one signature expected');
    let signer;
    try {
        signer = hexToBase58(utils.crypto.ecRecover(txid, Buffer.from(sigs[0]).toString('hex')));
    } catch (e) {
        return refuse(res, 'ValidateSignatureException', 'signature does not recover');
    }
    if (signer !== owner)
        return refuse(res, 'ValidateSignatureException', 'Validate signature error: signer is not the owner');
    const ref = raw.ref_block_bytes.toLowerCase() + raw.ref_block_hash.toLowerCase();
    if (!servedBlocks.has(ref))
        return refuse(res, 'TaposException', 'Tapos check error');
    if (!(raw.expiration > Date.now()))
        return refuse(res, 'TransactionExpirationException', 'Transaction expired');
    if (transfers.some((t) => t.txid === txid))
        return refuse(res, 'DupTransactionException', 'Dup transaction');

    if (switches.pool) {
        transfers.push({ txid, type: typeName, from: owner, inPool: true });
        return send(res, { result: true, txid });
    }
    const from = account(owner);
    const size = hex.length / 2 + 64;
    const freeBandwidth = (from.freeNetLimit || 0) + (from.NetLimit || 0) - (from.freeNetUsed || 0) - (from.NetUsed || 0);
    const bandwidthBurn = freeBandwidth >= size ? 0 : size * param('getTransactionFee');
    const memoFee = raw.data ? param('getMemoFee') : 0;
    let record;
    if (typeName === 'TransferContract') {
        const amount = Number(value.amount);
        const to = hexToBase58(value.to_address);
        if (!(amount > 0))
            return refuse(res, 'ContractValidateException', 'Validate TransferContract error, amount must be greater than 0.');
        if (from.balance < amount + bandwidthBurn + memoFee)
            return refuse(res, 'ContractValidateException', 'Validate TransferContract error, balance is not sufficient.');
        from.balance -= amount + bandwidthBurn + memoFee;
        account(to).balance += amount;
        record = { txid, type: typeName, from: owner, to, amount: String(amount), fee: bandwidthBurn + memoFee };
    } else {
        const contract = hexToBase58(value.contract_address);
        const token = ledger.tokens[contract];
        if (!token)
            return refuse(res, 'ContractValidateException', 'No contract or not a smart contract');
        const call = decodeCall(value.data.toLowerCase());
        if (!call || Number(value.call_value) !== 0)
            return refuse(res, 'ContractValidateException', 'only token transfers are served');
        const energyNeeded = token.energyPerTransfer || 64895;
        const ownEnergy = Math.max(0, (from.EnergyLimit || 0) - (from.EnergyUsed || 0));
        const energyBurn = Math.max(0, energyNeeded - ownEnergy) * param('getEnergyFee');
        if (raw.fee_limit < energyBurn)
            return refuse(res, 'ContractExeException', 'REVERT opcode executed: fee limit does not cover the energy: OUT_OF_ENERGY');
        const held = BigInt(token.balances[owner] || 0);
        if (held < call.amount)
            return refuse(res, 'ContractExeException', 'REVERT opcode executed: balance');
        if (from.balance < energyBurn + bandwidthBurn + memoFee)
            return refuse(res, 'ContractValidateException', 'Validate TriggerSmartContract error, balance is not sufficient.');
        from.balance -= energyBurn + bandwidthBurn + memoFee;
        if (!switches.revertOnChain) {
            token.balances[owner] = (held - call.amount).toString();
            token.balances[call.to] = (BigInt(token.balances[call.to] || 0) + call.amount).toString();
        }
        record = { txid, type: typeName, from: owner, to: call.to, contract, amount: call.amount.toString(),
                   fee: energyBurn + bandwidthBurn + memoFee, feeLimit: raw.fee_limit,
                   failed: !!switches.revertOnChain };
    }
    // With "advanceBlocks" each accepted transfer lands in a block of its own, 3 s after the one before.
    const later = ledger.advanceBlocks ? transfers.length : 0;
    record.timestamp = ledger.block.timestamp + 3000 * later;
    record.blockNumber = ledger.block.number + 1 + later;
    transfers.push(record);
    send(res, { result: true, txid });
}

function constantCall(res, body) {
    const owner = toBase58(String(body.owner_address || ''));
    const contract = toBase58(String(body.contract_address || ''));
    const data = String(body.data || '').toLowerCase();
    const token = ledger.tokens[contract];
    if (!token)
        return send(res, { result: { code: 'CONTRACT_VALIDATE_ERROR', message: 'Smart contract is not exist.' },
                           transaction: { ret: [{}] } });
    const word = (n) => BigInt(n).toString(16).padStart(64, '0');
    const text = (s) => word(32) + word(Buffer.byteLength(s)) +
        Buffer.from(s).toString('hex').padEnd(Math.ceil(Buffer.byteLength(s) / 32) * 64, '0');
    let result;
    let energy = 0;
    let raw;
    if (data === '06fdde03' && token.name !== undefined) result = text(token.name);
    else if (data === '95d89b41' && token.symbol !== undefined) result = text(token.symbol);
    else if (data === '313ce567' && token.decimals !== undefined) result = word(token.decimals);
    else if (data.startsWith(BALANCE_OF_SELECTOR) && data.length === 8 + 64)
        result = word(token.balances[hexToBase58('41' + data.slice(8 + 24))] || 0);
    else if (decodeCall(data)) {
        result = word(1);
        energy = token.energyPerTransfer || 64895;
        let paid = data;
        // A hostile node: the transaction it builds pays someone else.
        if (switches.hostileCall)
            paid = data.slice(0, 8 + 24) + utils.address.toHex(switches.hostileCall).slice(2).toLowerCase() + data.slice(8 + 64);
        const block = nowBlock();
        raw = { contract: [{ parameter: { value: { data: paid, owner_address: owner, contract_address: contract },
                                           type_url: 'type.googleapis.com/protocol.TriggerSmartContract' },
                              type: 'TriggerSmartContract' }],
                ref_block_bytes: block.blockID.slice(12, 16), ref_block_hash: block.blockID.slice(16, 32),
                expiration: Date.now() + 60000, timestamp: Date.now() };
    } else
        return send(res, { result: { code: 'CONTRACT_EXE_ERROR', message: 'REVERT opcode executed' },
                           transaction: { ret: [{ ret: 'FAILED' }] } });
    const transaction = { ret: [{}], visible: true, txID: '', raw_data: raw };
    if (raw) {
        const hexRaw = JSON.parse(JSON.stringify(raw));
        hexRaw.contract[0].parameter.value.owner_address = utils.address.toHex(owner);
        hexRaw.contract[0].parameter.value.contract_address = utils.address.toHex(contract);
        const pb = utils.transaction.txJsonToPb({ raw_data: hexRaw, visible: false });
        transaction.raw_data_hex = utils.transaction.txPbToRawDataHex(pb).toLowerCase();
        transaction.txID = utils.transaction.txPbToTxID(pb).slice(2);
    }
    send(res, { result: { result: true }, energy_used: energy, constant_result: [result], transaction });
}

function transactionInfo(res, body) {
    const t = transfers.find((x) => x.txid === String(body.value || '').toLowerCase());
    if (!t || t.inPool)
        return send(res, {});
    const info = { id: t.txid, fee: t.fee, blockNumber: t.blockNumber, blockTimeStamp: t.timestamp,
                   contractResult: [''], receipt: { net_fee: t.fee } };
    if (t.type === 'TriggerSmartContract') {
        info.receipt.energy_fee = t.fee;
        info.receipt.result = t.failed ? 'REVERT' : 'SUCCESS';
    }
    if (t.failed) {
        info.result = 'FAILED';
        info.resMessage = Buffer.from('REVERT opcode executed').toString('hex');
    }
    send(res, info);
}

function gridTransactions(address) {
    const hex = (b58) => utils.address.toHex(b58).toLowerCase();
    const own = (t) => !t.inPool && (t.from === address || t.to === address);
    const listed = transfers.filter(own).reverse().map((t) => {
        const value = t.type === 'TransferContract'
            ? { amount: Number(t.amount), owner_address: hex(t.from), to_address: hex(t.to) }
            : { data: TRANSFER_SELECTOR + '0'.repeat(24) + hex(t.to).slice(2) + BigInt(t.amount).toString(16).padStart(64, '0'),
                owner_address: hex(t.from), contract_address: hex(t.contract) };
        return { ret: [{ contractRet: t.failed ? 'REVERT' : 'SUCCESS', fee: t.fee }], txID: t.txid, block_timestamp: t.timestamp,
                 raw_data: { contract: [{ parameter: { value, type_url: `type.googleapis.com/protocol.${t.type}` },
                                          type: t.type }] } };
    });
    return ((ledger.grid && ledger.grid.transactions) || []).concat(listed);
}

function gridTrc20(address) {
    const listed = transfers.filter((t) => t.type === 'TriggerSmartContract' && !t.inPool && !t.failed &&
                                           (t.from === address || t.to === address))
        .reverse().map((t) => {
            const token = ledger.tokens[t.contract] || {};
            return { transaction_id: t.txid, token_info: { symbol: token.symbol, address: t.contract,
                     decimals: token.decimals, name: token.name }, block_timestamp: t.timestamp,
                     from: t.from, to: t.to, type: 'Transfer', value: t.amount };
        });
    return ((ledger.grid && ledger.grid.trc20) || []).concat(listed);
}

function send(res, object, status = 200) {
    if (switches.malformed) {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        return res.end(switches.malformed);
    }
    res.writeHead(status, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(object));
}

function route(req, res, body) {
    const url = new URL(req.url, 'http://127.0.0.1');
    const p = url.pathname.replace(/^\/+/, '');
    if (p === 'control/ledger') {
        ledger = Object.assign(emptyLedger(), body);
        transfers = [];
        refusals = [];
        res.writeHead(200);
        return res.end('{}');
    }
    if (p === 'control/block') {
        ledger.block = { number: Number(body.number), timestamp: Number(body.timestamp) };
        res.writeHead(200);
        return res.end('{}');
    }
    if (p === 'control/switches') {
        switches = body;
        res.writeHead(200);
        res.end('{}');
        if (!switches.hold) {
            const waiting = held;
            held = [];
            for (const h of waiting)
                answer(h.req, h.res, h.body);
        }
        return;
    }
    if (p === 'control/state') {
        res.writeHead(200, { 'Content-Type': 'application/json' });
        return res.end(JSON.stringify({ ledger, transfers, refusals, held: held.length }));
    }
    const grid = p.match(/^v1\/accounts\/([^/]+)\/transactions(\/trc20)?$/);
    if (grid) {
        if (switches.gridStatus)
            return send(res, { success: false, error: 'unavailable' }, switches.gridStatus);
        const data = grid[2] ? gridTrc20(grid[1]) : gridTransactions(grid[1]);
        return send(res, { data, success: true, meta: { at: Date.now(), page_size: data.length } });
    }
    if (switches.nodeError)
        return send(res, { Error: 'class java.lang.IllegalStateException : ' + switches.nodeError });
    switch (p) {
    case 'wallet/getaccount': {
        const a = ledger.accounts[toBase58(String(body.address || ''))];
        if (!a || switches.emptyAccount) return send(res, {});
        return send(res, { address: body.address, balance: a.balance, create_time: 1 });
    }
    case 'wallet/getaccountresource':
        return send(res, accountResource(toBase58(String(body.address || ''))));
    case 'wallet/getchainparameters':
        return send(res, { chainParameter: Object.entries(ledger.chainParameters)
                               .map(([key, value]) => (value === 0 ? { key } : { key, value })) });
    case 'wallet/getnowblock':
        return send(res, nowBlock());
    case 'wallet/triggerconstantcontract':
        return constantCall(res, body);
    case 'wallet/broadcasthex':
        return broadcast(res, body);
    case 'wallet/gettransactioninfobyid':
        return transactionInfo(res, body);
    default:
        res.writeHead(404);
        return res.end('');
    }
}

const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
        let body = {};
        const text = Buffer.concat(chunks).toString('utf8');
        if (text) {
            try { body = JSON.parse(text); } catch (e) { body = {}; }
        }
        // Requests of the wallet, with their headers, for tests that look at them.
        if (!req.url.startsWith('/control/'))
            (ledger.requests = ledger.requests || []).push({ path: req.url.split('?')[0], query: req.url.split('?')[1] || '', method: req.method, body,
                headers: { 'tron-pro-api-key': req.headers['tron-pro-api-key'], 'api-key': req.headers['api-key'] } });
        const control = req.url.startsWith('/control/');
        if (!control && switches.hold)
            return held.push({ req, res, body });
        setTimeout(() => answer(req, res, body), control ? 0 : (switches.delayMs || 0));
    });
});

function answer(req, res, body) {
    try {
        route(req, res, body);
    } catch (e) {
        res.writeHead(500, { 'Content-Type': 'application/json' });
        res.end(JSON.stringify({ Error: 'class java.lang.RuntimeException : ' + e.message }));
    }
}
server.listen(0, '127.0.0.1', () => process.stdout.write(`PORT ${server.address().port}\n`));
process.on('SIGTERM', () => server.close(() => process.exit(0)));
