// Pupils beyond the classroom server: a school's nginx in front of the tests (serving them itself, or
// passing everything on), each pupil from an address of their own; a forged address; the teacher's
// server away for a while; a real phone; a screen reader's view of every page system.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const http = require('node:http');
const { spawn } = require('node:child_process');
const { ROOT, launch, watch, cliServer, browserName } = require('../lib/harness');
const { gradeOf } = require('../lib/fixtures');
const { plan, dyn, vbs } = require('../lib/pupil');
const { GENERATED_PAGES, generatedFolder, generateFolder, isDynamic } = require('./sources');

// One page of each system; the pupil gets questions 1, 2 and 4 right and the typed answer wrong.
const PAGES = ['ascii-errors.htm', 'unicode.htm', 'vbscript-ie5.htm', 'vbscript-ie3.htm']
  .map((file) => GENERATED_PAGES.find((p) => p.file === file));
const PLANS = [plan(true, 'input'), plan(true, 'input'), plan(false), plan(true, 'input')];
// A class of 30, six at a time.
const PUPILS = 30;
const AT_ONCE = 6;
const RECEIVED = 'Учитель получил ваш результат.';
// Each browser's pupils come from addresses of their own, so that both suites can run side by side.
const FIRST_ADDRESS = browserName() === 'firefox' ? 100 : 10;

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const wait = (ms) => new Promise((done) => setTimeout(done, ms));

function journalRows(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\r\n').slice(1).filter(Boolean).map((line) => line.split(','));
}

async function takeTest(page, target) {
  if (isDynamic(target)) await dyn.take(target.test, page, PLANS);
  else await vbs.take(target.test, page, PLANS);
}

async function giveName(page, name) {
  await page.locator('#kvizor-pupil').fill(name);
  await page.click('#kvizor-name-form input[value="Начать"]');
  assert.strictEqual(await page.locator('#kvizor-name-form').count(), 0);
}

const statusIs = (page, text) => page.waitForFunction(`(() => {
  const line = document.getElementById('kvizor-result-status');
  return line && line.textContent === ${JSON.stringify(text)};
})()`);

// Runs `jobs` (functions giving promises) with at most `n` at a time.
async function inTurn(jobs, n) {
  const queue = [...jobs];
  const failures = [];
  await Promise.all(Array.from({ length: n }, async () => {
    for (let job = queue.shift(); job; job = queue.shift()) await job().catch((e) => failures.push(e));
  }));
  if (failures.length) throw failures[0];
}

// ---------------------------------------------------------------- the school's nginx

function freePort() {
  return new Promise((resolve) => {
    const s = net.createServer().listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

// Debian's nginx as a process of this test, with one of the shipped configurations: the lines marked
// "EDIT" get this run's ports and folder, the rest stands as a school gets it.
async function nginx(confName, { root, backend }) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-nginx-'));
  const port = await freePort();
  const site = fs.readFileSync(path.join(ROOT, 'docs/nginx', confName), 'utf8').split('\n').map((line) => {
    if (!line.includes('# EDIT')) return line;
    return line.replace(/^(\s*listen )\d+;/, `$1127.0.0.1:${port};`)
      .replace(/^(\s*root ).*?;/, `$1${root};`)
      .replace(/^(\s*proxy_pass http:\/\/127\.0\.0\.1:)\d+;/, `$1${backend};`);
  }).join('\n');
  fs.writeFileSync(path.join(work, 'site.conf'), site);
  fs.writeFileSync(path.join(work, 'nginx.conf'), [
    // The test folders are root's own; a school's nginx reads its folder as its own user.
    'user root;', 'worker_processes 1;', `pid ${work}/nginx.pid;`, `error_log ${work}/error.log;`,
    'events { worker_connections 256; }',
    'http {', '  include /etc/nginx/mime.types;', '  default_type application/octet-stream;',
    `  access_log ${work}/access.log;`,
    ...['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map((k) => `  ${k}_temp_path ${work}/${k};`),
    `  include ${work}/site.conf;`, '}', ''].join('\n'));
  const child = spawn('/usr/sbin/nginx', ['-p', work, '-c', path.join(work, 'nginx.conf'), '-g', 'daemon off;'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  for (let i = 0; i < 100; i++) {
    if (await new Promise((resolve) => { const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); }).on('error', () => resolve(false)); })) {
      return { port, close: () => new Promise((r) => { child.once('exit', r); child.kill('SIGTERM'); }), log: () => err };
    }
    if (child.exitCode !== null) break;
    await wait(50);
  }
  child.kill('SIGKILL');
  throw new Error('nginx did not start: ' + err);
}

// A pupil's own machine: the browser connects here, and the relay goes on to the school's server from
// 127.0.0.N, which is the address the server sees.
function relay(address, port) {
  const open = new Set();
  const server = net.createServer((from) => {
    const to = net.connect({ host: '127.0.0.1', port, localAddress: address });
    from.pipe(to).pipe(from);
    const end = () => { from.destroy(); to.destroy(); open.delete(end); };
    open.add(end);
    from.on('close', end);
    to.on('close', end);
    from.on('error', end);
    to.on('error', end);
  });
  // The pupil has gone: connections a browser keeps for later (and nginx with it) end with the machine.
  const close = () => new Promise((r) => { server.close(r); for (const end of [...open]) end(); });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close });
  }));
}

let webFolder = null;
function webServerFolder() {
  if (!webFolder) webFolder = generateFolder('web-server', PAGES, ['--for-web-server', '--journal-url', '/.kvizor/result']);
  return webFolder;
}

const SETUPS = [
  { conf: 'kvizor-static.conf', folder: webServerFolder },
  { conf: 'kvizor-proxy.conf', folder: generatedFolder },
];

for (const setup of SETUPS) {
  describe(`${PUPILS} pupils through nginx with ${setup.conf}`, () => {
    let work, journal, kvizor, front;
    before(async () => {
      work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-school-'));
      journal = path.join(work, 'results.csv');
      kvizor = await cliServer(setup.folder(), { layer: true, journal, extra: ['--trusted-proxy', '127.0.0.1'] });
      front = await nginx(setup.conf, { root: setup.folder(), backend: new URL(kvizor.url).port });
    });
    after(async () => {
      if (front) await front.close();
      if (kvizor) await kvizor.close();
      fs.rmSync(work, { recursive: true, force: true });
    });

    test('the pages come with their charset, and each result is journaled under its pupil\'s own address', async () => {
      const index = await new Promise((resolve, reject) => {
        http.get(`http://127.0.0.1:${front.port}/${PAGES[2].file}`, (res) => { res.resume(); resolve(res.headers['content-type']); }).on('error', reject);
      });
      assert.match(index, /charset=windows-1251/i);

      const pupils = Array.from({ length: PUPILS }, (_, i) => ({
        name: `Ученик ${i + 1} ${setup.conf} (${browserName()})`,
        address: `127.0.0.${FIRST_ADDRESS + i}`,
        target: PAGES[i % PAGES.length],
      }));
      await inTurn(pupils.map((p) => async () => {
        const machine = await relay(p.address, front.port);
        const context = await browser.newContext();
        try {
          const page = await context.newPage();
          const seen = watch(page);
          await page.goto(machine.url + p.target.file);
          await giveName(page, p.name);
          await takeTest(page, p.target);
          await statusIs(page, RECEIVED);
          assert.deepStrictEqual(seen.errors, [], p.name);
          assert.deepStrictEqual(seen.layer, [], p.name);
        } finally { await context.close(); await machine.close(); }
      }), AT_ONCE);

      const rows = journalRows(journal);
      for (const p of pupils) {
        const mine = rows.filter((r) => r[1] === p.name);
        assert.strictEqual(mine.length, 1, `${p.name}: ${mine.length} lines`);
        const [, , pageName, right, questions, percent, grade, , , address] = mine[0];
        assert.deepStrictEqual([pageName, right, questions, percent, grade, address],
          [p.target.file, '3', '4', '75', gradeOf(p.target.test, 75), p.address]);
      }
    });

    test('an address a client names itself counts for nothing', async () => {
      const body = new URLSearchParams({ id: 'forged' + Date.now() + browserName(), page: PAGES[0].file, pupil: 'Подделка ' + browserName(), right: '1', questions: '4', percent: '25', grade: 'x', seconds: '5' }).toString();
      const status = await new Promise((resolve, reject) => {
        const req = http.request({
          host: '127.0.0.1', port: new URL(kvizor.url).port, path: '/.kvizor/result', method: 'POST', localAddress: '127.0.0.250',
          headers: { 'Content-Type': 'application/x-www-form-urlencoded', 'Content-Length': Buffer.byteLength(body), 'X-Forwarded-For': '10.1.2.3' },
        }, (res) => { res.resume(); resolve(res.statusCode); });
        req.on('error', reject);
        req.end(body);
      });
      assert.strictEqual(status, 204);
      const row = journalRows(journal).find((r) => r[1] === 'Подделка ' + browserName());
      assert.ok(row, 'the result was not journaled');
      assert.strictEqual(row[9], '127.0.0.250');
    });
  });
}

// ---------------------------------------------------------------- the teacher's server away

describe('the teacher\'s server away for 40 s', () => {
  let work, journal, server;
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-away-'));
    journal = path.join(work, 'results.csv');
    server = await cliServer(generatedFolder(), { layer: true, journal });
  });
  after(async () => {
    if (server) await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  });

  test('a result is kept by the browser and arrives, with the page open and with the page opened again', async () => {
    const target = PAGES[1];
    const url = server.url + target.file;
    const port = Number(new URL(server.url).port);
    const open = [], reopened = [];
    for (const [who, list] of [['открыта', open], ['открыта снова', reopened]]) {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(url);
      const name = `Страница ${who} (${browserName()})`;
      await giveName(page, name);
      list.push({ context, page, name });
    }
    try {
      await server.close();
      server = null;
      const awayFrom = Date.now();
      for (const p of [...open, ...reopened]) {
        await takeTest(p.page, target);
        await p.page.waitForFunction(`document.getElementById('kvizor-result-status').textContent.startsWith('Нет связи')`);
      }
      // The pupil closes the page; what it kept stays in the browser.
      await reopened[0].page.close();
      await wait(Math.max(0, 40_000 - (Date.now() - awayFrom)));
      server = await cliServer(generatedFolder(), { layer: true, journal, port });
      assert.strictEqual(Number(new URL(server.url).port), port, 'the server came back on another port');

      const again = await reopened[0].context.newPage();
      await again.goto(url);
      const journaled = (name) => journalRows(journal).some((r) => r[1] === name);
      for (let i = 0; i < 50 && !journaled(reopened[0].name); i++) await wait(100);
      assert.ok(journaled(reopened[0].name), 'the page opened again did not send what it kept first thing');
      // The open page tries again at its own pace, at most 15 s apart.
      for (let i = 0; i < 250 && !journaled(open[0].name); i++) await wait(100);
      await statusIs(open[0].page, RECEIVED);
      for (const p of [...open, ...reopened]) {
        const rows = journalRows(journal).filter((r) => r[1] === p.name);
        assert.strictEqual(rows.length, 1, `${p.name}: ${rows.length} lines`);
        assert.deepStrictEqual(rows[0].slice(3, 6), ['3', '4', '75']);
      }
      // Confirmed results are no longer kept.
      assert.deepStrictEqual(await again.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('kvizor-pending:'))), []);
    } finally {
      for (const p of [...open, ...reopened]) await p.context.close();
    }
  });
});

// ---------------------------------------------------------------- a real phone

describe('on a phone', () => {
  let served;
  before(async () => { served = await cliServer(generatedFolder(), { layer: true }); });
  after(async () => { if (served) await served.close(); });

  // Firefox has no mobile emulation; its phone is a narrow window with the phone's pixel ratio.
  const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, ...(browserName() === 'chromium' ? { isMobile: true, hasTouch: true } : {}) };

  for (const target of PAGES) {
    test(`${target.file}: readable text, boxes for a finger, no sideways scrolling`, async () => {
      const context = await browser.newContext();
      try {
        const page = await context.newPage();
        await page.setViewportSize(PHONE);
        await page.goto(served.url + target.file);
        const check = () => page.evaluate(({ minText, minTap }) => {
          const visible = (el) => { const r = el.getBoundingClientRect(); const s = getComputedStyle(el); return r.width > 0 && r.height > 0 && s.visibility !== 'hidden' && s.display !== 'none'; };
          const small = [];
          const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
          for (let n = walker.nextNode(); n; n = walker.nextNode()) {
            const el = n.parentElement;
            if (!n.nodeValue.trim() || !el || !visible(el) || el.closest('script, style')) continue;
            const size = parseFloat(getComputedStyle(el).fontSize);
            if (size < minText) small.push(`${n.nodeValue.trim().slice(0, 20)}: ${size}px`);
          }
          const boxes = [...document.querySelectorAll('input[type="radio"], input[type="checkbox"]')].filter(visible)
            .map((b) => b.getBoundingClientRect()).filter((r) => r.width < minTap || r.height < minTap).map((r) => `${r.width}x${r.height}`);
          const html = document.documentElement;
          return { small, boxes, width: html.clientWidth, scroll: html.scrollWidth };
        }, { minText: 16, minTap: 24 });
        const seen = await check();
        assert.strictEqual(seen.width, PHONE.width, 'the page is not laid out at the device width');
        assert.ok(seen.scroll <= seen.width, `${seen.scroll} px wide on a ${seen.width} px screen`);
        assert.deepStrictEqual(seen.small, [], 'text under 16 px');
        assert.deepStrictEqual(seen.boxes, [], 'answer boxes under 24 x 24 px');
        const allRight = target.test.questions.map(() => plan(true, 'input'));
        if (isDynamic(target)) {
          await dyn.take(target.test, page, allRight);
          assert.strictEqual(await dyn.theme(page), `${target.test.keys.right} ${target.test.questions.length}. ${gradeOf(target.test, 100)}`);
        } else {
          await vbs.take(target.test, page, allRight);
          assert.strictEqual(await vbs.label(page), gradeOf(target.test, 100));
        }
        const after = await check();
        assert.ok(after.scroll <= after.width, `${after.scroll} px wide once done`);
      } finally { await context.close(); }
    });
  }
});

// ---------------------------------------------------------------- a screen reader's view

describe('what a screen reader finds (axe-core)', () => {
  const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  let work, served;
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-axe-'));
    served = await cliServer(generatedFolder(), { layer: true, journal: path.join(work, 'results.csv') });
  });
  after(async () => { if (served) await served.close(); fs.rmSync(work, { recursive: true, force: true }); });

  // The serious and critical findings, each as "rule: the elements it names".
  async function findings(page) {
    await page.evaluate(axeSource);
    return page.evaluate(async () => {
      const r = await window.axe.run(document, { resultTypes: ['violations'] });
      return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', ')}`);
    });
  }

  for (const target of PAGES) {
    test(`${target.file}: the name form, the test and the result`, async () => {
      const context = await browser.newContext();
      try {
        const page = await context.newPage();
        await page.goto(served.url + target.file);
        assert.strictEqual(await page.evaluate(() => document.documentElement.lang), 'ru');
        assert.deepStrictEqual(await findings(page), [], 'the name form');
        await giveName(page, 'Слепов Иван ' + browserName());
        assert.deepStrictEqual(await findings(page), [], 'the test');
        // Every answer box is named by its answer's text.
        const names = await page.evaluate(() => [...document.querySelectorAll('input[type="radio"], input[type="checkbox"]')]
          .filter((b) => getComputedStyle(b).visibility !== 'hidden')
          .map((b) => (b.getAttribute('aria-labelledby') || '').split(' ').map((id) => document.getElementById(id)?.textContent || '').join(' ').trim()));
        assert.ok(names.every((n) => n.length > 0), JSON.stringify(names));
        await takeTest(page, target);
        await statusIs(page, RECEIVED);
        assert.deepStrictEqual(await findings(page), [], 'the result');
        // The score is announced where it appears.
        const live = await page.evaluate(() => [...document.querySelectorAll('[aria-live]')].map((e) => e.textContent).join(' '));
        assert.ok(live.includes(gradeOf(target.test, 75)), 'no live region holds the grade: ' + live);
      } finally { await context.close(); }
    });
  }
});

// ---------------------------------------------------------------- the name once

describe('a name given on the index page', () => {
  let work, journal, served;
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-index-'));
    const folder = path.join(work, 'site');
    fs.cpSync(generatedFolder(), folder, { recursive: true });
    // The index page as the program writes it: its head line, then a link per test page.
    fs.writeFileSync(path.join(folder, 'index.htm'), Buffer.from(
      `<html>\r\n<head>\r\n<title>Tests</title>\r\n</head>\r\n<body>\r\n<a href="${PAGES[1].file}">1</a>\r\n</body>\r\n</html>\r\n`, 'latin1'));
    journal = path.join(work, 'results.csv');
    served = await cliServer(folder, { layer: true, journal });
  });
  after(async () => { if (served) await served.close(); fs.rmSync(work, { recursive: true, force: true }); });

  test('is carried to the test opened from it, once', async () => {
    const context = await browser.newContext();
    try {
      const page = await context.newPage();
      await page.goto(served.url + 'index.htm');
      const name = 'Один Раз ' + browserName();
      await giveName(page, name);
      await page.click('a');
      await page.waitForFunction(`location.pathname.endsWith(${JSON.stringify('/' + PAGES[1].file)}) && document.readyState === 'complete'`);
      assert.strictEqual(await page.locator('#kvizor-name-form').count(), 0, 'the name was asked again');
      await takeTest(page, PAGES[1]);
      await statusIs(page, RECEIVED);
      assert.strictEqual(journalRows(journal).filter((r) => r[1] === name).length, 1);
      // The next pupil at the same machine reloads the test: asked for a name, the field empty.
      await page.goto(served.url + PAGES[1].file);
      assert.strictEqual(await page.locator('#kvizor-name-form').count(), 1);
      assert.strictEqual(await page.locator('#kvizor-pupil').evaluate((e) => e.value), '');
    } finally { await context.close(); }
  });
});
