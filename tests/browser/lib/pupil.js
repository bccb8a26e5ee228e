// A pupil taking a test page: clicks, types and presses buttons, and reads what the page shows.
'use strict';
const assert = require('node:assert');
const { acceptedAnswers, rightLines } = require('./fixtures');

const clean = (s) => s.replace(/\u00a0/g, ' ').replace(/\s+/g, ' ').trim();

// How the pupil answers one question:
//   right: answer it right or wrong;
//   how: 'text' (click the answer texts), 'input' (click the radio buttons and check boxes), 'picture'
//        (click the picture of an answer line where it has one, else the text);
//   reset: first mark a wrong answer and press "Сброс" (dynamic pages only);
//   blank: leave it unanswered.
function plan(right, how = 'text', extra = {}) { return Object.assign({ right, how }, extra); }

// The answer lines (1-based) to mark, or the text to type, for a question and a plan.
function choice(q, p) {
  if (p.blank) return q.kind === 'typed' ? { text: '' } : { lines: [] };
  if (q.kind === 'typed') {
    const ok = acceptedAnswers(q);
    return { text: p.right ? ok[ok.length - 1] : ok[0].toUpperCase() + ' ' };
  }
  const right = rightLines(q);
  if (p.right) return { lines: right };
  if (q.kind === 'single') return { lines: [right[0] === 1 ? 2 : 1] };
  return { lines: [right[0]] }; // some of the right boxes only
}

// ---------------------------------------------------------------- dynamic pages

const dyn = {
  theme: (page) => page.locator('body > p').nth(0).innerText().then(clean),
  clock: (page) => page.locator('body > p').nth(1).innerText().then(clean),
  caption: (page) => page.locator('#C03').innerText().then(clean),

  // The number of the question on screen, found by its text.
  async shown(test, page) {
    const text = clean(await page.locator('#C13').innerText());
    const i = test.questions.findIndex((q) => clean(q.lines[0].text) === text);
    assert.ok(i >= 0, 'unknown question on screen: ' + text);
    return i + 1;
  },

  async mark(page, q, k, how) {
    const cell = page.locator(`#C${k + 1}3`);
    assert.strictEqual(clean(await cell.innerText()), clean(q.lines[k].text), `answer ${k} is not in its cell`);
    if (how === 'input') return page.locator(`#C${k + 1}2 input`).click();
    if (how === 'picture' && Object.keys(q.lines[k].pictures).length) {
      const img = cell.locator('img').first();
      assert.ok(await img.evaluate((i) => i.complete && i.naturalWidth > 0), 'the picture did not load');
      return img.click();
    }
    // The middle of the line's own block, beside its text: the click lands on the line itself.
    return cell.locator('div > div').first().click();
  },

  async marks(page, q) {
    const out = [];
    for (let k = 1; k <= q.m; k++) out.push(await page.locator(`#C${k + 1}2 input`).isChecked());
    return out;
  },

  async answer(page, q, p) {
    if (p.reset) {
      const wrong = choice(q, { right: !p.right });
      if (q.kind === 'typed') await page.locator('#C73 input').fill(wrong.text || 'x');
      else for (const k of wrong.lines.length ? wrong.lines : [1]) await dyn.mark(page, q, k, p.how);
      await page.click('input[value="Сброс"]');
      if (q.kind === 'typed') assert.strictEqual(await page.locator('#C73 input').inputValue(), '', 'Сброс keeps the typed text');
      else assert.deepStrictEqual(await dyn.marks(page, q), new Array(q.m).fill(false), 'Сброс keeps a mark on screen');
    }
    const c = choice(q, p);
    if (q.kind === 'typed') { if (c.text) await page.locator('#C73 input').fill(c.text); return; }
    for (const k of c.lines) await dyn.mark(page, q, k, p.how);
    const expected = new Array(q.m).fill(false);
    for (const k of c.lines) expected[k - 1] = true;
    assert.deepStrictEqual(await dyn.marks(page, q), expected, 'the marks on screen');
  },

  // Takes the whole test with one plan per question number; gives the order in which they came
  // and the clock's texts after each answer.
  async take(test, page, plans, { errors = false } = {}) {
    const order = [];
    let wrong = 0;
    for (let i = 1; i <= test.questions.length; i++) {
      assert.match(await dyn.caption(page), new RegExp(`^Вопрос № ?${i}$`));
      const nr = await dyn.shown(test, page);
      order.push(nr);
      const q = test.questions[nr - 1];
      await dyn.answer(page, q, plans[nr - 1]);
      await page.click('input[value="Далее"]');
      if (!plans[nr - 1].right || plans[nr - 1].blank) wrong++;
      if (errors) {
        await page.clock.runFor(1000);
        assert.match(await dyn.clock(page), new RegExp(`\\. ${test.keys.errors}: ${wrong}$`), `errors after question ${i}`);
      }
    }
    return order;
  },
};

// ---------------------------------------------------------------- single-page tests

const vbs = {
  label: (page) => page.locator('#Label1').innerText().then(clean),
  bar: (page) => page.evaluate(() => {
    const bar = document.getElementById('ProgressBar1');
    return bar ? { value: bar.Value, width: bar.firstElementChild.style.width } : null;
  }),

  async answer(page, nr, q, p) {
    const c = choice(q, p);
    if (q.kind === 'typed') { if (c.text) await page.locator(`#T${nr}`).fill(c.text); return; }
    if (q.kind === 'single') {
      // A pupil who changes their mind: only the radio button clicked last counts.
      if (c.lines.length && p.right) await page.locator(`input[name="R${nr}"]`).nth(c.lines[0] === 1 ? 1 : 0).click();
      for (const k of c.lines) await page.locator(`input[name="R${nr}"]`).nth(k - 1).click();
      return;
    }
    for (const k of c.lines) await page.locator(`input[name="C${nr}C${k}"]`).click();
  },

  async take(test, page, plans) {
    for (const [i, q] of test.questions.entries()) await vbs.answer(page, i + 1, q, plans[i]);
    await page.click('input[value="Принять"]');
  },
};

module.exports = { plan, choice, dyn, vbs, clean };
