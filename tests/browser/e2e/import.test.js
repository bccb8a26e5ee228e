// A teacher's forty-question GIFT file made into a test with one command, then taken whole, all answers
// right, in every page system through the program's server.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { launch, watch, runCli, cliServer, cliPath, fromCp1251 } = require('../lib/harness');
const { gradeOf } = require('../lib/fixtures');
const { plan, dyn, vbs, clean } = require('../lib/pupil');

const GIFT = path.join(__dirname, '../../interchange/data/forty.gift');

// The test model the pupil's helpers read, from the SummaryText that `kvizor-cli summary` prints.
function fromSummary(text) {
  const l = text.split('\r\n');
  const n = Number(l[1]);
  const test = {
    theme: l[2], keys: { time: l[3], errors: l[4], right: l[5], index: l[6] },
    bounds: l.slice(9, 13).map(Number), grades: l.slice(13, 18), questions: [],
  };
  let at = 18;
  for (let i = 0; i < n; i++) {
    const q = { m: Number(l[at]), right: l[at + 1], lines: [] };
    at += 2;
    for (let k = 0; k < 6; k++) {
      q.lines.push({ text: l[at + 5], pictures: {} });
      at += 7;
    }
    q.kind = q.right === 'строка' ? 'typed' : q.right.length === 5 ? 'multiple' : 'single';
    test.questions.push(q);
  }
  return test;
}

const SYSTEMS = ['unicode', 'ascii', 'vbscript-ie5', 'vbscript-ie3'];

describe('a GIFT file imported with kvizor-cli', () => {
  let browser, work, t, server;
  before(async () => {
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'kvizor-import-'));
    const project = path.join(work, 'project', 'Fizika.qtx');
    runCli(['import', GIFT, '--out', project]);
    t = fromSummary(fromCp1251(execFileSync(cliPath(), ['summary', project])));
    assert.strictEqual(t.questions.length, 40);
    fs.mkdirSync(path.join(work, 'site'));
    for (const system of SYSTEMS) {
      runCli(['generate', project, '--system', system, '--sequential', '--out', path.join(work, 'site', system)]);
    }
    server = await cliServer(path.join(work, 'site'), { layer: true });
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) await server.close();
    if (work) fs.rmSync(work, { recursive: true, force: true });
  });

  for (const system of SYSTEMS) {
    test(`${system}: all forty right gives the top grade`, async () => {
      const context = await browser.newContext();
      const page = await context.newPage();
      const seen = watch(page);
      try {
        await page.goto(`${server.url}${system}/Fizika.htm`);
        const plans = t.questions.map(() => plan(true, 'input'));
        if (system === 'unicode' || system === 'ascii') {
          const order = await dyn.take(t, page, plans);
          assert.deepStrictEqual(order, Array.from({ length: 40 }, (_, i) => i + 1));
          assert.strictEqual(await dyn.theme(page), clean(`${t.keys.right} 40. ${gradeOf(t, 100)}`));
        } else {
          await vbs.take(t, page, plans);
          assert.strictEqual(await vbs.label(page), gradeOf(t, 100));
        }
        assert.deepStrictEqual(seen.errors, []);
      } finally { await context.close(); }
    });
  }
});
