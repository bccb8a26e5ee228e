// The few browser operations the tests use, the same for Debian's Chromium (DevTools protocol) and
// Debian's Firefox ESR (WebDriver BiDi), both driven by puppeteer-core; no browser is ever fetched.
// Element look-ups are lazy and wait for their element, as a pupil waits for a page to show.
'use strict';
const fs = require('node:fs');
const { execFileSync } = require('node:child_process');
const puppeteer = require('puppeteer-core');

const WAIT_MS = 10_000;
const VIEWPORT = { width: 1280, height: 720 };

function which(names) {
  for (const p of names) if (fs.existsSync(p)) return p;
  for (const p of names) {
    try { return execFileSync('sh', ['-c', 'command -v ' + p.split('/').pop()], { encoding: 'utf8' }).trim(); } catch { /* next */ }
  }
  return null;
}

function browserName() { return process.env.KVIZOR_BROWSER === 'firefox' ? 'firefox' : 'chromium'; }

async function launchBrowser() {
  const name = browserName();
  if (name === 'firefox') {
    const executablePath = process.env.KVIZOR_FIREFOX || which(['/usr/bin/firefox-esr', '/usr/bin/firefox']);
    if (!executablePath) throw new Error('firefox-esr not found');
    const b = await puppeteer.launch({
      browser: 'firefox', protocol: 'webDriverBiDi', executablePath, headless: true,
      // Quiet and offline by itself: no update checks, no first-run pages, no telemetry.
      extraPrefsFirefox: { 'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false, 'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.enabled': false },
    });
    return new Browser(b, name);
  }
  const executablePath = process.env.KVIZOR_CHROMIUM || which(['/usr/bin/chromium', '/usr/bin/chromium-browser']);
  if (!executablePath) throw new Error('chromium not found on PATH');
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (typeof process.getuid === 'function' && process.getuid() === 0) args.push('--no-sandbox');
  const b = await puppeteer.launch({ executablePath, headless: true, args });
  return new Browser(b, name);
}

class Browser {
  constructor(b, name) { this.b = b; this.kind = name; }
  browserType() { return { name: () => this.kind }; }
  async newContext() { return new Context(await this.b.createBrowserContext()); }
  close() { return this.b.close(); }
}

class Context {
  constructor(ctx) { this.ctx = ctx; }
  async newPage() {
    const p = await this.ctx.newPage();
    await p.setViewport(VIEWPORT);
    return new Page(p);
  }
  close() { return this.ctx.close(); }
}

// A paused clock of the page's own: the page's timers run only when a test moves time on. Installed
// before any script of the page runs.
function clockScript(start) {
  const timers = new Map();
  let now = start;
  let nextId = 1;
  const run = (t) => { if (typeof t.fn === 'function') t.fn(...t.args); else (0, eval)(String(t.fn)); };
  window.setTimeout = (fn, ms = 0, ...args) => { const id = nextId++; timers.set(id, { fn, args, at: now + Math.max(0, Number(ms) || 0), every: 0 }); return id; };
  window.setInterval = (fn, ms = 0, ...args) => { const id = nextId++; const every = Math.max(1, Number(ms) || 0); timers.set(id, { fn, args, at: now + every, every }); return id; };
  window.clearTimeout = window.clearInterval = (id) => { timers.delete(id); };
  Object.defineProperty(window, '__kvizorClock', {
    value: {
      runFor(ms) {
        const end = now + ms;
        for (;;) {
          let due = null;
          for (const [id, t] of timers) if (t.at <= end && (!due || t.at < due[1].at || (t.at === due[1].at && id < due[0]))) due = [id, t];
          if (!due) break;
          const [id, t] = due;
          now = t.at;
          if (t.every) t.at += t.every; else timers.delete(id);
          run(t);
        }
        now = end;
      },
    },
  });
}

class Clock {
  constructor(page) { this.page = page; this.start = null; }
  async install({ time = 0 } = {}) { this.start = time; }
  async pauseAt(time) { this.start = time; }
  runFor(ms) { return this.page.p.evaluate((n) => window.__kvizorClock.runFor(n), ms); }
}

class Page {
  constructor(p) { this.p = p; this.clock = new Clock(this); }
  on(event, fn) { this.p.on(event, fn); }
  async goto(url) {
    if (this.clock.start !== null && !this.clockInstalled) {
      await this.p.evaluateOnNewDocument(clockScript, this.clock.start);
      this.clockInstalled = true;
    }
    return this.p.goto(url, { waitUntil: 'load' });
  }
  setContent(html) { return this.p.setContent(html, { waitUntil: 'load' }); }
  setViewportSize(size) { return this.p.setViewport(size); }
  evaluate(fn, arg) { return this.p.evaluate(fn, arg); }
  waitForFunction(fn) { return this.p.waitForFunction(fn, { timeout: WAIT_MS }); }
  locator(selector) { return new Locator(this, [{ selector }]); }
  click(selector) { return this.locator(selector).click(); }
  close() { return this.p.close(); }
  // The document of the frame whose address holds `urlPart`, for the same look-ups and clicks. The frame
  // must fill the page from its top left corner: a point of the frame is then the same point of the page.
  async frame(urlPart) {
    const until = Date.now() + WAIT_MS;
    for (;;) {
      const f = this.p.frames().find((fr) => fr !== this.p.mainFrame() && fr.url().includes(urlPart));
      if (f) {
        return new Page({
          evaluate: (...args) => f.evaluate(...args),
          waitForFunction: (fn, options) => f.waitForFunction(fn, options),
          mouse: this.p.mouse,
          on: () => { throw new Error('watch the page that holds the frame'); },
        });
      }
      if (Date.now() > until) throw new Error('no frame at ' + urlPart);
      await new Promise((done) => setTimeout(done, 50));
    }
  }
}

// Runs in the page: finds a locator's elements and, when exactly one is found, applies the test's
// function to it; one round trip per look, which keeps a slow protocol fast.
function lookInPage(steps, source, arg, forClick) {
  let scope = [document];
  for (const step of steps) {
    if (step.selector !== undefined) {
      const next = new Set();
      for (const e of scope) for (const found of e.querySelectorAll(step.selector)) next.add(found);
      scope = [...next];
    } else {
      scope = scope[step.index] ? [scope[step.index]] : [];
    }
  }
  if (source === null) return { count: scope.length };
  if (scope.length !== 1) return { count: scope.length };
  const el = scope[0];
  if (forClick) {
    el.scrollIntoView({ block: 'center', inline: 'center' });
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    const hit = document.elementFromPoint(x, y);
    // The click lands where a pupil would click: on the element itself, not on something over it.
    return { count: 1, x, y, receives: r.width > 0 && r.height > 0 && !!hit && (hit === el || el.contains(hit)) };
  }
  return { count: 1, value: (0, eval)('(' + source + ')')(el, arg) };
}

class Locator {
  constructor(page, steps) { this.page = page; this.steps = steps; }
  locator(selector) { return new Locator(this.page, [...this.steps, { selector }]); }
  nth(index) { return new Locator(this.page, [...this.steps, { index }]); }
  first() { return this.nth(0); }
  describe() { return this.steps.map((s) => (s.selector !== undefined ? s.selector : `nth(${s.index})`)).join(' >> '); }

  // Waits for exactly one element; more than one is a mistake of the test.
  async look(source, arg, forClick = false) {
    const until = Date.now() + WAIT_MS;
    for (;;) {
      const r = await this.page.p.evaluate(lookInPage, this.steps, source, arg === undefined ? null : arg, forClick);
      if (r.count > 1) throw new Error(`${this.describe()}: ${r.count} elements where one was meant`);
      if (r.count === 1 && (!forClick || r.receives)) return r;
      if (Date.now() > until) throw new Error(`${this.describe()}: ${r.count ? 'does not take the click' : 'no such element'}`);
      await new Promise((done) => setTimeout(done, 50));
    }
  }

  async count() { return (await this.page.p.evaluate(lookInPage, this.steps, null, null, false)).count; }
  async evaluate(fn, arg) { return (await this.look(fn.toString(), arg)).value; }
  innerText() { return this.evaluate((e) => e.innerText); }
  textContent() { return this.evaluate((e) => e.textContent); }
  isChecked() { return this.evaluate((e) => e.checked); }
  inputValue() { return this.evaluate((e) => e.value); }
  async click() {
    const r = await this.look('', null, true);
    await this.page.p.mouse.click(r.x, r.y);
  }
  // As a pupil's typing leaves it: the value set and an input event, no other key strokes.
  fill(text) {
    return this.evaluate((e, t) => {
      e.focus();
      e.value = t;
      e.dispatchEvent(new Event('input', { bubbles: true }));
    }, text);
  }
}

module.exports = { launchBrowser, browserName };
