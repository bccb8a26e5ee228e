// Parses the scripts of generated pages the way a browser finds and reads them, without running them.
// Usage: node check_page_scripts.js LAYER_JS PAGE...
// For each page one line: "ok PAGE" or "broken PAGE: reason".
//
// JScript pages: the script element is cut where the HTML parser would end it (its script data rules,
// "<!--" and a nested "<script" included), must end where the page writer ended it, and must compile.
// Their style sheet and the inline styles of the question data must hold plain declarations only.
// VBScript pages: every VBScript block and every event handler attribute (entities decoded, as the
// browser hands it over) must pass the stand-in layer's VBScript parser.
'use strict';
const fs = require('node:fs');
const vm = require('node:vm');

const [layerPath, ...pages] = process.argv.slice(2);
const { VBScript } = require(layerPath);

const DELIMITER = /[\t\n\f\r />]/;
function startsTag(text, i, tag) {
  return text.substr(i, tag.length).toLowerCase() === tag && DELIMITER.test(text[i + tag.length] || '');
}

// The index of the "</script" that ends a script element whose content starts at `from`.
function scriptEnd(text, from) {
  let state = 'data';  // data, escaped (after "<!--"), double (after "<script" while escaped)
  for (let i = from; i < text.length; ++i) {
    if (text.startsWith('-->', i) && state !== 'data') { state = 'data'; i += 2; continue; }
    if (state === 'data' && text.startsWith('<!--', i)) { state = 'escaped'; i += 3; continue; }
    if (startsTag(text, i, '</script')) {
      if (state === 'double') { state = 'escaped'; continue; }
      return i;
    }
    if (state === 'escaped' && startsTag(text, i, '<script')) state = 'double';
  }
  return -1;
}

function decodeAttribute(value) {
  return value.replace(/&(#\d+|#x[0-9a-f]+|quot|amp|lt|gt|apos|nbsp);/gi, (m, name) => {
    const n = name.toLowerCase();
    if (n[0] === '#') return String.fromCodePoint(n[1] === 'x' ? parseInt(n.slice(2), 16) : parseInt(n.slice(1), 10));
    return { quot: '"', amp: '&', lt: '<', gt: '>', apos: "'", nbsp: '\u00a0' }[n];
  });
}

// One declaration "name: value" whose value holds nothing that could end it, its rule or its element;
// CSS escapes ("\\27 ") are what a stored value's odd characters become.
function badDeclaration(css) {
  // An unknown alignment is written as no alignment text at all, as the page format has it: the browser
  // drops the declaration it runs into, and nothing worse happens.
  const plain = css.replace(/\\[0-9a-f]{1,6} ?/gi, 'x').replace(/TEXT-ALIGN\s*:\s+(?=FONT-WEIGHT)/i, '');
  for (const part of plain.split(';')) {
    if (!part.trim()) continue;
    if (!/^\s*[A-Za-z-]+\s*:\s*("[^"\\<>{}]*"|[^"'\\<>{}:]*)\s*$/.test(part)) return part;
  }
  return null;
}

function checkStyles(text) {
  const open = /<STYLE type=text\/css>\r\n/i.exec(text);
  if (!open) return 'no style sheet';
  const end = text.toLowerCase().indexOf('</style', open.index);
  if (!text.startsWith('</STYLE>\r\n  <script language="JavaScript">', end)) return 'the style sheet ends early';
  for (const line of text.slice(open.index + open[0].length, end).split('\r\n')) {
    const body = line.replace(/^\s*[A-Za-z]+ \{/, '').replace(/[;}]+\s*$/, '');
    const bad = body.trim() && badDeclaration(body);
    if (bad) return 'style sheet declaration ' + JSON.stringify(bad);
  }
  // The question data: each literal as the script sees it, then the style attribute its markup opens with.
  for (const m of text.matchAll(/^ {4}(?:tv|to|o2)\[\d+\](?:\[\d+\])? += ('.*');$/gm)) {
    const markup = vm.runInNewContext(m[1]);
    const style = /^<(?:div|input) style="([^"]*)"(>| size=)/.exec(markup);
    if (!style) return 'question markup without its style: ' + JSON.stringify(markup.slice(0, 80));
    const bad = badDeclaration(decodeAttribute(style[1]));
    if (bad) return 'inline style declaration ' + JSON.stringify(bad);
  }
  return null;
}

function checkJScript(text) {
  const open = /<script language="JavaScript">/i.exec(text);
  if (!open) return 'no JScript element';
  const start = open.index + open[0].length;
  const end = scriptEnd(text, start);
  if (end < 0) return 'the script element never ends';
  // The writer's own end: the "//-->" line, then "</script>", "</body>", "</html>".
  if (!/\/\/-->\r\n$/.test(text.slice(start, end)) || !/^<\/script>\r\n<\/body>\r\n<\/html>\r\n$/.test(text.slice(end))) {
    return 'the script element ends early, at offset ' + end;
  }
  try {
    new vm.Script(text.slice(start, end), { filename: 'page script' });
  } catch (e) {
    return 'JScript: ' + e.message;
  }
  return checkStyles(text);
}

function checkVBScript(text) {
  const blocks = [];
  const open = /<script LANGUAGE="VBScript">/gi;
  let m;
  while ((m = open.exec(text))) {
    const start = m.index + m[0].length;
    const end = scriptEnd(text, start);
    if (end < 0) return 'a VBScript element never ends';
    blocks.push(text.slice(start, end));
  }
  if (!blocks.length) return 'no VBScript element';
  const handlers = [];
  const attr = /\son[a-z]+=("([^"]*)"|'([^']*)')/gi;
  while ((m = attr.exec(text))) handlers.push(decodeAttribute(m[2] !== undefined ? m[2] : m[3]));
  if (!handlers.length) return 'no handler';
  for (const [i, block] of blocks.entries()) {
    try { VBScript.parse(block); } catch (e) { return 'VBScript block ' + (i + 1) + ': ' + e.message; }
  }
  for (const handler of handlers) {
    try { VBScript.parse(handler); } catch (e) { return 'VBScript handler ' + JSON.stringify(handler) + ': ' + e.message; }
  }
  return null;
}

for (const page of pages) {
  // Windows-1251 bytes one to one: only the ASCII of the markup and the scripts decides their syntax.
  const text = fs.readFileSync(page, 'latin1');
  const problem = /language="VBScript"/i.test(text) ? checkVBScript(text) : checkJScript(text);
  console.log(problem ? `broken ${page}: ${problem}` : `ok ${page}`);
}
