// Drives the npm package "sacn" for the bridge's end-to-end tests: reads one
// JSON command per line on stdin and answers "ok" (or "error ...") per line.
//   {"op": "send", "source": "a", "universe": 1, "priority": 100, "values": [..], "refresh": 10}
//     sends the universe once (and, with refresh, again that many times a second)
//   {"op": "stop", "source": "a"}   closes every sender of that source (it falls silent)
//   {"op": "quit"}
// Every packet goes unicast to the one destination given on the command line,
// which must be a loopback address.
'use strict';
const readline = require('readline');
const { Sender } = require('sacn');

const dest = process.argv[2];
const port = Number(process.argv[3] || 5568);
if (!dest || !/^127\.\d+\.\d+\.\d+$/.test(dest)) {
  console.error('usage: node sacn_send.js 127.x.y.z [port]');
  process.exit(2);
}

const senders = new Map();

function cidOf(source) {
  const cid = Buffer.alloc(16);
  Buffer.from(String(source)).copy(cid);
  return cid;
}

function payloadOf(values) {
  const payload = {};
  values.forEach((v, i) => { payload[i + 1] = v; });
  return payload;
}

async function handle(cmd) {
  if (cmd.op === 'send') {
    const key = cmd.source + ':' + cmd.universe;
    let s = senders.get(key);
    if (!s) {
      s = new Sender({
        universe: cmd.universe,
        port,
        useUnicastDestination: dest,
        minRefreshRate: cmd.refresh || 0,
        defaultPacketOptions: { cid: cidOf(cmd.source), sourceName: 'e2e ' + cmd.source, useRawDmxValues: true },
      });
      senders.set(key, s);
    }
    await s.send({ payload: payloadOf(cmd.values), priority: cmd.priority || 100 });
  } else if (cmd.op === 'stop') {
    for (const [key, s] of senders) {
      if (key.startsWith(cmd.source + ':')) {
        s.close();
        senders.delete(key);
      }
    }
  } else if (cmd.op === 'quit') {
    for (const s of senders.values()) s.close();
    process.stdout.write('ok\n', () => process.exit(0));
    return false;
  } else {
    throw new Error('unknown op ' + cmd.op);
  }
  return true;
}

const rl = readline.createInterface({ input: process.stdin });
let queue = Promise.resolve();
rl.on('line', (line) => {
  queue = queue.then(async () => {
    try {
      if (await handle(JSON.parse(line))) process.stdout.write('ok\n');
    } catch (e) {
      process.stdout.write('error ' + e.message + '\n');
    }
  });
});
rl.on('close', () => queue.then(() => process.exit(0)));
