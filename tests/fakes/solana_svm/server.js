'use strict';
// A Solana JSON-RPC node on 127.0.0.1 over litesvm, which runs the System, SPL Token, Token-2022 and
// associated-token-account programs and checks every signature. It keeps its own record of each
// transaction it executed (balances and token balances before and after, fee, slot, time) to answer
// getSignaturesForAddress and getTransaction as a node with full history would. Methods named
// "svm_..." steer it from the tests: funding, mints, NFTs, blockhash expiry, latency, handcrafted
// answers and failures, and a swap pool whose orders are real version-0 swaps that the pool has signed
// (the swap service's fake builds its orders here). It prints {"port": N} on stdout once it listens.

const http = require('http');
const fs = require('fs');
const path = require('path');
const { LiteSVM } = require('litesvm');
const kit = require('@solana/kit');
const web3 = require('@solana/web3.js');
const spl = require('@solana/spl-token');

const SYSTEM = '11111111111111111111111111111111';
const TOKEN = spl.TOKEN_PROGRAM_ID.toBase58();
const TOKEN_2022 = spl.TOKEN_2022_PROGRAM_ID.toBase58();
const METADATA = 'metaqbxxUerdq28cj1RbAWkYQm3ybzjb6a8bt518x1s';
const LAMPORTS_PER_SIGNATURE = 5000n;
const WRAPPED_SOL = 'So11111111111111111111111111111111111111112';
// A swap's compute budget: its priority fee is SWAP_CU_PRICE micro-lamports for each of SWAP_CU_LIMIT units.
const SWAP_CU_LIMIT = 200000;
const SWAP_CU_PRICE = 50000n;
const TOKEN_ACCOUNT_SIZE = 165;
const MINT_SIZE = 82;

const base58 = kit.getBase58Codec();
const b58 = (bytes) => base58.decode(bytes);
const unb58 = (text) => Uint8Array.from(base58.encode(text));

// The error names of the runtime's fieldless enums, read from the binding's declarations so that they
// follow the pinned version instead of a copy.
function enumNames(name) {
    const text = fs.readFileSync(path.join(path.dirname(require.resolve('litesvm')), 'internal.d.ts'), 'utf8');
    const block = new RegExp(`enum ${name} \\{([^}]*)\\}`).exec(text);
    const names = [];
    if (block)
        for (const m of block[1].matchAll(/(\w+) = (\d+)/g)) names[Number(m[2])] = m[1];
    return names;
}
const TX_ERRORS = enumNames('TransactionErrorFieldless');
const IX_ERRORS = enumNames('InstructionErrorFieldless');

// Texts as a node prints them after "Transaction simulation failed: ".
const TX_ERROR_TEXT = {
    AccountNotFound: 'Attempt to debit an account but found no record of a prior credit.',
    InsufficientFundsForFee: 'Insufficient funds for fee',
    BlockhashNotFound: 'Blockhash not found',
    AlreadyProcessed: 'This transaction has already been processed',
    SignatureFailure: 'Transaction did not pass signature verification',
    InvalidAccountForFee: 'This account may not be used to pay transaction fees',
    ProgramAccountNotFound: 'Attempt to load a program that does not exist',
};
const IX_ERROR_TEXT = {
    InsufficientFunds: 'insufficient funds for instruction',
    InvalidAccountData: 'invalid account data for instruction',
    InvalidArgument: 'invalid program argument',
    InvalidInstructionData: 'invalid instruction data',
    IncorrectProgramId: 'incorrect program id for instruction',
    MissingRequiredSignature: 'missing required signature for instruction',
    AccountAlreadyInitialized: 'instruction requires an uninitialized account',
    UninitializedAccount: 'instruction requires an initialized account',
    NotEnoughAccountKeys: 'insufficient account keys for instruction',
    IllegalOwner: 'Provided owner is not allowed',
    InvalidAccountOwner: 'Invalid account owner',
};

class RpcError extends Error {
    constructor(code, message, data) {
        super(message);
        this.code = code;
        this.data = data;
    }
}

function describeFailure(err) {
    if (typeof err === 'number') {
        const name = TX_ERRORS[err] || `TransactionError${err}`;
        return { json: name, text: TX_ERROR_TEXT[name] || name };
    }
    if (err && typeof err.err === 'function') {
        const inner = err.err();
        let json;
        let text;
        if (typeof inner === 'number') {
            json = IX_ERRORS[inner] || `InstructionError${inner}`;
            text = IX_ERROR_TEXT[json] || json;
        } else if (inner && typeof inner.code === 'number') {
            json = { Custom: inner.code };
            text = `custom program error: 0x${inner.code.toString(16)}`;
        } else {
            json = { BorshIoError: String(inner && inner.msg) };
            text = 'Failed to serialize or deserialize account data';
        }
        return { json: { InstructionError: [err.index, json] }, text: `Error processing Instruction ${err.index}: ${text}` };
    }
    if (err && typeof err.accountIndex === 'number')
        return {
            json: { InsufficientFundsForRent: { account_index: err.accountIndex } },
            text: `Transaction results in an account (${err.accountIndex}) with insufficient funds for rent`,
        };
    return { json: String(err), text: String(err) };
}

class Chain {
    constructor() {
        this.svm = new LiteSVM();
        this.slot = 1n;
        this.time = null; // unix seconds; null: the wall clock
        this.latency = 0;
        this.records = []; // oldest first
        this.bySignature = new Map();
        this.hidden = new Map(); // signature -> getTransaction answers still to be null
        this.failures = new Map(); // method -> [{code, message}]
        this.overrides = new Map(); // method -> [result]
        this.funder = web3.Keypair.generate();
        this.authority = web3.Keypair.generate();
        if (typeof this.svm.airdrop(kit.address(this.funder.publicKey.toBase58()), 100000000000000n).err === "function") throw new Error("funding failed");
        this.svm.airdrop(kit.address(this.authority.publicKey.toBase58()), 1000000000000n);
        this.requests = []; // the node calls received, as they came
        this.pool = null; // the swap pool's key pair, made on first use
        this.orders = 0;
        this.stranger = web3.Keypair.generate().publicKey;
    }

    now() {
        return this.time !== null ? this.time : Math.floor(Date.now() / 1000);
    }

    account(address) {
        const a = this.svm.getAccount(kit.address(address));
        return a.exists ? a : null;
    }

    lamports(address) {
        const a = this.account(address);
        return a ? BigInt(a.lamports) : 0n;
    }

    context() {
        return { apiVersion: '2.2.0', slot: Number(this.slot) };
    }

    accountJson(a) {
        return {
            data: [Buffer.from(a.data).toString('base64'), 'base64'],
            executable: a.executable,
            lamports: Number(a.lamports),
            owner: a.programAddress,
            rentEpoch: 0,
            space: a.data.length,
        };
    }

    tokenState(address) {
        const a = this.account(address);
        if (!a || (a.programAddress !== TOKEN && a.programAddress !== TOKEN_2022) || a.data.length < TOKEN_ACCOUNT_SIZE)
            return null;
        if (a.data.length !== TOKEN_ACCOUNT_SIZE && a.data[TOKEN_ACCOUNT_SIZE] !== 2) return null; // extended mint
        const d = Buffer.from(a.data);
        const mint = b58(d.subarray(0, 32));
        return { program: a.programAddress, mint, owner: b58(d.subarray(32, 64)), amount: d.readBigUInt64LE(64) };
    }

    mintState(address) {
        const a = this.account(address);
        if (!a || (a.programAddress !== TOKEN && a.programAddress !== TOKEN_2022) || a.data.length < MINT_SIZE) return null;
        if (a.data.length === TOKEN_ACCOUNT_SIZE) return null;
        const d = Buffer.from(a.data);
        return { program: a.programAddress, supply: d.readBigUInt64LE(36), decimals: d[44] };
    }

    uiAmount(amount, decimals) {
        const text = amount.toString().padStart(decimals + 1, '0');
        const whole = text.slice(0, text.length - decimals);
        const frac = text.slice(text.length - decimals).replace(/0+$/, '');
        const uiAmountString = frac ? `${whole}.${frac}` : whole;
        return { amount: amount.toString(), decimals, uiAmount: Number(uiAmountString), uiAmountString };
    }

    tokenBalances(keys) {
        const out = [];
        keys.forEach((key, accountIndex) => {
            const t = this.tokenState(key);
            if (!t) return;
            const m = this.mintState(t.mint);
            out.push({
                accountIndex,
                mint: t.mint,
                owner: t.owner,
                programId: t.program,
                uiTokenAmount: this.uiAmount(t.amount, m ? m.decimals : 0),
            });
        });
        return out;
    }

    // Executes wire bytes; a refusal raises the node's preflight error and changes nothing.
    execute(wire, preflight = true) {
        let tx;
        try {
            tx = web3.VersionedTransaction.deserialize(wire);
        } catch (e) {
            throw new RpcError(-32602, `failed to deserialize solana_sdk::transaction::versioned::VersionedTransaction: ${e.message}`);
        }
        const message = tx.message;
        const keys = message.staticAccountKeys.map((k) => k.toBase58());
        const loaded = { writable: [], readonly: [] };
        for (const lookup of message.addressTableLookups || []) {
            const table = this.account(lookup.accountKey.toBase58());
            if (!table) throw new RpcError(-32002, 'Transaction simulation failed: Transaction loads an address table account that doesn\'t exist');
            const state = web3.AddressLookupTableAccount.deserialize(table.data);
            for (const i of lookup.writableIndexes) loaded.writable.push(state.addresses[i].toBase58());
            for (const i of lookup.readonlyIndexes) loaded.readonly.push(state.addresses[i].toBase58());
        }
        const all = keys.concat(loaded.writable, loaded.readonly);
        const pre = all.map((k) => this.lamports(k));
        const preToken = this.tokenBalances(all);
        const bytes = tx.serialize();
        const legacy = message.version === 'legacy';
        const inner = this.svm.inner;
        if (preflight) {
            const sim = legacy ? inner.simulateLegacyTransaction(bytes) : inner.simulateVersionedTransaction(bytes);
            if (typeof sim.err === 'function') this.refuse(sim);
        }
        const result = legacy ? inner.sendLegacyTransaction(bytes) : inner.sendVersionedTransaction(bytes);
        if (typeof result.err === 'function') this.refuse(result);
        const signature = b58(tx.signatures[0]);
        const record = {
            signature,
            slot: Number(this.slot),
            blockTime: this.now(),
            keys: all,
            answer: {
                blockTime: this.now(),
                meta: {
                    computeUnitsConsumed: Number(result.computeUnitsConsumed()),
                    err: null,
                    fee: Number(LAMPORTS_PER_SIGNATURE * BigInt(message.header.numRequiredSignatures)),
                    innerInstructions: [],
                    loadedAddresses: loaded,
                    logMessages: result.logs(),
                    postBalances: all.map((k) => Number(this.lamports(k))),
                    postTokenBalances: this.tokenBalances(all),
                    preBalances: pre.map(Number),
                    preTokenBalances: preToken,
                    rewards: [],
                    status: { Ok: null },
                },
                slot: Number(this.slot),
                transaction: {
                    message: {
                        accountKeys: keys,
                        header: message.header,
                        instructions: message.compiledInstructions.map((ix) => ({
                            accounts: Array.from(ix.accountKeyIndexes),
                            data: b58(ix.data),
                            programIdIndex: ix.programIdIndex,
                            stackHeight: null,
                        })),
                        recentBlockhash: message.recentBlockhash,
                        ...(legacy
                            ? {}
                            : {
                                  addressTableLookups: message.addressTableLookups.map((l) => ({
                                      accountKey: l.accountKey.toBase58(),
                                      readonlyIndexes: Array.from(l.readonlyIndexes),
                                      writableIndexes: Array.from(l.writableIndexes),
                                  })),
                              }),
                    },
                    signatures: tx.signatures.map((s) => b58(s)),
                },
                version: legacy ? 'legacy' : message.version,
            },
        };
        this.addRecord(record);
        return signature;
    }

    refuse(failed) {
        const { json, text } = describeFailure(failed.err());
        if (json === 'SignatureFailure') throw new RpcError(-32003, 'Transaction signature verification failure');
        const meta = failed.meta();
        throw new RpcError(-32002, `Transaction simulation failed: ${text}`, {
            accounts: null,
            err: json,
            innerInstructions: null,
            logs: meta.logs(),
            replacementBlockhash: null,
            returnData: null,
            unitsConsumed: Number(meta.computeUnitsConsumed()),
        });
    }

    addRecord(record) {
        this.records.push(record);
        this.bySignature.set(record.signature, record);
        this.slot += 1n;
        this.svm.warpToSlot(this.slot);
    }

    // A transaction of the chain's own keys: the test set-up, recorded like any other.
    submit(instructions, signers) {
        const message = new web3.TransactionMessage({
            payerKey: signers[0].publicKey,
            recentBlockhash: this.svm.latestBlockhash(),
            instructions,
        }).compileToLegacyMessage();
        const tx = new web3.VersionedTransaction(message);
        tx.sign(signers);
        return this.execute(tx.serialize());
    }

    fund(address, lamports) {
        return this.submit(
            [web3.SystemProgram.transfer({ fromPubkey: this.funder.publicKey, toPubkey: new web3.PublicKey(address), lamports: BigInt(lamports) })],
            [this.funder],
        );
    }

    createMint(decimals, program, address) {
        const programId = new web3.PublicKey(program === 'token2022' ? TOKEN_2022 : TOKEN);
        const data = Buffer.alloc(MINT_SIZE);
        spl.MintLayout.encode(
            {
                mintAuthorityOption: 1,
                mintAuthority: this.authority.publicKey,
                supply: 0n,
                decimals,
                isInitialized: true,
                freezeAuthorityOption: 0,
                freezeAuthority: web3.PublicKey.default,
            },
            data,
        );
        const mint = address || web3.Keypair.generate().publicKey.toBase58();
        this.setAccount(mint, programId.toBase58(), data);
        return mint;
    }

    setAccount(address, owner, data, lamports) {
        this.svm.setAccount({
            address: kit.address(address),
            data: Uint8Array.from(data),
            executable: false,
            lamports: kit.lamports(lamports !== undefined ? BigInt(lamports) : this.svm.minimumBalanceForRentExemption(BigInt(data.length))),
            programAddress: kit.address(owner),
            space: BigInt(data.length),
        });
    }

    mintTo(mint, owner, amount) {
        const m = this.mintState(mint);
        if (!m) throw new RpcError(-32602, 'not a mint');
        const programId = new web3.PublicKey(m.program);
        const mintKey = new web3.PublicKey(mint);
        const ownerKey = new web3.PublicKey(owner);
        const ata = spl.getAssociatedTokenAddressSync(mintKey, ownerKey, true, programId);
        const signature = this.submit(
            [
                spl.createAssociatedTokenAccountIdempotentInstruction(this.authority.publicKey, ata, ownerKey, mintKey, programId),
                spl.createMintToInstruction(mintKey, ata, this.authority.publicKey, BigInt(amount), [], programId),
            ],
            [this.authority],
        );
        return { account: ata.toBase58(), signature };
    }

    setMetadata(mint, name, symbol, uri) {
        const metadata = web3.PublicKey.findProgramAddressSync(
            [Buffer.from('metadata'), new web3.PublicKey(METADATA).toBuffer(), new web3.PublicKey(mint).toBuffer()],
            new web3.PublicKey(METADATA),
        )[0];
        // The stored form pads name, symbol and uri with NULs to 32, 10 and 200 bytes.
        const text = (value, size) => {
            const bytes = Buffer.alloc(size);
            Buffer.from(value, 'utf8').copy(bytes);
            const len = Buffer.alloc(4);
            len.writeUInt32LE(size);
            return Buffer.concat([len, bytes]);
        };
        const data = Buffer.concat([
            Buffer.from([4]),
            this.authority.publicKey.toBuffer(),
            new web3.PublicKey(mint).toBuffer(),
            text(name, 32),
            text(symbol, 10),
            text(uri, 200),
            Buffer.alloc(2 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1),
        ]);
        this.setAccount(metadata.toBase58(), METADATA, data);
        return metadata.toBase58();
    }

    accountFromRuntime(a) {
        const data = a.data();
        return {
            data: [Buffer.from(data).toString('base64'), 'base64'],
            executable: a.executable(),
            lamports: Number(a.lamports()),
            owner: b58(a.owner()),
            rentEpoch: 0,
            space: data.length,
        };
    }

    // The transaction run on the current state without keeping anything: its error, logs and, for the asked
    // addresses, the accounts as they would be after it (unchanged ones as they are now).
    simulate(wire, config) {
        let tx;
        try {
            tx = web3.VersionedTransaction.deserialize(wire);
        } catch (e) {
            throw new RpcError(-32602, `failed to deserialize solana_sdk::transaction::versioned::VersionedTransaction: ${e.message}`);
        }
        const bytes = tx.serialize();
        const legacy = tx.message.version === 'legacy';
        const inner = this.svm.inner;
        const verified = inner.getSigverify();
        inner.setSigverify(config.sigVerify === true);
        let sim;
        try {
            sim = legacy ? inner.simulateLegacyTransaction(bytes) : inner.simulateVersionedTransaction(bytes);
        } finally {
            inner.setSigverify(verified);
        }
        const failed = typeof sim.err === 'function';
        const meta = sim.meta();
        let accounts = null;
        if (config.accounts) {
            const after = new Map();
            if (!failed) for (const entry of sim.postAccounts()) after.set(b58(entry.address), entry.account());
            accounts = (config.accounts.addresses || []).map((text) => {
                if (failed) return null;
                const address = this.address(text);
                if (after.has(address)) return this.accountFromRuntime(after.get(address));
                const now = this.account(address);
                return now ? this.accountJson(now) : null;
            });
        }
        return {
            accounts,
            err: failed ? describeFailure(sim.err()).json : null,
            logs: meta.logs(),
            replacementBlockhash: null,
            returnData: null,
            unitsConsumed: Number(meta.computeUnitsConsumed()),
        };
    }

    swapPool() {
        if (!this.pool) {
            this.pool = web3.Keypair.generate();
            this.svm.airdrop(kit.address(this.pool.publicKey.toBase58()), 1000000000000n);
        }
        return this.pool.publicKey.toBase58();
    }

    // A swap as the aggregator prepares it: the taker's input to the pool, the pool's output to the receiver
    // (its token account made when missing), the compute budget, the pool's signature in place and the
    // taker's slot empty. `hostile` turns it against the taker: another fee payer, more input than ordered,
    // a transfer to a stranger, the taker's token account given away (SetAuthority) or lent (Approve), or the
    // pool's signature left out.
    swapOrder(order) {
        this.swapPool();
        const pool = this.pool.publicKey;
        const taker = new web3.PublicKey(this.address(order.taker));
        const receiver = new web3.PublicKey(this.address(order.receiver || order.taker));
        const inAmount = BigInt(order.inAmount);
        const outAmount = BigInt(order.outAmount);
        const hostile = order.hostile || '';
        const stranger = this.stranger;
        const tokenOf = (mint, owner) => {
            const m = this.mintState(mint);
            if (!m) throw new RpcError(-32602, `not a mint: ${mint}`);
            const programId = new web3.PublicKey(m.program);
            const mintKey = new web3.PublicKey(mint);
            return { programId, mintKey, decimals: m.decimals, account: spl.getAssociatedTokenAddressSync(mintKey, owner, true, programId) };
        };
        // Two equal orders on one blockhash would be one transaction: each asks one unit less.
        const units = SWAP_CU_LIMIT - (this.orders++ % 1000);
        const instructions = [
            web3.ComputeBudgetProgram.setComputeUnitLimit({ units }),
            web3.ComputeBudgetProgram.setComputeUnitPrice({ microLamports: SWAP_CU_PRICE }),
        ];
        let rent = 0n;
        const taken = hostile === 'moreInput' ? inAmount * 2n : inAmount;
        let takerToken = null;
        if (order.inputMint === WRAPPED_SOL) {
            instructions.push(web3.SystemProgram.transfer({ fromPubkey: taker, toPubkey: pool, lamports: taken }));
        } else {
            const from = tokenOf(order.inputMint, taker);
            const to = tokenOf(order.inputMint, pool);
            if (!this.account(to.account.toBase58()))
                instructions.push(spl.createAssociatedTokenAccountIdempotentInstruction(pool, to.account, pool, to.mintKey, to.programId));
            instructions.push(spl.createTransferCheckedInstruction(from.account, from.mintKey, to.account, taker, taken, from.decimals, [], from.programId));
            takerToken = from;
        }
        if (order.outputMint === WRAPPED_SOL) {
            instructions.push(web3.SystemProgram.transfer({ fromPubkey: pool, toPubkey: receiver, lamports: outAmount }));
        } else {
            const from = tokenOf(order.outputMint, pool);
            const to = tokenOf(order.outputMint, receiver);
            if (!this.account(to.account.toBase58())) {
                instructions.push(spl.createAssociatedTokenAccountIdempotentInstruction(taker, to.account, receiver, to.mintKey, to.programId));
                rent = this.svm.minimumBalanceForRentExemption(BigInt(TOKEN_ACCOUNT_SIZE));
            }
            instructions.push(spl.createTransferCheckedInstruction(from.account, from.mintKey, to.account, pool, outAmount, from.decimals, [], from.programId));
            if (receiver.equals(taker)) takerToken = to;
        }
        if (hostile === 'stranger')
            instructions.push(web3.SystemProgram.transfer({ fromPubkey: taker, toPubkey: stranger, lamports: 10000000n }));
        if ((hostile === 'setAuthority' || hostile === 'approve') && !takerToken)
            throw new RpcError(-32602, 'the swap touches no token account of the taker');
        if (hostile === 'setAuthority')
            instructions.push(spl.createSetAuthorityInstruction(takerToken.account, taker, spl.AuthorityType.AccountOwner, stranger, [], takerToken.programId));
        if (hostile === 'approve')
            instructions.push(spl.createApproveInstruction(takerToken.account, stranger, taker, 1000000000n, [], takerToken.programId));
        const message = new web3.TransactionMessage({
            payerKey: hostile === 'feePayer' ? pool : taker,
            recentBlockhash: this.svm.latestBlockhash(),
            instructions,
        }).compileToV0Message();
        const tx = new web3.VersionedTransaction(message);
        if (hostile !== 'unsigned') tx.sign([this.pool]);
        return {
            transaction: Buffer.from(tx.serialize()).toString('base64'),
            signatureFeeLamports: Number(LAMPORTS_PER_SIGNATURE * BigInt(message.header.numRequiredSignatures)),
            prioritizationFeeLamports: Number((SWAP_CU_PRICE * BigInt(units) + 999999n) / 1000000n),
            rentFeeLamports: Number(rent),
            stranger: stranger.toBase58(),
        };
    }

    signaturesFor(address, config) {
        const limit = Math.min(Math.max(Number((config && config.limit) || 1000), 1), 1000);
        const before = config && config.before;
        const until = config && config.until;
        const out = [];
        let started = !before;
        for (let i = this.records.length - 1; i >= 0 && out.length < limit; --i) {
            const r = this.records[i];
            if (!r.keys.includes(address)) continue;
            if (!started) {
                if (r.signature === before) started = true;
                continue;
            }
            if (r.signature === until) break;
            out.push({
                blockTime: r.blockTime,
                confirmationStatus: 'finalized',
                err: null,
                memo: null,
                signature: r.signature,
                slot: r.slot,
            });
        }
        return out;
    }

    transaction(signature, config) {
        const hidden = this.hidden.get(signature) || 0;
        if (hidden > 0) {
            this.hidden.set(signature, hidden - 1);
            return null;
        }
        const r = this.bySignature.get(signature);
        if (!r) return null;
        const version = r.answer.version;
        const supported = config && config.maxSupportedTransactionVersion;
        if (version !== 'legacy' && (supported === undefined || supported === null || supported < version))
            throw new RpcError(
                -32015,
                `Transaction version (${version}) is not supported by the requesting client. Please try the request again with the following configuration parameter: "maxSupportedTransactionVersion": ${version}`,
            );
        return r.answer;
    }

    tokenAccountsByOwner(owner, filter) {
        let programs;
        let mint;
        if (filter && filter.mint) {
            const m = this.mintState(filter.mint);
            if (!m) throw new RpcError(-32602, 'Invalid param: could not find mint');
            programs = [m.program];
            mint = filter.mint;
        } else if (filter && filter.programId) {
            if (filter.programId !== TOKEN && filter.programId !== TOKEN_2022)
                throw new RpcError(-32602, 'Invalid param: unrecognized Token program id');
            programs = [filter.programId];
        } else {
            throw new RpcError(-32602, 'Invalid params: missing filter');
        }
        const out = [];
        for (const program of programs)
            for (const a of this.svm.getProgramAccounts(kit.address(program))) {
                const t = this.tokenState(a.address);
                if (!t || t.owner !== owner || (mint && t.mint !== mint)) continue;
                out.push({ account: this.accountJson(a), pubkey: a.address });
            }
        return out;
    }

    call(method, params) {
        const p = params || [];
        const failures = this.failures.get(method);
        if (failures && failures.length) {
            const f = failures.shift();
            throw new RpcError(f.code, f.message);
        }
        const overrides = this.overrides.get(method);
        if (overrides && overrides.length) return overrides.shift();
        const withContext = (value) => ({ context: this.context(), value });
        switch (method) {
            case 'getHealth':
                return 'ok';
            case 'getVersion':
                return { 'feature-set': 0, 'solana-core': '2.2.0' };
            case 'getSlot':
                return Number(this.slot);
            case 'getBlockHeight':
                return Number(this.slot);
            case 'getBalance':
                return withContext(Number(this.lamports(this.address(p[0]))));
            case 'getAccountInfo': {
                const a = this.account(this.address(p[0]));
                return withContext(a ? this.accountJson(a) : null);
            }
            case 'getMultipleAccounts':
                return withContext((p[0] || []).map((k) => {
                    const a = this.account(this.address(k));
                    return a ? this.accountJson(a) : null;
                }));
            case 'getLatestBlockhash':
                return withContext({ blockhash: this.svm.latestBlockhash(), lastValidBlockHeight: Number(this.slot) + 150 });
            case 'getMinimumBalanceForRentExemption':
                return Number(this.svm.minimumBalanceForRentExemption(BigInt(p[0])));
            case 'getFeeForMessage': {
                let message;
                try {
                    message = web3.VersionedMessage.deserialize(Buffer.from(String(p[0]), 'base64'));
                } catch (e) {
                    throw new RpcError(-32602, `invalid message: ${e.message}`);
                }
                if (message.recentBlockhash !== this.svm.latestBlockhash()) return withContext(null);
                return withContext(Number(LAMPORTS_PER_SIGNATURE * BigInt(message.header.numRequiredSignatures)));
            }
            case 'sendTransaction': {
                const config = p[1] || {};
                const encoding = config.encoding || 'base58';
                let wire;
                if (encoding === 'base58') wire = unb58(String(p[0]));
                else if (encoding === 'base64') wire = Buffer.from(String(p[0]), 'base64');
                else throw new RpcError(-32602, `unsupported encoding: ${encoding}`);
                return this.execute(wire, !config.skipPreflight);
            }
            case 'simulateTransaction': {
                const config = p[1] || {};
                const encoding = config.encoding || 'base58';
                let wire;
                if (encoding === 'base58') wire = unb58(String(p[0]));
                else if (encoding === 'base64') wire = Buffer.from(String(p[0]), 'base64');
                else throw new RpcError(-32602, `unsupported encoding: ${encoding}`);
                return withContext(this.simulate(wire, config));
            }
            case 'getSignaturesForAddress':
                return this.signaturesFor(this.address(p[0]), p[1]);
            case 'getTransaction':
                return this.transaction(String(p[0]), p[1]);
            case 'getSignatureStatuses':
                return withContext(
                    (Array.isArray(p[0]) ? p[0] : []).map((signature) => {
                        const r = this.records.find((x) => x.signature === signature);
                        return r ? { slot: r.slot, confirmations: null, err: null, confirmationStatus: 'finalized' } : null;
                    }),
                );
            case 'getTokenAccountsByOwner':
                return withContext(this.tokenAccountsByOwner(this.address(p[0]), p[1]));
            case 'getTokenAccountBalance': {
                const t = this.tokenState(this.address(p[0]));
                if (!t) throw new RpcError(-32602, 'Invalid param: not a Token account');
                const m = this.mintState(t.mint);
                return withContext(this.uiAmount(t.amount, m ? m.decimals : 0));
            }
            case 'getTokenSupply': {
                const m = this.mintState(this.address(p[0]));
                if (!m) throw new RpcError(-32602, 'Invalid param: not a Token mint');
                return withContext(this.uiAmount(m.supply, m.decimals));
            }
            // Steering of the tests.
            case 'svm_fund':
                return this.fund(this.address(p[0]), p[1]);
            case 'svm_createMint':
                return this.createMint(Number(p[0] || 0), p[1] || 'token', p[2] ? this.address(p[2]) : undefined);
            case 'svm_mintTo':
                return this.mintTo(this.address(p[0]), this.address(p[1]), p[2]);
            case 'svm_setMetadata':
                return this.setMetadata(this.address(p[0]), String(p[1] || ''), String(p[2] || ''), String(p[3] || ''));
            case 'svm_createNft': {
                const mint = this.createMint(0, p[4] || 'token');
                const { account, signature } = this.mintTo(mint, this.address(p[0]), 1);
                const metadata = this.setMetadata(mint, String(p[1] || ''), String(p[2] || ''), String(p[3] || ''));
                return { mint, account, metadata, signature };
            }
            case 'svm_setAccount':
                this.setAccount(this.address(p[0]), this.address(p[1]), Buffer.from(String(p[2] || ''), 'base64'), p[3]);
                return null;
            case 'svm_expireBlockhash':
                this.svm.expireBlockhash();
                return this.svm.latestBlockhash();
            case 'svm_setLatency':
                this.latency = Number(p[0]) || 0;
                return null;
            case 'svm_setTime':
                this.time = p[0] === null || p[0] === undefined ? null : Number(p[0]);
                return null;
            case 'svm_hide':
                this.hidden.set(String(p[0]), Number(p[1]) || 0);
                return null;
            case 'svm_fail': {
                const list = this.failures.get(String(p[0])) || [];
                for (let i = 0; i < (Number(p[1]) || 1); ++i) list.push({ code: Number(p[2]) || -32000, message: String(p[3] || 'failure') });
                this.failures.set(String(p[0]), list);
                return null;
            }
            case 'svm_override': {
                const list = this.overrides.get(String(p[0])) || [];
                for (let i = 0; i < (Number(p[2]) || 1); ++i) list.push(p[1]);
                this.overrides.set(String(p[0]), list);
                return null;
            }
            // Handcrafted getTransaction answers (one, or a list, oldest first) listed for the given addresses.
            case 'svm_addTransaction': {
                const answers = Array.isArray(p[0]) ? p[0] : [p[0]];
                for (const answer of answers)
                    this.addRecord({
                        signature: answer.transaction.signatures[0],
                        slot: answer.slot !== undefined ? answer.slot : Number(this.slot),
                        blockTime: answer.blockTime !== undefined ? answer.blockTime : null,
                        keys: p[1] || answer.transaction.message.accountKeys,
                        answer,
                    });
                return answers[answers.length - 1].transaction.signatures[0];
            }
            // The node calls received since the last look, whole, as they came.
            case 'svm_requests':
                return this.requests.splice(0);
            case 'svm_latestBlockhash':
                return this.svm.latestBlockhash();
            case 'svm_swapPool':
                return this.swapPool();
            case 'svm_swapOrder':
                return this.swapOrder(p[0] || {});
            case 'svm_rent':
                return Number(this.svm.minimumBalanceForRentExemption(BigInt(p[0])));
            default:
                throw new RpcError(-32601, 'Method not found');
        }
    }

    address(text) {
        try {
            return new web3.PublicKey(String(text)).toBase58();
        } catch (e) {
            throw new RpcError(-32602, `Invalid param: ${e.message}`);
        }
    }
}

function answer(chain, request) {
    const id = request && request.id !== undefined ? request.id : null;
    if (!request || request.jsonrpc !== '2.0' || typeof request.method !== 'string')
        return { jsonrpc: '2.0', error: { code: -32600, message: 'Invalid request' }, id };
    if (!request.method.startsWith('svm_')) chain.requests.push(request);
    try {
        return { jsonrpc: '2.0', result: chain.call(request.method, request.params), id };
    } catch (e) {
        if (e instanceof RpcError) {
            const error = { code: e.code, message: e.message };
            if (e.data !== undefined) error.data = e.data;
            return { jsonrpc: '2.0', error, id };
        }
        return { jsonrpc: '2.0', error: { code: -32603, message: `Internal error: ${e.message}` }, id };
    }
}

const chain = new Chain();
const server = http.createServer((req, res) => {
    const chunks = [];
    req.on('data', (c) => chunks.push(c));
    req.on('end', () => {
        let body;
        try {
            const request = JSON.parse(Buffer.concat(chunks).toString('utf8'));
            body = Array.isArray(request) ? request.map((r) => answer(chain, r)) : answer(chain, request);
        } catch (e) {
            body = { jsonrpc: '2.0', error: { code: -32700, message: 'Parse error' }, id: null };
        }
        const text = JSON.stringify(body);
        setTimeout(() => {
            res.writeHead(200, { 'Content-Type': 'application/json' });
            res.end(text);
        }, chain.latency);
    });
});
server.listen(0, '127.0.0.1', () => {
    process.stdout.write(JSON.stringify({ port: server.address().port }) + '\n');
});
process.on('SIGTERM', () => server.close(() => process.exit(0)));
