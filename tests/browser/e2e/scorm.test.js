// The SCORM 1.2 package in a learning platform: kvizor-cli exports a package of each page system, the
// suite's own platform page (scorm-again's run-time as window.API) runs it in a frame, and a pupil takes
// the test. The platform must hear exactly what the pupil did, in the order a platform expects.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { execFileSync } = require('node:child_process');
const { launch, watch, runCli, cp1251, browserName } = require('../lib/harness');
const { literature, summaryText, gradeOf } = require('../lib/fixtures');
const { plan, dyn, vbs, clean } = require('../lib/pupil');

const FIXTURE_IMAGES = path.join(__dirname, '../fixtures/pages/Images');
const PLATFORM_PAGE = path.join(__dirname, '../fixtures/scorm/platform.html');
const RUNTIME = path.join(__dirname, '../node_modules/scorm-again/dist/scorm12.js');
const TEST = literature(true);
const PUPIL = 'Иванова Анна';

// Each system once; a pupil with known wrong answers gets 2 of 4 (50%, the boundary where the test's
// third grade begins, so passed) or 1 of 4 (25%, failed).
const SYSTEMS = [
  { system: 'ascii', options: ['--errors'], wrong: [true, false, false, true] },
  { system: 'unicode', options: ['--sequential'], wrong: [true, false, false, false] },
  { system: 'vbscript-ie5', options: ['--indicator'], wrong: [false, true, false, true] },
  { system: 'vbscript-ie3', options: ['--indicator', '--wordwrap'], wrong: [false, false, true, false] },
];
const isDynamic = (s) => s.system === 'ascii' || s.system === 'unicode';
const KIND = { single: 'choice', multiple: 'choice', typed: 'fill-in' };

// One project, packed once per system and unpacked as a platform unpacks it.
function makePackages(work) {
  const project = path.join(work, 'project');
  fs.mkdirSync(project, { recursive: true });
  fs.cpSync(FIXTURE_IMAGES, path.join(project, 'Images'), { recursive: true });
  const summary = path.join(work, 'summary.txt');
  fs.writeFileSync(summary, cp1251(summaryText(TEST, { background: '.10' }).map((l) => l + '\r\n').join('')));
  const qtx = path.join(project, 'Литература.qtx');
  runCli(['pack', summary, qtx]);
  for (const s of SYSTEMS) {
    const zip = path.join(work, s.system + '.zip');
    runCli(['export', qtx, '--format', 'scorm12', '--system', s.system, ...s.options, '--out', zip]);
    fs.mkdirSync(path.join(work, 'pkg', s.system), { recursive: true });
    execFileSync('unzip', ['-q', zip, '-d', path.join(work, 'pkg', s.system)]);
  }
}

const TYPES = { '.htm': 'text/html', '.html': 'text/html', '.js': 'text/javascript', '.jpg': 'image/jpeg', '.xml': 'application/xml' };
// The platform's server: its own page and run-time, and the unpacked packages under /pkg/, each file with
// a type of its extension only, as a platform's file store gives it (no character set for the pages).
function platformServer(work) {
  const server = http.createServer((req, res) => {
    const rel = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const packages = path.join(work, 'pkg') + path.sep;
    let file = null;
    if (rel === '/platform.html') file = PLATFORM_PAGE;
    else if (rel === '/scorm-again/scorm12.js') file = RUNTIME;
    else if (path.resolve(work, '.' + rel).startsWith(packages)) file = path.resolve(work, '.' + rel);
    if (!file || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404); res.end(); return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream', 'Content-Length': body.length });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) });
  }));
}

let browser, work, server;
before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-scorm-'));
  makePackages(work);
  server = await platformServer(work);
  browser = await launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const pageUrl = (s) => `/pkg/${s.system}/${encodeURIComponent('Литература.htm')}`;

// The package's page inside the platform; `sco` drives the frame with the pupil's helpers.
async function openInPlatform(s) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const seen = watch(page);
  await page.goto(server.url + 'platform.html?pupil=' + encodeURIComponent(PUPIL) + '&page=' + encodeURIComponent(pageUrl(s)));
  const sco = await page.frame(pageUrl(s));
  return { page, sco, seen, close: () => context.close() };
}

// The calls the package made, the platform's own error look-ups left out.
async function callsOf(page) {
  const calls = await page.evaluate(() => window.calls);
  return calls.filter((c) => !/^LMSGet(LastError|ErrorString|Diagnostic)$/.test(c.name));
}

function expectOpening(calls) {
  assert.deepStrictEqual(calls.slice(0, 2), [
    { name: 'LMSInitialize', args: [''], result: 'true' },
    { name: 'LMSGetValue', args: ['cmi.core.student_name'], result: PUPIL },
  ]);
}

function interactionCalls(answers) {
  return answers.flatMap((a, n) => [
    ['cmi.interactions.' + n + '.id', 'q' + a.q],
    ['cmi.interactions.' + n + '.type', KIND[TEST.questions[a.q - 1].kind]],
    ['cmi.interactions.' + n + '.result', a.right ? 'correct' : 'wrong'],
  ]);
}

async function expectNoErrorLeft(page) {
  assert.strictEqual(await page.evaluate(() => String(window.runtime.LMSGetLastError())), '0');
}

describe(`SCORM package in a platform (${browserName()})`, () => {
  for (const s of SYSTEMS) {
    for (const allRight of [true, false]) {
      const rights = allRight ? [true, true, true, true] : s.wrong;
      test(`${s.system}: ${allRight ? 'all right' : 'known wrong answers'}`, async () => {
        const { page, sco, seen, close } = await openInPlatform(s);
        try {
          const plans = rights.map((r) => plan(r, 'input'));
          let order = [1, 2, 3, 4];
          let shownRight;
          let shownPercent;
          if (isDynamic(s)) {
            order = await dyn.take(TEST, sco, plans);
            const top = clean(await sco.evaluate(() => window.Top.innerText));
            const m = /(\d+)\.\s*(.*)$/.exec(top);
            assert.ok(m, top);
            shownRight = Number(m[1]);
            shownPercent = Math.round((100 * shownRight) / TEST.questions.length);
            assert.strictEqual(m[2], gradeOf(TEST, shownPercent));
          } else {
            await vbs.take(TEST, sco, plans);
            shownPercent = Math.round((await vbs.bar(sco)).value);
            shownRight = (shownPercent * TEST.questions.length) / 100;
            assert.strictEqual(await vbs.label(sco), gradeOf(TEST, shownPercent));
          }
          assert.strictEqual(shownRight, rights.filter(Boolean).length, 'the page scored the pupil as planned');

          await page.waitForFunction(() => window.calls.some((c) => c.name === 'LMSFinish'));
          const calls = await callsOf(page);
          expectOpening(calls);
          const sets = calls.slice(2, -2);
          assert.ok(sets.every((c) => c.name === 'LMSSetValue' && c.result === 'true'), JSON.stringify(sets));
          const values = sets.map((c) => c.args);
          assert.deepStrictEqual(values.slice(0, 4), [
            ['cmi.core.score.raw', String(shownPercent)],
            ['cmi.core.score.min', '0'],
            ['cmi.core.score.max', '100'],
            ['cmi.core.lesson_status', shownPercent >= TEST.bounds[1] ? 'passed' : 'failed'],
          ]);
          assert.strictEqual(values[4][0], 'cmi.core.session_time');
          assert.match(values[4][1], /^\d{4}:[0-5]\d:[0-5]\d$/);
          assert.deepStrictEqual(values.slice(5), interactionCalls(order.map((q) => ({ q, right: rights[q - 1] }))));
          assert.deepStrictEqual(calls.slice(-2), [
            { name: 'LMSCommit', args: [''], result: 'true' },
            { name: 'LMSFinish', args: [''], result: 'true' },
          ]);
          await expectNoErrorLeft(page);

          // A single-page test pressed again changes nothing the platform has.
          if (!isDynamic(s)) {
            await sco.click('input[value="Принять"]');
            assert.strictEqual((await callsOf(page)).length, calls.length);
          }
          assert.deepStrictEqual(seen.errors, []);
          assert.deepStrictEqual(seen.layer, []);
        } finally { await close(); }
      });
    }
  }

  // The frame taken away before the end, as a pupil closes the window: incomplete, with what was answered.
  for (const s of [SYSTEMS[1], SYSTEMS[2]]) {
    test(`${s.system}: closed before the end`, async () => {
      const { page, sco, close } = await openInPlatform(s);
      try {
        const answered = [];
        if (isDynamic(s)) {
          const nr = await dyn.shown(TEST, sco);
          await dyn.answer(sco, TEST.questions[nr - 1], plan(false, 'input'));
          await sco.click('input[value="Далее"]');
          answered.push({ q: nr, right: false });
        } else {
          await vbs.answer(sco, 1, TEST.questions[0], plan(true, 'input'));
        }
        await page.evaluate(() => { document.getElementById('sco').src = 'about:blank'; });
        await page.waitForFunction(() => window.calls.some((c) => c.name === 'LMSFinish'));
        const calls = await callsOf(page);
        expectOpening(calls);
        const values = calls.slice(2, -2).map((c) => c.args);
        assert.deepStrictEqual(values[0], ['cmi.core.lesson_status', 'incomplete']);
        assert.strictEqual(values[1][0], 'cmi.core.session_time');
        assert.deepStrictEqual(values.slice(2), interactionCalls(answered));
        assert.deepStrictEqual(calls.slice(-2).map((c) => c.name), ['LMSCommit', 'LMSFinish']);
        await expectNoErrorLeft(page);
      } finally { await close(); }
    });
  }

  test('the package page opened without a platform runs the test and reports nothing', async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const seen = watch(page);
    const warnings = [];
    page.on('console', (m) => { if (m.text().includes('[kvizor platform]')) warnings.push(m.text()); });
    try {
      await page.goto(server.url + pageUrl(SYSTEMS[0]).slice(1));
      await dyn.take(TEST, page, [true, true, true, true].map((r) => plan(r, 'input')));
      assert.match(clean(await page.evaluate(() => window.Top.innerText)), /4\. /);
      assert.deepStrictEqual(seen.errors, []);
      assert.deepStrictEqual(warnings, []);
    } finally { await context.close(); }
  });
});
