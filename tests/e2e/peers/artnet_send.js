// Drives the npm package "artnet" for the bridge's end-to-end tests: reads one
// JSON command per line on stdin and answers "ok" (or "error ...") per line.
//   {"op": "send", "source": "a", "universe": 4000, "values": [..], "all": true, "refresh": 0}
//     puts the values on channels 1.. of that port-address and sends it; with
//     all (the default) every packet carries 512 channels, without it the
//     package sends channel 1 up to the last one that changed. The package
//     resends every universe it sent, whole, each refresh milliseconds; 0 (the
//     default here) puts that off by an hour, so only the commands send.
//   {"op": "quit"}
// Each source is its own package instance with its own socket (so its own
// sender address to the bridge). Every packet goes unicast to the one
// destination given on the command line, which must be a loopback address
// that the package cannot take for a broadcast address (it turns broadcast
// on for any host ending in 255). The package's ArtTrigger is never used.
'use strict';
const readline = require('readline');
const Artnet = require('artnet');

const dest = process.argv[2];
const port = Number(process.argv[3] || 6454);
if (!dest || !/^127\.\d+\.\d+\.\d+$/.test(dest) || /255$/.test(dest)) {
  console.error('usage: node artnet_send.js 127.x.y.z [port]   (not ending in 255)');
  process.exit(2);
}

const senders = new Map();

function senderOf(source, all, refresh) {
  const key = source + (all ? ':all' : ':changed');
  let s = senders.get(key);
  if (!s) {
    s = Artnet({ host: dest, port, sendAll: all, refresh: refresh || 3600000 });
    s.on('error', (e) => console.error('artnet_send: ' + e.message));
    senders.set(key, s);
  }
  return s;
}

function handle(cmd) {
  if (cmd.op === 'send') {
    const s = senderOf(cmd.source, cmd.all !== false, cmd.refresh);
    const universe = cmd.universe;
    const values = cmd.values;
    const old = s.data[universe];
    const same = old && values.every((v, i) => old[i] === v);
    s.set(universe, 1, values);
    // The package sends only on a change; the same values again are a refresh.
    if (same) s.send(universe, true);
  } else if (cmd.op === 'quit') {
    // A send right after an earlier one to the same universe is held back
    // 25 ms by the package; let it go out before closing.
    setTimeout(() => {
      for (const s of senders.values()) s.close();
      process.stdout.write('ok\n', () => process.exit(0));
    }, 100);
    return false;
  } else {
    throw new Error('unknown op ' + cmd.op);
  }
  return true;
}

const rl = readline.createInterface({ input: process.stdin });
rl.on('line', (line) => {
  try {
    if (handle(JSON.parse(line))) process.stdout.write('ok\n');
  } catch (e) {
    process.stdout.write('error ' + e.message + '\n');
  }
});
rl.on('close', () => setTimeout(() => process.exit(0), 150));
