// KVIZOR's reading of a test page's result, shared by the scripts that report it (the classroom's
// journal, a learning platform). Everything is read from what the page's own script leaves behind; the
// page is not changed. A reporter calls kvizorPageResult.watch(onEnd) once; onEnd gets the result when
// the pupil ends the test, and the watcher's answers() says at any time which questions are scored so far.
(function (root) {
  'use strict';
  if (root.kvizorPageResult) return;
  const doc = root.document;
  const number = (v) => (typeof v === 'number' ? v : Number(v));

  // The journal's rounding, half up: 62.5 is 63.
  function roundedPercent(exact) { return Number.isFinite(exact) ? Math.round(exact) : 0; }

  // A typed-answer question has its text field, named "T" and its number, on the page while it is shown.
  function kindOf(q) {
    return doc.getElementsByName('T' + q).length || doc.getElementById('T' + q) ? 'fill-in' : 'choice';
  }

  function watch(onEnd) {
    const answers = []; // { q, kind: 'choice' | 'fill-in', right }
    let ended = false;
    const finish = (result) => {
      if (ended) return;
      ended = true;
      onEnd(Object.assign(result, {
        percent: roundedPercent(result.exactPercent),
        answers: answers.slice(),
        wrong: answers.filter((a) => !a.right).map((a) => a.q).sort((x, y) => x - y),
      }));
    };

    // ---------------------------------------------------------------- the dynamic pages

    // The page counts right answers in A and ends with `end`; the number of the question on screen is
    // irnd, and "Далее" scores it.
    let before = null;
    function beforeNext(event) {
      const t = event.target;
      if (!t || t.tagName !== 'INPUT' || t.value !== 'Далее' || typeof root.Next !== 'function') return;
      const q = number(root.irnd);
      before = { a: number(root.A), i: number(root.i), q, kind: q > 0 ? kindOf(q) : 'choice' };
    }
    function afterNext(event) {
      if (!before || event.target.value !== 'Далее') return;
      const b = before;
      before = null;
      if (b.i > 0 && b.q > 0) answers.push({ q: b.q, kind: b.kind, right: number(root.A) > b.a });
      if (root.end !== true) return;
      const n = number(root.n);
      const right = number(root.A);
      const shown = root.Top ? String(root.Top.textContent || '') : '';
      const counts = typeof root.Clock === 'function' && /error/.test(String(root.Clock));
      const pro = number(root.Pro);
      finish({
        system: 'dynamic', right, questions: n, exactPercent: Number.isFinite(pro) ? pro : (100 * right) / n,
        passFrom: number(root.P23), grade: shown.replace(/^[\s\S]*?\d+\.\s*/, '').trim(),
        errors: counts ? number(root.error) : undefined,
      });
    }

    // ---------------------------------------------------------------- the single-page tests

    // The handler of "Принять" scores question q on its q-th line "if <condition> then A = A + 1"; each
    // condition, evaluated on its own, tells whether that question is right.
    const SCORING_LINE = /^\s*if\b(.*)\bthen\s+A\s*=\s*A\s*\+\s*1\s*$/i;
    function singlePageAnswers(button, n) {
      if (typeof root.kvizorVBHandlerText !== 'function' || typeof root.kvizorVBValue !== 'function') return;
      const handler = root.kvizorVBHandlerText(button, 'onclick') || '';
      const conditions = handler.split(/\r\n|\r|\n/).map((l) => SCORING_LINE.exec(l)).filter(Boolean).map((m) => m[1]);
      if (conditions.length !== n) return;
      conditions.forEach((condition, k) => {
        const v = root.kvizorVBValue(condition);
        answers.push({ q: k + 1, kind: kindOf(k + 1), right: v === true || (typeof v === 'number' && v !== 0) });
      });
    }

    // "Принять" scores once (its counter K reaches 1); the score is in the script's A, N and Pro.
    function afterAccept(event) {
      const t = event.target;
      if (!t || t.tagName !== 'INPUT' || t.value !== 'Принять' || typeof root.kvizorVBGlobal !== 'function') return;
      const vb = root.kvizorVBGlobal;
      if (number(vb('K')) !== 1 || ended) return;
      const n = number(vb('N'));
      singlePageAnswers(t, n);
      const label = doc.getElementById('Label1');
      finish({
        system: 'single-page', right: number(vb('A')), questions: n, exactPercent: number(vb('Pro')),
        passFrom: number(vb('P23')), grade: label ? label.textContent.trim() : '', errors: undefined,
      });
    }

    doc.addEventListener('click', beforeNext, true);
    doc.addEventListener('click', (event) => { afterNext(event); afterAccept(event); }, false);
    return { answers: () => answers.slice(), ended: () => ended };
  }

  Object.defineProperty(root, 'kvizorPageResult', { value: Object.freeze({ watch }) });
})(window);
