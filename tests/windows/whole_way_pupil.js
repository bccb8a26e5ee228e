// The pupil of the whole-way test: opens the page the program serves in headless Chromium, takes the
// test with every answer right and prints what the page shows at the end as one line of JSON.
//   node whole_way_pupil.js URL TEST.json
// TEST.json holds the test as the browser suite's fixtures describe one (questions with kind, right, m
// and six lines of text). Exits 0 with {"result": ..., "errors": [...]}, or 1 with {"failure": ...}.
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { launch, watch } = require('../browser/lib/harness');
const { plan, dyn } = require('../browser/lib/pupil');

async function main() {
  const [url, testFile] = process.argv.slice(2);
  const test = JSON.parse(fs.readFileSync(testFile, 'utf8'));
  const browser = await launch();
  // However the run ends, the browser goes with it.
  const timer = setTimeout(() => { browser.close(); fail('the pupil took longer than 60 s'); }, 60000);
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    const seen = watch(page);
    await page.goto(url);
    await dyn.take(test, page, test.questions.map(() => plan(true, 'input')));
    const result = await dyn.theme(page);
    process.stdout.write(JSON.stringify({ result, errors: seen.errors, layer: seen.layer }) + '\n');
  } finally {
    clearTimeout(timer);
    await browser.close();
  }
}

function fail(message) {
  process.stdout.write(JSON.stringify({ failure: message }) + '\n');
  process.exit(1);
}

if (!process.argv[3] || !fs.existsSync(path.resolve(process.argv[3]))) fail('usage: node whole_way_pupil.js URL TEST.json');
main().catch((e) => fail(String((e && e.stack) || e)));
