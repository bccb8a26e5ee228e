// The teacher's journal: a pupil gives a name, takes each page system through kvizor-cli serve with a
// journal, and the journal holds the score the page showed; without a journal nothing is asked or sent.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launch, watch, cliServer, browserName, runCli } = require('../lib/harness');
const { gradeOf } = require('../lib/fixtures');
const { plan, dyn, vbs } = require('../lib/pupil');
const { GENERATED_PAGES, generatedFolder, isDynamic } = require('./sources');

// One page of each system; the pupil gets questions 1, 2 and 4 right and the typed answer wrong.
const PAGES = ['ascii-errors.htm', 'unicode.htm', 'vbscript-ie5.htm', 'vbscript-ie3.htm']
  .map((file) => GENERATED_PAGES.find((p) => p.file === file));
const PLANS = [plan(true, 'input'), plan(true, 'input'), plan(false), plan(true, 'input')];

// The journal's rows as cells (no cell of these results needs quoting), the header left out.
function journalRows(file) {
  const text = fs.readFileSync(file, 'utf8');
  assert.ok(text.startsWith('\ufeffПолучено,Ученик,Страница,'), 'the byte-order mark and the header');
  return text.split('\r\n').slice(1).filter(Boolean).map((line) => line.split(','));
}

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

async function open(url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const seen = watch(page);
  await page.goto(url);
  return { page, seen, close: () => context.close() };
}

async function takeTest(page, target) {
  if (isDynamic(target)) await dyn.take(target.test, page, PLANS);
  else await vbs.take(target.test, page, PLANS);
}

describe('results through kvizor-cli serve --journal', () => {
  let work, journal, server;
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-journal-'));
    journal = path.join(work, 'results.csv');
    server = await cliServer(generatedFolder(), { layer: true, journal });
  });
  after(async () => { if (server) await server.close(); fs.rmSync(work, { recursive: true, force: true }); });

  for (const target of PAGES) {
    test(target.file, async () => {
      const pupil = `Иванов-${target.system} Пётр (${browserName()})`;
      const { page, seen, close } = await open(server.url + target.file);
      try {
        // No test without a name, neither by the mouse nor by the keyboard.
        assert.ok(await page.evaluate(() => [...document.body.children].every((e) => e.inert === (e.id !== 'kvizor-name-form'))));
        await page.click('#kvizor-name-form input[type="submit"]');
        assert.strictEqual(await page.locator('#kvizor-name-form').count(), 1, 'started without a name');
        assert.match(await page.locator('#kvizor-name-form').innerText(), /Введите фамилию и имя\./);
        await page.locator('#kvizor-pupil').fill('  ' + pupil + '  ');
        await page.click('#kvizor-name-form input[value="Начать"]');
        assert.strictEqual(await page.locator('#kvizor-name-form').count(), 0);
        assert.ok(await page.evaluate(() => [...document.body.children].every((e) => !e.inert)), 'the test is not given back');

        await takeTest(page, target);
        await page.waitForFunction(() => {
          const line = document.getElementById('kvizor-result-status');
          return line && line.textContent === 'Учитель получил ваш результат.';
        });
        // A single-page test scored again sends nothing more.
        if (!isDynamic(target)) await page.click('input[value="Принять"]');

        const rows = journalRows(journal).filter((r) => r[1] === pupil);
        assert.strictEqual(rows.length, 1, 'one line for the pupil');
        const [at, , pageName, right, questions, percent, grade, seconds, errors, address, host, wrong] = rows[0];
        assert.match(at, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d$/);
        assert.deepStrictEqual([pageName, right, questions, percent, grade], [target.file, '3', '4', '75', gradeOf(target.test, 75)]);
        assert.ok(Number(seconds) >= 0 && Number(seconds) < 300, 'seconds ' + seconds);
        assert.strictEqual(errors, target.errors ? '1' : '');
        assert.strictEqual(address, '127.0.0.1');
        assert.ok(host === '' || host === 'localhost', 'host ' + host);
        // Every page system says which question went wrong: the dynamic pages one at a time, the
        // single-page tests by their scoring of each question.
        assert.strictEqual(wrong, '3');
        // The command line prints the result once it has it, a moment after the pupil's page hears so.
        const printed = () => server.lines().some((l) => l.includes(pupil) && l.includes(`${target.file}: 3 из 4 (75%)`));
        for (let wait = 0; wait < 50 && !printed(); wait++) await new Promise((done) => setTimeout(done, 100));
        assert.ok(printed(), server.lines().join('\n'));
        assert.deepStrictEqual(seen.errors, []);
        assert.deepStrictEqual(seen.layer, []);
      } finally { await close(); }
    });
  }
  test('a reload in the same tab asks the next pupil with an empty form', async () => {
    const { page, seen, close } = await open(server.url + PAGES[0].file);
    try {
      await page.locator('#kvizor-pupil').fill('Иванов Пётр');
      await page.click('#kvizor-name-form input[value="Начать"]');
      await page.p.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => document.getElementById('kvizor-pupil') !== null);
      assert.strictEqual(await page.locator('#kvizor-pupil').inputValue(), '');
      assert.strictEqual(await page.locator('#kvizor-pupil').evaluate((e) => e.autocomplete), 'off');
      assert.deepStrictEqual(seen.errors, []);
    } finally { await close(); }
  });
});

// Pupils who fail other questions than the typed one, on the two single-page systems, and the class
// report of their journal read back in the same browser.
describe('single-page tests name their wrong questions', () => {
  const VBS = PAGES.filter((target) => !isDynamic(target));
  // The single choice and the multiple choice wrong (a right box left out), the rest right; then all wrong.
  const CLASS = [
    { plans: [plan(false, 'input'), plan(false, 'input'), plan(true), plan(true, 'input')], wrong: '1 2', right: 2 },
    { plans: [plan(true, 'input'), plan(true, 'input'), plan(true), plan(true, 'input')], wrong: '', right: 4 },
    { plans: [plan(false, 'input'), plan(false, 'input'), plan(false), plan(false, 'input')], wrong: '1 2 3 4', right: 0 },
  ];
  let work, journal, server;
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-wrong-'));
    journal = path.join(work, 'results.csv');
    server = await cliServer(generatedFolder(), { layer: true, journal });
  });
  after(async () => { if (server) await server.close(); fs.rmSync(work, { recursive: true, force: true }); });

  for (const target of VBS) {
    test(target.file, async () => {
      for (const [i, pupil] of CLASS.entries()) {
        const name = `Ученик ${i} ${target.file}`;
        const { page, seen, close } = await open(server.url + target.file);
        try {
          await page.locator('#kvizor-pupil').fill(name);
          await page.click('#kvizor-name-form input[value="Начать"]');
          await vbs.take(target.test, page, pupil.plans);
          await page.waitForFunction(() => {
            const line = document.getElementById('kvizor-result-status');
            return line && line.textContent === 'Учитель получил ваш результат.';
          });
          assert.deepStrictEqual(seen.errors, []);
        } finally { await close(); }
        const row = journalRows(journal).find((r) => r[1] === name);
        assert.ok(row, 'no line for ' + name);
        assert.deepStrictEqual([row[3], row[11]], [String(pupil.right), pupil.wrong], name);
      }
    });
  }

  test('the class report of that journal', async () => {
    const out = path.join(work, 'report.html');
    runCli(['report', journal, '--out', out, '--page', VBS[0].file]);
    const { page, close } = await open('file://' + out);
    try {
      const shown = await page.evaluate(() => ({
        count: document.getElementById('results-count').textContent,
        wrong: Object.fromEntries([...document.querySelectorAll('tr.question')]
          .map((tr) => [tr.dataset.question, tr.querySelector('td.wrong').textContent])),
        scripts: document.scripts.length,
      }));
      assert.deepStrictEqual(shown, { count: '3', wrong: { 1: '2', 2: '2', 3: '1', 4: '1' }, scripts: 0 });
    } finally { await close(); }
  });
});

// A pupil who opens the folder's own address gets the server's main page, and the journal names it.
describe('a page taken at the folder address', () => {
  let work, journal, server;
  const target = PAGES[2];
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-folder-'));
    journal = path.join(work, 'results.csv');
    server = await cliServer(generatedFolder(), { layer: true, journal, extra: ['--document', target.file] });
  });
  after(async () => { if (server) await server.close(); fs.rmSync(work, { recursive: true, force: true }); });

  test(`${target.file} at /`, async () => {
    const { page, seen, close } = await open(server.url);
    try {
      await page.locator('#kvizor-pupil').fill('Дима');
      await page.click('#kvizor-name-form input[value="Начать"]');
      await vbs.take(target.test, page, PLANS);
      await page.waitForFunction(() => {
        const line = document.getElementById('kvizor-result-status');
        return line && line.textContent === 'Учитель получил ваш результат.';
      });
      assert.deepStrictEqual(seen.errors, []);
    } finally { await close(); }
    const row = journalRows(journal).find((r) => r[1] === 'Дима');
    assert.ok(row);
    assert.strictEqual(row[2], target.file);
  });
});

describe('kvizor-cli serve without a journal', () => {
  let server;
  before(async () => { server = await cliServer(generatedFolder(), { layer: true }); });
  after(async () => { if (server) await server.close(); });

  for (const target of [PAGES[0], PAGES[2]]) {
    test(`${target.file}: no name asked, nothing sent`, async () => {
      const { page, seen, close } = await open(server.url + target.file);
      try {
        assert.strictEqual(await page.locator('#kvizor-name-form').count(), 0);
        await takeTest(page, target);
        await new Promise((done) => setTimeout(done, 300));
        const asked = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => e.name)
          .filter((name) => name.includes('/.kvizor/result')));
        assert.deepStrictEqual(asked, []);
        assert.strictEqual(await page.locator('#kvizor-result-status').count(), 0);
        assert.ok(!server.lines().some((l) => l.startsWith('результат')), server.lines().join('\n'));
        assert.deepStrictEqual(seen.errors, []);
      } finally { await close(); }
    });
  }
});
