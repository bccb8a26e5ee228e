// What every browser test needs: the browser, the layer, pages in Windows-1251 and servers for them.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync, spawn } = require('node:child_process');
const { launchBrowser, browserName } = require('./driver');

const ROOT = path.resolve(__dirname, '../../..');
const LAYER_PATH = path.join(ROOT, 'src/browser/ie5_layer.js');
const FIXTURE_PAGES = path.join(__dirname, '../fixtures/pages');

// Chromium, or Firefox ESR when KVIZOR_BROWSER=firefox; headless, quiet, a fresh profile per launch.
const launch = launchBrowser;

// Windows-1251 both ways, built from the decoder the runtime already has.
const decoder = new TextDecoder('windows-1251');
const toUnicode = [...decoder.decode(Uint8Array.from({ length: 256 }, (_, i) => i))];
const fromUnicode = new Map(toUnicode.map((ch, i) => [ch, i]));
function cp1251(text) {
  const out = Buffer.alloc(text.length);
  let n = 0;
  for (const ch of text) {
    const b = fromUnicode.get(ch);
    if (b === undefined) throw new Error('not in Windows-1251: ' + JSON.stringify(ch));
    out[n++] = b;
  }
  return out.subarray(0, n);
}
function fromCp1251(buf) { return decoder.decode(buf); }

const layerSource = () => fs.readFileSync(LAYER_PATH, 'utf8');

// The same rule as the program's: the layer's element goes right after the page's "<head>" line.
function injectLayer(page) {
  const element = Buffer.from('<script>' + layerSource() + '</script>\r\n', 'latin1');
  const text = page.toString('latin1');
  const m = /(^|\n)<head>\r?\n/i.exec(text);
  if (!m) return page;
  const at = m.index + m[0].length;
  return Buffer.concat([page.subarray(0, at), element, page.subarray(at)]);
}

// The hand-made pages, turned into the Windows-1251 files they stand for, in a folder of their own.
function fixtureFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-pages-'));
  for (const name of fs.readdirSync(FIXTURE_PAGES)) {
    const from = path.join(FIXTURE_PAGES, name);
    if (name.endsWith('.htm')) fs.writeFileSync(path.join(dir, name), cp1251(fs.readFileSync(from, 'utf8')));
  }
  fs.cpSync(path.join(FIXTURE_PAGES, 'Images'), path.join(dir, 'Images'), { recursive: true });
  return dir;
}

// A plain static server for a folder; with `inject` it adds the layer to every page, as the program does.
function staticServer(dir, { inject }) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '');
    const file = path.join(dir, rel);
    if (!file.startsWith(dir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    let body = fs.readFileSync(file);
    const page = file.endsWith('.htm');
    if (page && inject) body = injectLayer(body);
    res.writeHead(200, { 'Content-Type': page ? 'text/html' : 'image/jpeg', 'Content-Length': body.length });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) });
  }));
}

// The program's command line; the test script passes the one it has just built.
function cliPath() {
  const p = process.env.KVIZOR_CLI || path.join(ROOT, 'build/kvizor-cli');
  if (!fs.existsSync(p)) throw new Error(`kvizor-cli not found at ${p} (set KVIZOR_CLI)`);
  return p;
}

function runCli(args) {
  return execFileSync(cliPath(), args, { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
}

// Servers started here end with this process, however it ends.
const children = new Set();
function endChildren() { for (const c of children) { try { c.kill('SIGTERM'); } catch { /* gone */ } } }
process.on('exit', endChildren);
for (const signal of ['SIGINT', 'SIGTERM']) process.once(signal, () => { endChildren(); process.exit(1); });

// The program's own server on loopback; it prints its address once it listens. With `journal` it keeps
// pupils' results in that file; `lines` gathers what it prints after its address.
// `port` asks for that port (a server started again where the pages expect it); `extra` adds options.
function cliServer(dir, { layer, journal, port = 20000 + Math.floor(Math.random() * 20000), extra = [] }) {
  const args = ['serve', dir, '--host', '127.0.0.1', '--port', String(port), ...extra];
  if (!layer) args.push('--no-layer');
  if (journal) args.push('--journal', journal);
  const child = spawn(cliPath(), args, { stdio: ['ignore', 'pipe', 'pipe'] });
  children.add(child);
  child.once('exit', () => children.delete(child));
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => { child.kill('SIGTERM'); reject(new Error('kvizor-cli serve did not start: ' + err)); }, 10000);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`kvizor-cli serve ended with ${code}: ${err}`)); });
    let started = false;
    child.stdout.on('data', (d) => {
      if (started) return;
      out += d;
      const m = /^http:\/\/[^:\s]+:(\d+)\//m.exec(out);
      if (!m) return;
      started = true;
      clearTimeout(timer);
      child.removeAllListeners('exit');
      const printed = { text: out.slice(m.index + m[0].length) };
      child.stdout.on('data', (more) => { printed.text += more; });
      resolve({
        url: `http://127.0.0.1:${m[1]}/`,
        lines: () => printed.text.split('\n').filter(Boolean),
        close: () => new Promise((r) => { child.once('exit', r); child.kill('SIGTERM'); }),
      });
    });
  });
}

// Console reports of the layer and the page's own errors, for the asserts.
function watch(page) {
  const seen = { errors: [], layer: [] };
  page.on('pageerror', (e) => seen.errors.push(String(e.message || e)));
  page.on('console', (m) => { if (m.text().includes('[kvizor ie5 layer]')) seen.layer.push(m.text()); });
  return seen;
}

module.exports = { ROOT, launch, browserName, cliPath, runCli, cliServer, cp1251, fromCp1251, injectLayer, fixtureFolder, staticServer, watch, layerSource };
