// What kvizor-cli serve sends: the layer in pages for today's browsers, everything else as it is.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const net = require('node:net');
const path = require('node:path');
const { fixtureFolder, cliServer, injectLayer } = require('../lib/harness');

const CHROME = 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0.0.0 Safari/537.36';
const IE5 = 'Mozilla/4.0 (compatible; MSIE 5.01; Windows NT 5.0)';
const IE11 = 'Mozilla/5.0 (Windows NT 6.3; Trident/7.0; rv:11.0) like Gecko';

// A raw request: the server's status line is its own ("http/1.1 200 ..."), which node's client refuses.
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
      resolve({ status, length: length ? Number(length[1]) : NaN, body: all.subarray(cut + 4) });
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

test('a page for a browser other than IE carries the layer right after its head line', async () => {
  for (const file of ['dynamic-ascii.htm', 'vbscript-ie3.htm']) {
    const page = fs.readFileSync(path.join(dir, file));
    for (const ua of [CHROME, null]) {
      const r = await get(withLayer.url + file, ua);
      assert.strictEqual(r.status, 200);
      assert.ok(r.body.equals(injectLayer(page)), `${file} for ${ua}`);
      assert.ok(r.body.length > page.length);
      assert.strictEqual(r.length, r.body.length, 'Content-length counts the layer');
    }
  }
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
