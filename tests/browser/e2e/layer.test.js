// The layer's own promises, each on a small page of its own, in Chromium and in Firefox ESR.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const { launch, watch, layerSource } = require('../lib/harness');

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

async function withPage(body, fn) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const seen = watch(page);
  try {
    await page.setContent(`<html>\n<head>\n<script>${layerSource()}</script>\n</head>\n<body>${body}</body></html>`);
    await fn(page, seen);
  } finally { await context.close(); }
}

test('removeNode and swapNode behave as in IE', async () => {
  await withPage('<div id="a"><b>1</b><i>2</i></div><div id="p"><span id="x">x</span></div><div id="q"><span id="y">y</span><em>z</em></div>', async (page) => {
    const r = await page.evaluate(() => {
      const out = {};
      const [ea, ex, ey, eq] = ['a', 'x', 'y', 'q'].map((id) => document.getElementById(id));
      out.kept = ea.removeNode(false) === ea && document.body.firstElementChild.tagName + document.body.children[1].tagName;
      ex.swapNode(ey);
      out.swapped = p.innerHTML + '|' + q.innerHTML;
      const lone = document.createElement('div');
      out.loneRemove = lone.removeNode(true) === lone;
      eq.removeNode(true);
      out.gone = !document.getElementById('q') && !document.getElementById('x');
      return out;
    });
    assert.deepStrictEqual(r, { kept: 'BI', swapped: '<span id="y">y</span>|<span id="x">x</span><em>z</em>', loneRemove: true, gone: true });
  });
});

test('form controls answer to their names, and the window keeps what it has', async () => {
  await withPage('<div id="box"></div><script>var Taken = 1;</script>', async (page, seen) => {
    const r = await page.evaluate(() => {
      box.innerHTML = '<input name="C1" type="checkbox"><input name="Taken"><input name="alert"><input name="R" type="radio"><input name="R" type="radio">';
      const out = { c1: C1 === box.firstChild, taken: Taken, alert: typeof alert, radios: R.length };
      box.innerHTML = '<input name="C1" type="checkbox" checked>';
      out.fresh = C1.checked;
      C1 = 5; // the page's own variable from now on
      out.assigned = C1;
      return out;
    });
    assert.deepStrictEqual(r, { c1: true, taken: 1, alert: 'function', radios: 2, fresh: true, assigned: 5 });
    assert.deepStrictEqual(seen.errors, []);
  });
});

test('a check box moved within the document returns to its default state; one newly added keeps its mark', async () => {
  await withPage('<div id="a"></div><div id="b"></div>', async (page) => {
    const r = await page.evaluate(() => {
      const d = document.createElement('div');
      d.innerHTML = '<input type="checkbox"><input type="radio" name="r"><input type="checkbox" checked>';
      const [c, rd, dflt] = d.querySelectorAll('input');
      c.checked = true; rd.checked = true; dflt.checked = false;
      a.appendChild(d);
      const added = [c.checked, rd.checked, dflt.checked];
      b.insertBefore(d, null);
      return { added, moved: [c.checked, rd.checked, dflt.checked] };
    });
    assert.deepStrictEqual(r, { added: [true, true, false], moved: [false, false, true] });
  });
});

test('what the layer does not know it reports and leaves alone', async () => {
  const body = `
    <script language="VBScript">
      dim x
      x = "unterminated
    </script>
    <script language="VBScript">
      Sub window_onLoad()
        Label1.Caption = "loaded " & 1 / 0
      End Sub
    </script>
    <object id="Other" classid="clsid:00000000-0000-0000-0000-000000000001"><param name="a" value="b"></object>
    <object id="Label1" classid="clsid:978C9E23-D4B0-11CE-BF2D-00AA003F40D0"><param name="Caption" value="start"></object>
    <input id="B" type="button" language="VBScript" onclick="Label1.Caption = Nothing.Value">
    <input id="J" type="button" onclick="document.title = 'js handler'">`;
  await withPage(body, async (page, seen) => {
    await page.waitForFunction(() => document.readyState === 'complete');
    await page.click('#B');
    await page.click('#J');
    const r = await page.evaluate(() => ({
      other: document.getElementById('Other').tagName, label: document.getElementById('Label1').textContent, title: document.title,
    }));
    assert.deepStrictEqual(r, { other: 'OBJECT', label: 'start', title: 'js handler' });
    assert.deepStrictEqual(seen.errors, []);
    const reports = seen.layer.join('\n');
    assert.match(reports, /script block 1: Unterminated string constant/);
    assert.match(reports, /window_onLoad: Division by zero/);
    assert.match(reports, /unknown control left as it is: classid 00000000-0000-0000-0000-000000000001/);
    assert.match(reports, /B onclick: Object required/);
    assert.strictEqual(seen.layer.length, 4, reports);
  });
});
