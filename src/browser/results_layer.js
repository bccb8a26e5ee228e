// KVIZOR's results reporter, added by the classroom server after the IE5 layer when the teacher keeps a
// journal of results. It asks the pupil's name before the test, and when the test ends it sends the
// score to the server and says in one line whether the teacher has it. The page itself stays as it is:
// everything is read from what the page's own script leaves behind.
(function (root) {
  'use strict';

  const RESULT_PATH = '/.kvizor/result';
  const RETRY_DELAYS_MS = [1000, 2000, 4000, 8000];
  const NAME_KEY = 'kvizor-pupil-name';
  const TAG = '[kvizor results]';
  const doc = root.document;

  let pupil = '';
  let startedAt = 0;
  let reported = false;
  const wrongQuestions = [];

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
    input.autocomplete = 'name';
    input.style.cssText = 'display:block;width:100%;box-sizing:border-box;font:18px sans-serif;padding:6px;';
    try { input.value = root.sessionStorage.getItem(NAME_KEY) || ''; } catch (e) { /* storage refused */ }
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
      try { root.sessionStorage.setItem(NAME_KEY, name); } catch (e) { /* storage refused */ }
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

  // ---------------------------------------------------------------- sending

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
    let attempt = 0;
    const tryOnce = () => {
      status('Результат отправляется учителю…');
      fetch(RESULT_PATH, {
        method: 'POST', body: body.toString(), keepalive: true, cache: 'no-store',
        headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
      }).then((reply) => {
        if (reply.ok) { status('Учитель получил ваш результат.', true); return; }
        // A refusal is final: sending the same again would be refused again.
        if (reply.status >= 400 && reply.status < 500) { status('Учитель не получил результат: сервер его не принял.', false); return; }
        throw new Error('HTTP ' + reply.status);
      }).catch((error) => {
        report('sending failed:', error && error.message);
        if (attempt < RETRY_DELAYS_MS.length) { setTimeout(tryOnce, RETRY_DELAYS_MS[attempt++]); return; }
        status('Учитель не получил результат. Покажите этот экран учителю.', false);
      });
    };
    tryOnce();
  }

  function seconds() { return Math.max(0, Math.round((Date.now() - (startedAt || Date.now())) / 1000)); }
  const number = (v) => (typeof v === 'number' ? v : Number(v));

  // ---------------------------------------------------------------- the dynamic pages

  // The page counts right answers in A and ends with `end`; the number of the question on screen is irnd.
  let before = null;
  function beforeNext(event) {
    const t = event.target;
    if (!t || t.tagName !== 'INPUT' || t.value !== 'Далее' || typeof root.Next !== 'function') return;
    before = { a: number(root.A), i: number(root.i), q: number(root.irnd) };
  }
  function afterNext(event) {
    if (!before || event.target.value !== 'Далее') return;
    const b = before;
    before = null;
    if (b.i > 0 && number(root.A) === b.a && b.q > 0) wrongQuestions.push(b.q);
    if (root.end !== true) return;
    const n = number(root.n);
    const right = number(root.A);
    const shown = root.Top ? String(root.Top.textContent || '') : '';
    const grade = shown.replace(/^[\s\S]*?\d+\.\s*/, '').trim();
    const counts = typeof root.Clock === 'function' && /error/.test(String(root.Clock));
    send({
      right, questions: n, percent: Math.round((100 * right) / n), grade, seconds: seconds(),
      errors: counts ? number(root.error) : undefined, wrong: wrongQuestions.sort((x, y) => x - y).join(','),
    });
  }

  // ---------------------------------------------------------------- the single-page tests

  // "Принять" scores question by question, one line each: "if <the question is right> then A = A + 1".
  // The IE5 layer takes that handler out of the page as the page arrives; the removal's record still
  // holds the text.
  let scoringText = null;
  const isScoringButton = (e) => e && e.nodeType === 1 && e.getAttribute('name') === 'B1' && e.value === 'Принять';
  function keepScoringText() {
    const keeper = new MutationObserver((records) => {
      for (const r of records) {
        if (r.oldValue && isScoringButton(r.target)) {
          scoringText = r.oldValue;
          keeper.disconnect();
        }
      }
    });
    keeper.observe(doc, { subtree: true, attributes: true, attributeFilter: ['onclick'], attributeOldValue: true });
  }
  const vbGlobal = (name) => root.kvizorVBGlobal(name);
  const boxChecked = (name) => { const box = doc.getElementsByName(name)[0]; return !!(box && box.checked); };
  // Whether one scoring line's question was answered right, judged as the page judges it; undefined for a
  // line of another shape than the three the pages write.
  function rightByLine(condition) {
    let m = /^R(\d+)\s*=\s*1$/i.exec(condition);
    if (m) return number(vbGlobal('R' + m[1])) === 1;
    if (/^T\d+\.Value\s*=/i.test(condition)) {
      const accepted = [...condition.matchAll(/T(\d+)\.Value\s*=\s*"((?:[^"]|"")*)"/gi)];
      const box = accepted.length && doc.getElementById('T' + accepted[0][1]);
      if (!box) return undefined;
      return accepted.some((a) => String(box.value) === a[2].replace(/""/g, '"'));
    }
    m = /^\((.*)\)$/.exec(condition);
    if (m) {
      const states = [...m[1].matchAll(/C(\d+)C(\d+)\.Checked\s*=\s*(true|false|-1|1|0)/gi)];
      if (!states.length) return undefined;
      return states.every((s) => boxChecked(`C${s[1]}C${s[2]}`) === !/^(false|0)$/i.test(s[3]));
    }
    return undefined;
  }
  // The numbers of the questions answered wrong, or undefined when the handler cannot be read that way or
  // its count of right answers differs from the page's own: better nothing than a wrong list.
  function wrongOfSinglePage(right, questions) {
    if (!scoringText) return undefined;
    const lines = scoringText.split(/\r?\n/).map((l) => /^\s*if\s+(.*?)\s+then\s+A\s*=\s*A\s*\+\s*1\s*$/i.exec(l))
      .filter(Boolean);
    if (lines.length !== questions) return undefined;
    const wrong = [];
    for (const [i, line] of lines.entries()) {
      const ok = rightByLine(line[1].trim());
      if (ok === undefined) return undefined;
      if (!ok) wrong.push(i + 1);
    }
    return questions - wrong.length === right ? wrong.join(',') : undefined;
  }

  // "Принять" scores once (its counter K reaches 1); the score is in the script's A, N and Pro.
  function afterAccept(event) {
    const t = event.target;
    if (!t || t.tagName !== 'INPUT' || t.value !== 'Принять' || typeof root.kvizorVBGlobal !== 'function') return;
    if (number(root.kvizorVBGlobal('K')) !== 1) return;
    const label = doc.getElementById('Label1');
    const right = number(root.kvizorVBGlobal('A'));
    const questions = number(root.kvizorVBGlobal('N'));
    send({
      right, questions, percent: Math.round(number(root.kvizorVBGlobal('Pro'))),
      grade: label ? label.textContent.trim() : '', seconds: seconds(), wrong: wrongOfSinglePage(right, questions),
    });
  }

  // ---------------------------------------------------------------- start

  keepScoringText();
  doc.addEventListener('click', beforeNext, true);
  doc.addEventListener('click', (event) => { afterNext(event); afterAccept(event); }, false);
  const start = () => askName();
  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(window);
