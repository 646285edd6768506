// Times the pinned JavaScript UR decoder on the texts that ur_bench writes (one per line).
'use strict';
const fs = require('fs');
const { URDecoder } = require('@ngraveio/bc-ur');

const texts = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter((t) => t.length > 0);
function decodeAll() {
    const d = new URDecoder();
    for (const t of texts)
        d.receivePart(t);
    if (!d.isSuccess())
        throw new Error('the JavaScript decoder did not complete');
    return d.resultUR().cbor.length;
}
for (let i = 0; i < 20; ++i)
    decodeAll();
const runs = 100;
const start = process.hrtime.bigint();
for (let i = 0; i < runs; ++i)
    decodeAll();
const us = Number(process.hrtime.bigint() - start) / 1000 / runs;
console.log(`@ngraveio/bc-ur under node ${process.version}: decode ${us.toFixed(1)} us for ${texts.length} texts`);
