// A bounded fuzz loop over the layer's VBScript interpreter: mutated scripts are parsed, run as a script
// block, their procedures called and the text compiled as an event handler, against plain objects that
// play the page's controls. The interpreter may refuse a script only with its own VBScript error (or,
// for a script nested or recursing past the stack, with the engine's stack error); any other exception
// is a fault in the interpreter, and so is a script that keeps it busy for seconds.
//
//   node vbscript_fuzz.js [--seconds N] [--corpus DIR] [--artifacts DIR] [--seed N]
//
// Inputs that reach a new kind of syntax node, node pair or error join the corpus; a fault stops the run
// with exit code 1, prints the input (as a JSON string) and keeps it under the artifacts folder.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { Worker, isMainThread, parentPort, workerData } = require('node:worker_threads');

const LAYER = path.join(__dirname, '../../../src/browser/ie5_layer.js');
const MAX_INPUT = 4096; // characters: the pages' scripts are a few hundred
const HANG_MS = 5000; // one input that takes longer than this is a hang
const MAX_CORPUS = 3000;

function options() {
  const o = { seconds: 30, corpus: path.join(__dirname, 'corpus'), artifacts: null, seed: Date.now() % 1e9 };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!(key in o)) throw new Error('unknown option ' + argv[i]);
    o[key] = key === 'seconds' || key === 'seed' ? Number(argv[i + 1]) : argv[i + 1];
  }
  return o;
}

// ---------------------------------------------------------------- the worker: runs inputs

function runWorker() {
  const { VBScript } = require(LAYER);
  const { seconds, seed, seeds, shared } = workerData;
  const beat = new Int32Array(shared, 0, 2); // [inputs run, length of the current input]
  const current = new Uint16Array(shared, 8, MAX_INPUT);

  // xorshift32: a reproducible stream for a given seed.
  let state = (seed >>> 0) || 1;
  const rnd = (n) => {
    state ^= state << 13; state >>>= 0;
    state ^= state >>> 17;
    state ^= state << 5; state >>>= 0;
    return state % n;
  };
  const pick = (list) => list[rnd(list.length)];

  const TOKENS = ['\r\n', '\n', ':', ' ', '_\r\n', '"', '""', "'", '(', ')', ',', '.', '=', '<>', '<=', '>=', '=<',
    '&', '+', '-', '*', '/', '\\', '^', '&H1F', '&O17', '&h', '1e308', '.5', '0', '1', '99999999999', '[x y]', '[',
    ']', 'If ', ' Then ', 'Else ', 'ElseIf ', 'End If', 'Sub ', 'End Sub', 'Function ', 'End Function', 'Dim ',
    'Set ', 'Call ', 'Exit Sub', 'Exit Function', 'On Error Resume Next', 'On Error GoTo 0', 'Option Explicit',
    'Not ', ' And ', ' Or ', ' Xor ', ' Eqv ', ' Imp ', ' Mod ', ' Is ', 'Nothing', 'Null', 'Empty', 'True', 'False',
    'Me', 'Rem ', 'Private ', 'Public ', 'ByVal ', 'ByRef ', 'MsgBox ', 'Len(', 'CInt(', 'Round(', 'Trim(', 'UCase(',
    'IsNumeric(', 'vbCrLf', 'T1.Value', 'C1.Checked', 'Label1.Caption', 'ProgressBar1.Value', 'window.alert ',
    'document.all.item(', 'K', 'Pro', 'x', 'f', 'f(', '<' + '!--', '--' + '>', '\t', '\u00a0', '\u0410', '\u0000'];

  function mutate(text, corpus) {
    let s = text;
    const rounds = 1 + rnd(4);
    for (let r = 0; r < rounds; r++) {
      const at = rnd(s.length + 1);
      switch (rnd(9)) {
        case 0: s = s.slice(0, at) + pick(TOKENS) + s.slice(at); break;
        case 1: s = s.slice(0, at) + s.slice(at + 1 + rnd(8)); break;
        case 2: s = s.slice(0, at) + String.fromCharCode(rnd(128)) + s.slice(at + 1); break;
        case 3: { // a piece of another input
          const other = pick(corpus);
          const from = rnd(other.length + 1);
          s = s.slice(0, at) + other.slice(from, from + 1 + rnd(80)) + s.slice(at);
          break;
        }
        case 4: { // a line again
          const lines = s.split('\n');
          const k = rnd(lines.length);
          lines.splice(rnd(lines.length + 1), 0, lines[k]);
          s = lines.join('\n');
          break;
        }
        case 5: { // a line less
          const lines = s.split('\n');
          lines.splice(rnd(lines.length), 1);
          s = lines.join('\n');
          break;
        }
        case 6: { // deep nesting
          const depth = 1 + rnd(rnd(2) ? 8 : 3000);
          const inner = pick(['x', '1', 'f(1)', '-x', 'Not x']);
          s = s.slice(0, at) + '('.repeat(depth) + inner + ')'.repeat(depth) + s.slice(at);
          break;
        }
        case 7: { // a run of a token
          const t = pick(TOKENS);
          s = s.slice(0, at) + t.repeat(1 + rnd(64)) + s.slice(at);
          break;
        }
        default: { // two inputs joined at a line
          const other = pick(corpus).split('\n');
          const mine = s.split('\n');
          s = mine.slice(0, rnd(mine.length + 1)).concat(other.slice(rnd(other.length + 1))).join('\n');
        }
      }
    }
    return s.length > MAX_INPUT ? s.slice(0, MAX_INPUT) : s;
  }

  // The syntax a parse reached: node kinds and parent-child pairs of kinds.
  function features(tree, out) {
    const walk = (node, parent) => {
      if (Array.isArray(node)) { for (const n of node) walk(n, parent); return; }
      if (!node || typeof node !== 'object') return;
      let kind = parent;
      if (typeof node.k === 'string') {
        kind = node.k + (node.op ? ':' + node.op : '');
        out.add('n ' + kind);
        out.add('p ' + parent + '>' + kind);
      }
      for (const [key, value] of Object.entries(node)) if (key !== 'k' && typeof value === 'object') walk(value, kind);
    };
    walk(tree.body, 'top');
    for (const p of tree.procs) { out.add('proc ' + p.kind + ' ' + Math.min(p.params.length, 3)); walk(p.body, p.kind); }
  }

  const errorFeature = (e) => 'e ' + String(e && e.message).replace(/'[^']*'|"[^"]*"|\d+/g, '_').slice(0, 60);

  class Fault extends Error {}
  const acceptable = (e) => e instanceof VBScript.VBError || (e instanceof RangeError && /call stack/i.test(e.message));
  function check(e, where) {
    if (acceptable(e)) return;
    const f = new Fault(where + ': ' + (e && e.stack || String(e)));
    f.cause = e;
    throw f;
  }

  // The page's controls, fresh for every input.
  function page() {
    const controls = {
      T1: { Value: 'Пушкин' }, T2: { Value: '' }, C1: { Checked: true }, C2: { Checked: false }, R1: { checked: false },
      Label1: { Caption: '' }, ProgressBar1: { Value: 0, Max: 100 },
      window: { alert() {}, status: '' },
    };
    controls.document = { title: 'T', all: { item: (name) => controls[String(name)] }, body: { innerText: '' } };
    const byName = new Map(Object.entries(controls).map(([k, v]) => [k.toLowerCase(), v]));
    return { lookup: (name) => byName.get(String(name).toLowerCase()), me: controls.C1 };
  }

  function run(text, found) {
    try {
      features(VBScript.parse(text), found);
    } catch (e) {
      if (e instanceof Fault) throw e;
      check(e, 'parse');
      found.add(errorFeature(e));
    }
    const host = page();
    const engine = new VBScript.Engine({ lookup: host.lookup, report: () => {} });
    engine.reportError = (where, e) => {
      check(e, 'run ' + where);
      found.add(errorFeature(e));
    };
    engine.addScript(text);
    for (const name of engine.procedureNames()) engine.call(name, [1, 'x', undefined], host.me);
    const handler = engine.compileHandler(text);
    if (handler) handler(host.me);
  }

  // The input under way stands in shared memory, where the main thread finds it if this one hangs.
  const announce = (input) => {
    for (let i = 0; i < input.length; i++) current[i] = input.charCodeAt(i);
    Atomics.store(beat, 1, input.length);
    Atomics.add(beat, 0, 1);
  };
  const corpus = seeds.map((s) => s.slice(0, MAX_INPUT));
  const seen = new Set();
  const end = Date.now() + seconds * 1000;
  let count = 0;
  try {
    for (const s of corpus) {
      announce(s);
      run(s, seen);
    }
    while (Date.now() < end) {
      const input = mutate(pick(corpus), corpus);
      announce(input);
      const found = new Set();
      run(input, found);
      count++;
      let fresh = false;
      for (const f of found) if (!seen.has(f)) { seen.add(f); fresh = true; }
      if (fresh && corpus.length < MAX_CORPUS) corpus.push(input);
    }
  } catch (e) {
    const input = String.fromCharCode(...current.subarray(0, Atomics.load(beat, 1)));
    parentPort.postMessage({ fault: e instanceof Fault ? e.message : 'harness: ' + (e && e.stack), input, count });
    return;
  }
  parentPort.postMessage({ done: true, count, corpus: corpus.length, features: seen.size });
}

// ---------------------------------------------------------------- the main thread: watches the worker

function keep(o, input, what) {
  console.log('vbscript fuzz: ' + what);
  console.log('vbscript fuzz: the input, as a JSON string: ' + JSON.stringify(input));
  if (o.artifacts) {
    fs.mkdirSync(o.artifacts, { recursive: true });
    const file = path.join(o.artifacts, 'vbscript-' + Date.now() + '.vbs');
    fs.writeFileSync(file, input);
    console.log('vbscript fuzz: kept in ' + file);
  }
}

function main() {
  const o = options();
  const seeds = fs.readdirSync(o.corpus).sort().map((f) => fs.readFileSync(path.join(o.corpus, f), 'utf8'));
  if (!seeds.length) throw new Error('no seed in ' + o.corpus);
  console.log(`vbscript fuzz: ${seeds.length} seeds, ${o.seconds} s, seed ${o.seed}`);
  const shared = new SharedArrayBuffer(8 + 2 * MAX_INPUT);
  const beat = new Int32Array(shared, 0, 2);
  const current = new Uint16Array(shared, 8, MAX_INPUT);
  const worker = new Worker(__filename, { workerData: { seconds: o.seconds, seed: o.seed, seeds, shared } });
  let last = -1;
  let still = 0;
  let finished = false;
  // A busy worker cannot answer; its heartbeat counter shows whether it moves on.
  const watch = setInterval(() => {
    const now = Atomics.load(beat, 0);
    still = now === last ? still + 250 : 0;
    last = now;
    if (still < HANG_MS) return;
    const input = String.fromCharCode(...current.subarray(0, Atomics.load(beat, 1)));
    finished = true;
    clearInterval(watch);
    keep(o, input, `HANG: one input ran for more than ${HANG_MS / 1000} s`);
    worker.terminate().then(() => process.exit(1));
  }, 250);
  worker.on('message', (m) => {
    finished = true;
    clearInterval(watch);
    if (m.fault) {
      keep(o, m.input, 'FAULT after ' + m.count + ' inputs: ' + m.fault);
      process.exitCode = 1;
    } else {
      console.log(`vbscript fuzz: ${m.count} inputs, corpus ${m.corpus}, ${m.features} features, no fault`);
    }
    worker.terminate();
  });
  worker.on('error', (e) => {
    if (finished) return;
    finished = true;
    clearInterval(watch);
    console.log('vbscript fuzz: the worker died: ' + (e && e.stack || e));
    process.exitCode = 1;
  });
}

if (isMainThread) main(); else runWorker();
