// KVIZOR's results reporter, added by the classroom server after the IE5 layer when the teacher keeps a
// journal of results. It asks the pupil's name before the test, and when the test ends it sends the
// score to the server and says in one line whether the teacher has it. The page itself stays as it is:
// everything is read from what the page's own script leaves behind.
(function (root) {
  'use strict';

  const doc = root.document;
  // Pages made for a school's own web server name where results go on the script's element; the
  // classroom server takes them under its own reserved name.
  const own = doc.currentScript;
  const RESULT_PATH = (own && own.dataset && own.dataset.resultUrl) || '/.kvizor/result';
  // A result is kept in the browser until the teacher's server confirms it, and tried again with these
  // pauses (the last one repeating) for as long as the page stays open, up to GIVE_UP_MS.
  const RETRY_DELAYS_MS = [1000, 2000, 4000, 8000, 15000];
  const GIVE_UP_MS = 10 * 60 * 1000;
  const PENDING_PREFIX = 'kvizor-pending:';
  // A name given on the index page, for the test opened from it in the same tab; taken once, so a reload
  // of the test (the next pupil at the same machine) asks again.
  const HANDOFF_KEY = 'kvizor-pupil-handoff';
  const TAG = '[kvizor results]';

  let pupil = '';
  let startedAt = 0;
  let reported = false;

  function report(...parts) {
    try { console.warn(TAG, ...parts); } catch (e) { /* no console */ }
  }

  // At a folder's own address only the server knows which page it gave: "/" asks it to name its page.
  function pageName() {
    const last = root.location.pathname.split('/').pop();
    if (!last) return '/';
    try { return decodeURIComponent(last); } catch (e) { return last; }
  }

  // ---------------------------------------------------------------- the status line

  let statusLine = null;
  function status(text, ok) {
    if (!statusLine) {
      statusLine = doc.createElement('div');
      statusLine.id = 'kvizor-result-status';
      statusLine.setAttribute('role', 'status');
      statusLine.style.cssText = 'position:fixed;left:0;right:0;bottom:0;padding:8px 12px;font:16px sans-serif;' +
        'text-align:center;z-index:2147483647;color:#fff;';
      doc.body.appendChild(statusLine);
    }
    statusLine.style.background = ok === true ? '#2e7d32' : ok === false ? '#c62828' : '#455a64';
    statusLine.textContent = text;
  }

  // ---------------------------------------------------------------- the name form

  function askName() {
    const veil = doc.createElement('div');
    veil.id = 'kvizor-name-form';
    veil.style.cssText = 'position:fixed;inset:0;background:rgba(40,40,40,0.96);z-index:2147483647;' +
      'display:flex;align-items:center;justify-content:center;';
    const box = doc.createElement('form');
    box.style.cssText = 'background:#fff;color:#000;padding:20px;border-radius:8px;box-sizing:border-box;' +
      'width:min(92vw,380px);font:18px sans-serif;';
    const label = doc.createElement('label');
    label.textContent = 'Фамилия и имя';
    label.htmlFor = 'kvizor-pupil';
    label.style.cssText = 'display:block;margin-bottom:8px;';
    const input = doc.createElement('input');
    input.id = 'kvizor-pupil';
    input.type = 'text';
    input.maxLength = 80;
    // The next pupil at this machine must not inherit the last one's name: neither the browser's
    // suggestions nor its restoring of form fields on a reload may fill it in.
    box.autocomplete = 'off';
    input.autocomplete = 'off';
    input.value = '';
    input.style.cssText = 'display:block;width:100%;box-sizing:border-box;font:18px sans-serif;padding:6px;';
    const hint = doc.createElement('div');
    hint.style.cssText = 'color:#c62828;font-size:14px;min-height:1.3em;margin:4px 0;';
    const button = doc.createElement('input');
    button.type = 'submit';
    button.value = 'Начать';
    button.style.cssText = 'font:18px sans-serif;padding:6px 18px;';
    box.append(label, input, hint, button);
    veil.appendChild(box);
    box.addEventListener('submit', (event) => {
      event.preventDefault();
      const name = input.value.replace(/\s+/g, ' ').trim();
      if (!name) {
        hint.textContent = 'Введите фамилию и имя.';
        input.focus();
        return;
      }
      pupil = name;
      if (isIndexPage()) {
        try { root.sessionStorage.setItem(HANDOFF_KEY, name); } catch (e) { /* storage refused */ }
      }
      startedAt = Date.now();
      for (const element of held) element.inert = false;
      veil.remove();
    });
    // The veil stops the mouse; the keyboard must not reach the test behind it either.
    const held = [...doc.body.children].filter((element) => !element.inert);
    for (const element of held) element.inert = true;
    doc.body.appendChild(veil);
    input.focus();
  }

  function isIndexPage() { return pageName().toLowerCase() === 'index.htm'; }

  function handedOverName() {
    try {
      const name = root.sessionStorage.getItem(HANDOFF_KEY);
      if (name && !isIndexPage()) root.sessionStorage.removeItem(HANDOFF_KEY);
      return name || '';
    } catch (e) { return ''; }
  }

  // ---------------------------------------------------------------- sending

  const storage = () => { try { return root.localStorage; } catch (e) { return null; } };
  function keep(key, text) { try { storage().setItem(key, text); } catch (e) { /* storage refused or full */ } }
  function forget(key) { try { storage().removeItem(key); } catch (e) { /* storage refused */ } }

  // Sends one result until the server confirms it: a 204 (also the answer to a result it has already)
  // clears it; a busy server (429, 503), one not collecting just now (404) or none at all is tried again.
  // `shown` says whether the status line speaks of it.
  function deliver(key, text, shown) {
    const began = Date.now();
    let attempt = 0;
    const tryOnce = () => {
      if (shown && attempt === 0) status('Результат отправляется учителю…');
      fetch(RESULT_PATH, {
        method: 'POST', body: text, keepalive: true, cache: 'no-store',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      }).then((reply) => {
        if (reply.ok) { forget(key); if (shown) status('Учитель получил ваш результат.', true); return; }
        const later = reply.status === 404 || reply.status === 408 || reply.status === 429 || reply.status >= 500;
        // Any other refusal would be refused again; the result stays kept for the next opening.
        if (!later) { if (shown) status('Учитель не получил результат: сервер его не принял.', false); return; }
        throw new Error('HTTP ' + reply.status);
      }).catch((error) => {
        report('sending failed:', error && error.message);
        if (Date.now() - began < GIVE_UP_MS) {
          if (shown) status('Нет связи с учителем. Результат сохранён и будет отправлен, как только связь появится.');
          setTimeout(tryOnce, RETRY_DELAYS_MS[Math.min(attempt++, RETRY_DELAYS_MS.length - 1)]);
          return;
        }
        if (shown) status('Учитель не получил результат. Покажите этот экран учителю.', false);
      });
    };
    tryOnce();
  }

  // Results an earlier opening of a page could not hand over go first, before anything else happens.
  function sendKept() {
    const kept = storage();
    if (!kept) return;
    const keys = [];
    try { for (let i = 0; i < kept.length; i++) if (kept.key(i).startsWith(PENDING_PREFIX)) keys.push(kept.key(i)); } catch (e) { return; }
    for (const key of keys) {
      let text = null;
      try { text = kept.getItem(key); } catch (e) { /* storage refused */ }
      if (text) deliver(key, text, false);
    }
  }

  function send(result) {
    if (reported) return;
    reported = true;
    const body = new URLSearchParams();
    // One name for the result in all its retries: a reply lost after the teacher got it costs no second line.
    body.set('id', Array.from({ length: 16 }, () => Math.floor(Math.random() * 36).toString(36)).join('') +
      Date.now().toString(36));
    body.set('page', pageName());
    body.set('pupil', pupil);
    for (const key of ['right', 'questions', 'percent', 'grade', 'seconds', 'errors', 'wrong']) {
      if (result[key] !== undefined && result[key] !== null) body.set(key, String(result[key]));
    }
    const text = body.toString();
    const key = PENDING_PREFIX + body.get('page') + ':' + body.get('pupil');
    keep(key, text);
    deliver(key, text, true);
  }

  function seconds() { return Math.max(0, Math.round((Date.now() - (startedAt || Date.now())) / 1000)); }

  // The wrong questions only when every question was judged and their count agrees with the page's own
  // score: better no list than a wrong one.
  function wrongOf(result) {
    if (result.answers.length !== result.questions || result.questions - result.wrong.length !== result.right) return undefined;
    return result.wrong.join(',');
  }

  // The score as the page leaves it, read by the same watcher as every other reporter's.
  function sendResult(result) {
    send({
      right: result.right, questions: result.questions, percent: result.percent, grade: result.grade,
      seconds: seconds(), errors: result.errors,
      wrong: wrongOf(result),
    });
  }

  // ---------------------------------------------------------------- start

  root.kvizorPageResult.watch(sendResult);
  const start = () => {
    sendKept();
    const given = handedOverName();
    if (given && !isIndexPage()) { pupil = given; startedAt = Date.now(); return; }
    askName();
  };
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(window);
