// The BM_sgp4 workload of bench/orbit_bench.cpp in satellite.js (version 5), for a
// speed comparison. Run through bench/compare_satjs.sh, or:
//   NODE_PATH=/tmp/satjs/node_modules node bench/satjs_bench.js tests/data/satellites_979.txt
'use strict';
const fs = require('fs');
const satellite = require('satellite.js');

const lines = fs.readFileSync(process.argv[2], 'utf8').split(/\r?\n/);
const sats = [];
for (let i = 0; i + 2 < lines.length && sats.length < 100; i += 3) {
  const meanMotion = parseFloat(lines[i + 2].substring(52, 63));
  if (!(meanMotion > 1440 / 225)) continue;
  sats.push(satellite.twoline2satrec(lines[i + 1], lines[i + 2]));
}

function run(calls) {
  let sink = 0;
  for (let k = 0; k < calls; ++k) {
    const pv = satellite.sgp4(sats[k % sats.length], Math.floor(k / 100) % 432 * 10);
    if (pv.position) sink += pv.position.x;
  }
  return sink;
}

run(2000000);  // let the JIT settle
const calls = 5000000;
let best = Infinity;
for (let rep = 0; rep < 5; ++rep) {
  // CPU time, as Google Benchmark reports it: the machine is shared.
  const c0 = process.cpuUsage();
  run(calls);
  const c = process.cpuUsage(c0);
  const ns = (c.user + c.system) * 1000 / calls;
  best = Math.min(best, ns);
}
console.log(`satellite.js ${require('satellite.js/package.json').version}: ${sats.length} sets, ` +
            `${best.toFixed(1)} ns CPU per propagation (best of 5 runs of ${calls})`);
