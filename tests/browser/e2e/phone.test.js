// A pupil on a phone: every page system through the program's server fits a narrow screen without
// scrolling sideways and can still be taken; on a wide screen the controls keep their own sizes.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert');
const { launch, watch } = require('../lib/harness');
const { gradeOf } = require('../lib/fixtures');
const { plan, dyn, vbs } = require('../lib/pupil');
const { GENERATED_PAGES, generatedFolder, isDynamic, source } = require('./sources');

const PHONE = { width: 390, height: 844 };
const DESKTOP = { width: 1280, height: 720 };

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const width = (page) => page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, client: document.documentElement.clientWidth }));

describe('pages through kvizor-cli serve on a phone', () => {
  let served;
  before(async () => { served = await source('phone', GENERATED_PAGES, generatedFolder, 'server').start(); });
  after(async () => { if (served) await served.close(); });

  for (const target of GENERATED_PAGES) {
    test(target.file, async () => {
      const t = target.test;
      const context = await browser.newContext();
      try {
        const page = await context.newPage();
        const seen = watch(page);
        await page.setViewportSize(PHONE);
        await page.goto(served.url(target));
        const w = await width(page);
        assert.ok(w.client <= PHONE.width && w.scroll <= w.client, `${w.scroll} px wide on a ${w.client} px screen`);
        const allRight = t.questions.map(() => plan(true, 'input'));
        if (isDynamic(target)) {
          await dyn.take(t, page, allRight);
          assert.strictEqual(await dyn.theme(page), `${t.keys.right} ${t.questions.length}. ${gradeOf(t, 100)}`);
        } else {
          const box = await page.locator('#T3').evaluate((e) => e.offsetWidth);
          assert.ok(box >= 100 && box < 453, `text box ${box} px`);
          await vbs.take(t, page, allRight);
          assert.strictEqual(await vbs.label(page), gradeOf(t, 100));
          const after = await width(page);
          assert.ok(after.scroll <= after.client, `${after.scroll} px wide once scored`);
          // Turned into a wide screen, the controls are theirs again.
          await page.setViewportSize(DESKTOP);
          await page.waitForFunction(() => document.getElementById('T3').offsetWidth === 453);
          assert.strictEqual(await page.locator('#Label1').evaluate((e) => e.offsetWidth), target.wordwrap ? 567 : 302);
        }
        assert.deepStrictEqual(seen.errors, []);
        assert.deepStrictEqual(seen.layer, []);
      } finally { await context.close(); }
    });
  }
});
