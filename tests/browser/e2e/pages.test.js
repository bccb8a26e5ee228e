// Every page system taken as a whole test in the browser under test, through the IE5 stand-in layer.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const { launch, watch } = require('../lib/harness');
const { gradeOf } = require('../lib/fixtures');
const { plan, dyn, vbs, clean } = require('../lib/pupil');
const { sources, isDynamic } = require('./sources');

// One plan per question: 1 single choice (its right line has a picture), 2 multiple choice,
// 3 typed answer, 4 single choice. The bounds are 20, 50, 70, 90: every grade is reached once
// and two right of four lands exactly on the 50 boundary.
const SCENARIOS = [
  { name: 'all right', right: 4, plans: [plan(true, 'picture'), plan(true, 'text'), plan(true), plan(true, 'input')] },
  { name: 'all wrong', right: 0, plans: [plan(false, 'text'), plan(false, 'input'), plan(false), plan(false, 'text', { blank: true })] },
  {
    name: 'two right, on a boundary, each after "Сброс"', right: 2,
    plans: [plan(true, 'text', { reset: true }), plan(false, 'input', { reset: true }), plan(true, 'text', { reset: true }),
      plan(false, 'input', { reset: true, blank: true })],
  },
  { name: 'one right', right: 1, plans: [plan(false, 'input'), plan(false, 'text'), plan(false), plan(true, 'text')] },
  { name: 'three right', right: 3, plans: [plan(true, 'input'), plan(true, 'input'), plan(false), plan(true, 'picture')] },
];

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

async function open(url, { clock = false } = {}) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const seen = watch(page);
  // A paused clock: the page's one-second timer runs only when a test moves time on.
  if (clock) { await page.clock.install({ time: 0 }); await page.clock.pauseAt(1000); }
  await page.goto(url);
  return { page, seen, close: () => context.close() };
}

const clockText = (t, p, time, errors = 0) => `${t.keys.time}: ${time}` + (p.errors ? `. ${t.keys.errors}: ${errors}` : '');

for (const from of sources) {
  describe(from.label, () => {
    let source;
    before(async () => { source = await from.start(); });
    after(async () => { if (source) await source.close(); });

    for (const target of from.pages) {
      const t = target.test;
      const n = t.questions.length;
      const resultText = (right) => `${t.keys.right} ${right}. ${gradeOf(t, (100 * right) / n)}`;

      if (isDynamic(target)) {
        describe(target.file, () => {
          for (const sc of SCENARIOS) {
            test(sc.name, async () => {
              const { page, seen, close } = await open(source.url(target), { clock: true });
              try {
                assert.strictEqual(await dyn.clock(page), clockText(t, target, '0:00:00'));
                const order = await dyn.take(t, page, sc.plans, { errors: target.errors });
                assert.deepStrictEqual([...order].sort(), Array.from({ length: n }, (_, i) => i + 1), 'each question once');
                if (target.sequential) assert.deepStrictEqual(order, [1, 2, 3, 4]);
                assert.strictEqual(await dyn.theme(page), resultText(sc.right));
                assert.strictEqual(await page.locator('#T tr').count(), 0, 'the table is gone');
                // The tick already due when the test ended still shows; none follows it.
                await page.clock.runFor(1000);
                const stopped = await dyn.clock(page);
                await page.clock.runFor(5000);
                assert.strictEqual(await dyn.clock(page), stopped, 'the clock stops at the end');
                assert.deepStrictEqual(seen.errors, []);
                assert.deepStrictEqual(seen.layer, []);
              } finally { await close(); }
            });
          }

          test('the clock counts hours, minutes and seconds', async () => {
            const { page, close } = await open(source.url(target), { clock: true });
            try {
              await page.clock.runFor(65_000);
              assert.strictEqual(await dyn.clock(page), clockText(t, target, '0:01:05'));
              await page.clock.runFor(3_600_000);
              assert.strictEqual(await dyn.clock(page), clockText(t, target, '1:01:05'));
            } finally { await close(); }
          });

          test(target.sequential ? 'questions come in order 1..n every time' : 'random runs show every question once, in changing orders', async () => {
            const orders = new Set();
            for (let run = 0; run < 6; run++) {
              const { page, close } = await open(source.url(target), { clock: true });
              try {
                const order = await dyn.take(t, page, t.questions.map(() => plan(true, 'input')));
                assert.deepStrictEqual([...order].sort(), [1, 2, 3, 4]);
                orders.add(order.join());
                assert.strictEqual(await dyn.theme(page), resultText(n));
              } finally { await close(); }
            }
            if (target.sequential) assert.deepStrictEqual([...orders], ['1,2,3,4']);
            else assert.ok(orders.size > 1, 'six random runs all came in the order ' + [...orders][0]);
          });

          test('answer texts show the hand cursor', async () => {
            const { page, close } = await open(source.url(target));
            try {
              assert.strictEqual(await page.locator('#C23 > div').evaluate((d) => getComputedStyle(d).cursor), 'pointer');
              // Chromium takes "hand" in pages without a doctype by itself; other browsers need the layer's rule.
              assert.match(await page.locator('style[data-kvizor-layer]').textContent(), /^DIV \{ cursor: pointer; \}$/m);
            } finally { await close(); }
          });

          if (from.plain) test('without the layer the page stops at the first "Далее"', async () => {
            const { page, seen, close } = await open(source.plainUrl(target));
            try {
              const first = await dyn.shown(t, page);
              await page.click('input[value="Далее"]');
              assert.strictEqual(await dyn.shown(t, page), first, 'the next question came');
              assert.ok(seen.errors.length > 0, 'no script error');
            } finally { await close(); }
          });
        });
      } else {
        describe(target.file, () => {
          for (const sc of SCENARIOS) {
            test(sc.name, async () => {
              const { page, seen, close } = await open(source.url(target));
              try {
                assert.strictEqual(await vbs.label(page), 'Можно отвечать');
                await vbs.take(t, page, sc.plans);
                const pro = (100 * sc.right) / n;
                assert.strictEqual(await vbs.label(page), gradeOf(t, pro));
                const bar = await vbs.bar(page);
                if (target.indicator) assert.deepStrictEqual(bar, { value: pro, width: pro + '%' });
                else assert.strictEqual(bar, null);
                // Once scored, the test stays scored: other marks and later presses change nothing.
                for (const k of [1, 2]) await page.locator(`input[name="C2C${k}"]`).click();
                await page.click('input[value="Принять"]');
                assert.strictEqual(await vbs.label(page), gradeOf(t, pro));
                assert.deepStrictEqual(seen.errors, []);
                assert.deepStrictEqual(seen.layer, []);
              } finally { await close(); }
            });
          }

          test('the controls look like theirs', async () => {
            const { page, close } = await open(source.url(target));
            try {
              const look = await page.evaluate(() => {
                const box = (id) => { const e = document.getElementById(id); const s = getComputedStyle(e); return { tag: e.tagName, w: e.offsetWidth, h: e.offsetHeight, wrap: s.whiteSpace, align: s.textAlign, font: s.fontFamily, size: s.fontSize }; };
                return { text: box('T3'), label: box('Label1') };
              });
              // FontHeight 200 and 280 are twips: 10 and 14 points; sizes come from the controls' extents.
              assert.deepStrictEqual([look.text.tag, look.text.w, look.text.h, look.text.font, look.text.size],
                ['INPUT', 453, 24, '"Times New Roman", serif', '13.3333px']);
              assert.strictEqual(look.label.align, 'center');
              assert.strictEqual(look.label.size, '18.6667px');
              assert.strictEqual(look.label.w, target.wordwrap ? 567 : 302);
              assert.strictEqual(look.label.wrap, target.wordwrap ? 'normal' : 'nowrap');
            } finally { await close(); }
          });

          if (from.plain) test('without the layer the button does nothing', async () => {
            const { page, close } = await open(source.plainUrl(target));
            try {
              // All right, except that the text box of question 3 is not there to type into.
              const plans = SCENARIOS[0].plans.map((p, i) => Object.assign({}, p, { blank: t.questions[i].kind === 'typed' }));
              await vbs.take(t, page, plans);
              const body = clean(await page.locator('body').innerText());
              for (const g of t.grades) assert.ok(!body.includes(g), 'a grade shows: ' + g);
              assert.ok(!body.includes('Можно отвечать'));
            } finally { await close(); }
          });
        });
      }
    }
  });
}
