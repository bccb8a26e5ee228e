// Where the pages under test come from, and how each is delivered to the browser: through the
// program's own server, which adds the layer, or straight from a plain server with the layer put in
// by the test, as the preview does.
'use strict';
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { fixtureFolder, staticServer, cliServer, runCli, cp1251, browserName } = require('../lib/harness');
const { literature, summaryText } = require('../lib/fixtures');

const FIXTURE_IMAGES = path.join(__dirname, '../fixtures/pages/Images');

// The hand-made pages: each system written out once, line by line as the program writes it.
const FIXTURE_PAGES = [
  { file: 'dynamic-ascii.htm', system: 'ascii', errors: true, sequential: false, test: literature(false) },
  { file: 'dynamic-unicode.htm', system: 'unicode', errors: false, sequential: true, test: literature(true) },
  { file: 'vbscript-ie5.htm', system: 'vbscript-ie5', indicator: true, wordwrap: true, test: literature(true) },
  { file: 'vbscript-ie3.htm', system: 'vbscript-ie3', indicator: false, wordwrap: false, test: literature(true) },
];

// The program's own pages: the test's SummaryText packed into a project file, and each page generated
// from it with the command line's options. Every page has the apostrophes, quotes, Cyrillic and the
// picture of the model, and the background picture.
const GENERATED_PAGES = [
  { file: 'ascii-errors.htm', system: 'ascii', options: ['--errors'], errors: true },
  { file: 'ascii-sequential.htm', system: 'ascii', options: ['--sequential'], sequential: true },
  { file: 'unicode-errors-sequential.htm', system: 'unicode', options: ['--errors', '--sequential'], errors: true, sequential: true },
  { file: 'unicode.htm', system: 'unicode', options: [] },
  { file: 'vbscript-ie5.htm', system: 'vbscript-ie5', options: ['--indicator', '--wordwrap'], indicator: true, wordwrap: true },
  { file: 'vbscript-ie5-plain.htm', system: 'vbscript-ie5', options: [] },
  { file: 'vbscript-ie3.htm', system: 'vbscript-ie3', options: ['--indicator'], indicator: true },
].map((p) => Object.assign({ errors: false, sequential: false, indicator: false, wordwrap: false, test: literature(true) }, p));

// Generates `pages` from one model test into a folder of their own, each with its own options and
// `extra` options for all (the web server's pages, for instance).
function generateFolder(label, pages, extra = []) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), `kvizor-${label}-`));
  const out = path.join(work, 'site');
  for (const page of pages) {
    const name = page.file.replace(/\.htm$/, '');
    const project = path.join(work, 'projects', name);
    fs.mkdirSync(project, { recursive: true });
    fs.cpSync(FIXTURE_IMAGES, path.join(project, 'Images'), { recursive: true });
    const summary = path.join(work, name + '.txt');
    const lines = summaryText(page.test, { background: '.10' });
    fs.writeFileSync(summary, cp1251(lines.map((l) => l + '\r\n').join('')));
    runCli(['pack', summary, path.join(project, name + '.qtx')]);
    runCli(['generate', path.join(project, name + '.qtx'), '--system', page.system, ...page.options, ...extra, '--out', out]);
    if (!fs.existsSync(path.join(out, page.file))) throw new Error('generate wrote no ' + page.file);
  }
  return out;
}

let generated = null;
function generatedFolder() {
  if (!generated) generated = generateFolder('generated', GENERATED_PAGES);
  return generated;
}

const isDynamic = (p) => p.system === 'ascii' || p.system === 'unicode';

// A source: a label, its pages, and start() giving { url(page), plainUrl(page), close() }. Only the
// sources marked `plain` run the pages without the layer too.
function source(label, pages, folder, delivery, { plain = false } = {}) {
  return {
    label,
    pages,
    plain,
    async start() {
      const dir = folder();
      const serve = delivery === 'server' ? cliServer : (d, { layer }) => staticServer(d, { inject: layer });
      const withLayer = await serve(dir, { layer: true });
      const without = plain ? await serve(dir, { layer: false }) : null;
      return {
        dir,
        url: (p) => withLayer.url + p.file,
        plainUrl: (p) => without.url + p.file,
        close: async () => { await withLayer.close(); if (without) await without.close(); },
      };
    },
  };
}

const serverSource = source('generated pages through kvizor-cli serve', GENERATED_PAGES, generatedFolder, 'server', { plain: true });
// Pupils reach the pages through the server in every browser; the layer put in directly is how the
// program's own preview shows them, which is Chromium's engine, so those run in Chromium alone.
const sources = browserName() === 'chromium' ? [
  serverSource,
  source('generated pages, layer injected directly', GENERATED_PAGES, generatedFolder, 'direct'),
  // The hand-made pages pin the page text the layer was written for, apart from the generator.
  source('hand-made pages, layer injected directly', FIXTURE_PAGES, fixtureFolder, 'direct', { plain: true }),
] : [serverSource];

module.exports = { sources, isDynamic, source, FIXTURE_PAGES, GENERATED_PAGES, generatedFolder, generateFolder };
