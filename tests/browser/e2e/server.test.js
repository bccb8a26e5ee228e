// What kvizor-cli serve sends: the layer in pages for today's browsers, everything else as it is.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const http = require('node:http');
const { fixtureFolder, cliServer, layerSource } = require('../lib/harness');

const CHROME = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36';
const IE5 = 'Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)';
const IE11 = 'Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko';

// A raw request, so that every byte of the reply is seen.
function get(url, userAgent) {
  const { hostname, port, pathname } = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = net.connect(Number(port), hostname, () => {
      socket.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}\r\n` + (userAgent === null ? '' : `User-Agent: ${userAgent}\r\n`) + '\r\n');
      socket.end(); // the server leaves the connection for the client to close
    });
    const parts = [];
    socket.on('data', (d) => parts.push(d));
    socket.on('error', reject);
    socket.on('end', () => {
      const all = Buffer.concat(parts);
      const cut = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, cut).toString('latin1');
      const status = Number(/^\S+ (\d+)/.exec(head)[1]);
      const length = /^content-length:\s*(\d+)/im.exec(head);
      resolve({ head, status, length: length ? Number(length[1]) : NaN, body: all.subarray(cut + 4) });
    });
  });
}

let dir;
let withLayer;
let plain;
before(async () => {
  dir = fixtureFolder();
  withLayer = await cliServer(dir, { layer: true });
  plain = await cliServer(dir, { layer: false });
});
after(async () => { await withLayer.close(); await plain.close(); });

// The layer's element as the server puts it in: the phones' viewport, then a short reference to a file
// under a reserved name.
const REFERENCE = /<meta name="viewport" content="width=device-width, initial-scale=1">\r\n<script src="(\/\.kvizor\/ie5-layer-[0-9a-f]{8}\.js)"><\/script>\r\n/y;

test('a page for a browser other than IE refers to the layer right after its head line', async () => {
  for (const file of ['dynamic-ascii.htm', 'vbscript-ie3.htm']) {
    const page = fs.readFileSync(path.join(dir, file));
    for (const ua of [CHROME, null]) {
      const r = await get(withLayer.url + file, ua);
      assert.strictEqual(r.status, 200);
      assert.match(r.head, /^HTTP\/1\.1 200 Reply from server\r\n/);
      // The dynamic pages name their character set, the single-page tests do not.
      const own = page.subarray(0, 1024).toString('latin1').toLowerCase().includes('charset');
      assert.ok(r.head.includes('\r\nContent-type: ' + (own ? 'text/html' : 'text/html; charset=windows-1251') + '\r\n'), r.head);
      const at = page.indexOf('<head>\r\n') + 8;
      assert.ok(r.body.subarray(0, at).equals(page.subarray(0, at)), `${file}: the page before the element`);
      REFERENCE.lastIndex = at;
      const m = REFERENCE.exec(r.body.toString('latin1'));
      assert.ok(m, `${file} for ${ua}: no layer reference after the head line`);
      assert.ok(r.body.subarray(at + m[0].length).equals(page.subarray(at)), `${file}: the page after the element`);
      assert.strictEqual(r.length, r.body.length, 'Content-length counts the element');

      const layer = await get(withLayer.url + m[1].slice(1), ua);
      assert.strictEqual(layer.status, 200);
      assert.match(layer.head, /\r\nContent-type: text\/javascript; charset=utf-8\r\n/);
      assert.match(layer.head, /\r\nCache-control: public, max-age=31536000, immutable\r\n/);
      assert.strictEqual(layer.body.toString('latin1'), layerSource());
    }
  }
});

test("node's own HTTP client reads the replies", async () => {
  const { hostname, port } = new URL(withLayer.url);
  const r = await new Promise((resolve, reject) => {
    http.get({ hostname, port, path: '/Images/fon.jpg', headers: { 'User-Agent': CHROME } }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ res, body: Buffer.concat(parts) }));
    }).on('error', reject);
  });
  assert.strictEqual(r.res.statusCode, 200);
  assert.strictEqual(r.res.headers['content-type'], 'image/jpeg');
  assert.ok(r.body.equals(fs.readFileSync(path.join(dir, 'Images/fon.jpg'))));
});

test('IE, pictures and a server started with --no-layer get the files unchanged', async () => {
  const page = fs.readFileSync(path.join(dir, 'vbscript-ie5.htm'));
  const picture = fs.readFileSync(path.join(dir, 'Images/I_1_2_0.jpg'));
  const cases = [
    [withLayer.url + 'vbscript-ie5.htm', IE5, page],
    [withLayer.url + 'vbscript-ie5.htm', IE11, page],
    [withLayer.url + 'Images/I_1_2_0.jpg', CHROME, picture],
    [plain.url + 'vbscript-ie5.htm', CHROME, page],
  ];
  for (const [url, ua, expected] of cases) {
    const r = await get(url, ua);
    assert.strictEqual(r.status, 200, url);
    assert.ok(r.body.equals(expected), `${url} for ${ua}`);
    assert.strictEqual(r.length, expected.length);
  }
});
