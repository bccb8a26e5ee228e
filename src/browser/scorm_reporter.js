// KVIZOR's reporter for a learning platform: part of a test page packed for one. It finds the platform's
// run-time object, takes the pupil's name from it, and when the test ends hands the platform the score,
// whether the pupil passed, the time taken and every answered question. A page closed before the end is
// reported as incomplete. Opened anywhere else, the page runs as a normal test and reports nothing.
(function (root) {
  'use strict';

  const TAG = '[kvizor platform]';
  // The usual walk up the frames stops here: a platform keeps its object a few frames above the page.
  const MAX_FRAME_DEPTH = 10;
  // The platform's time span holds four digits of hours.
  const MAX_SESSION_SECONDS = 9999 * 3600 + 59 * 60 + 59;

  function report(...parts) {
    try { console.warn(TAG, ...parts); } catch (e) { /* no console */ }
  }

  // A frame of another origin throws on every touch; it holds no object of ours.
  function apiOf(win) {
    try {
      const api = win.API;
      return api && typeof api.LMSInitialize === 'function' ? api : null;
    } catch (e) {
      return null;
    }
  }
  function searchUp(win) {
    for (let depth = 0; win && depth < MAX_FRAME_DEPTH; depth++) {
      const api = apiOf(win);
      if (api) return api;
      let parent = null;
      try { parent = win.parent; } catch (e) { /* no way up */ }
      if (!parent || parent === win) return null;
      win = parent;
    }
    return null;
  }
  function findApi() {
    const found = searchUp(root);
    if (found) return found;
    let opener = null;
    try { opener = root.opener || (root.top && root.top.opener); } catch (e) { /* opened from another origin */ }
    return opener ? searchUp(opener) : null;
  }

  const api = findApi();
  if (!api) return;

  let open = false;
  const call = (name, ...args) => {
    try {
      const answer = String(api[name](...args));
      if (answer === 'false') report(name + ' refused:', String(api.LMSGetLastError()), ...args);
      return answer;
    } catch (e) {
      report(name + ' failed:', e && e.message);
      return 'false';
    }
  };
  const set = (element, value) => call('LMSSetValue', element, String(value));

  const startedAt = Date.now();
  function sessionTime() {
    const total = Math.min(MAX_SESSION_SECONDS, Math.max(0, Math.round((Date.now() - startedAt) / 1000)));
    const two = (v) => String(v).padStart(2, '0');
    return String(Math.floor(total / 3600)).padStart(4, '0') + ':' + two(Math.floor(total / 60) % 60) + ':' + two(total % 60);
  }

  function setAnswers(answers) {
    answers.forEach((a, n) => {
      set('cmi.interactions.' + n + '.id', 'q' + a.q);
      set('cmi.interactions.' + n + '.type', a.kind);
      set('cmi.interactions.' + n + '.result', a.right ? 'correct' : 'wrong');
    });
  }

  function close() {
    call('LMSCommit', '');
    call('LMSFinish', '');
    open = false;
  }

  function ended(result) {
    if (!open) return;
    set('cmi.core.score.raw', result.percent);
    set('cmi.core.score.min', '0');
    set('cmi.core.score.max', '100');
    // Passed from the boundary where the test's third grade begins, by the percent the page graded.
    set('cmi.core.lesson_status', result.exactPercent >= result.passFrom ? 'passed' : 'failed');
    set('cmi.core.session_time', sessionTime());
    setAnswers(result.answers);
    close();
  }

  open = call('LMSInitialize', '') === 'true';
  if (!open) return;
  call('LMSGetValue', 'cmi.core.student_name');
  const watcher = root.kvizorPageResult.watch(ended);

  function leftEarly() {
    if (!open || watcher.ended()) return;
    set('cmi.core.lesson_status', 'incomplete');
    set('cmi.core.session_time', sessionTime());
    setAnswers(watcher.answers());
    close();
  }
  root.addEventListener('pagehide', leftEarly);
  root.addEventListener('beforeunload', leftEarly);
})(window);
