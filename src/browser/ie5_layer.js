// KVIZOR's stand-in for Internet Explorer 5 in today's browsers.
//
// The test pages are written for IE5 and stay so; whoever shows a page to a browser that is not IE
// (the built-in web server, the preview) puts this script in front of the page's own scripts. It gives
// the page what it expects of IE5 and nothing more:
//   - removeNode and swapNode on elements;
//   - form controls reachable as globals by their name attribute;
//   - a check box or radio button moved within the document returns to its default state;
//   - the "hand" cursor of the style sheets;
//   - VBScript: the page's script blocks, its Sub window_onLoad and the handlers of its controls, run by a
//     small interpreter of the subset the pages use;
//   - the text box, label and progress bar controls named by class id, as ordinary elements.
// Whatever it does not understand it reports on the console and leaves alone; it never throws into the page.
(function (root) {
  'use strict';

  // A page made for a school's web server carries the layer itself, and the preview adds it to every
  // page it shows: the second one to run leaves the page to the first.
  if (typeof root.kvizorVBGlobal === 'function') return;

  const TAG = '[kvizor ie5 layer]';
  function report(...parts) {
    try { console.warn(TAG, ...parts); } catch (e) { /* no console: nothing to tell */ }
  }

  // ======================================================================================
  // VBScript subset: lexer, parser, interpreter. No DOM in here; the page is reached through a host.
  // ======================================================================================

  class VBError extends Error {
    constructor(message, line) {
      super(message);
      this.vbLine = line;
    }
  }

  // The VBScript Null; Empty is undefined and Nothing is null.
  const VBNULL = Object.freeze({ vbNull: true });

  const KEYWORDS = new Set([
    'and', 'call', 'dim', 'else', 'elseif', 'end', 'eqv', 'exit', 'false', 'function', 'if', 'imp', 'is',
    'mod', 'not', 'nothing', 'null', 'empty', 'or', 'private', 'public', 'set', 'sub', 'then', 'true', 'xor',
    'option', 'on',
  ]);

  // ---------------------------------------------------------------- lexer

  const COMMENT_OPEN = '<' + '!--';
  const COMMENT_CLOSE = '--' + '>';

  function tokenize(text) {
    const toks = [];
    let i = 0;
    let line = 1;
    let lineStart = true; // only blanks so far on this line
    const n = text.length;
    const push = (t, v) => { toks.push({ t, v, line }); lineStart = false; };
    while (i < n) {
      const c = text[i];
      if (c === '\r' || c === '\n') {
        if (c === '\r' && text[i + 1] === '\n') i++;
        i++;
        toks.push({ t: 'nl', v: '\n', line });
        line++;
        lineStart = true;
        continue;
      }
      if (c === ' ' || c === '\t' || c === '\f' || c === '\v' || c === '\u00a0') { i++; continue; }
      // The pages hide their scripts from old browsers inside HTML comment markers; the engine skips them.
      // (Spelled in pieces: the layer itself stands inside a script element, where these would count.)
      if (lineStart && (text.startsWith(COMMENT_OPEN, i) || text.startsWith(COMMENT_CLOSE, i))) {
        while (i < n && text[i] !== '\r' && text[i] !== '\n') i++;
        continue;
      }
      if (c === "'") {
        while (i < n && text[i] !== '\r' && text[i] !== '\n') i++;
        continue;
      }
      if (c === '_') {
        // A lone underscore at the end of a line continues the statement on the next line.
        let j = i + 1;
        while (j < n && (text[j] === ' ' || text[j] === '\t')) j++;
        if (j >= n || text[j] === '\r' || text[j] === '\n') {
          if (text[j] === '\r' && text[j + 1] === '\n') j++;
          i = j + 1;
          line++;
          continue;
        }
        throw new VBError('Invalid character', line);
      }
      if (c === ':') { push('colon', ':'); i++; continue; }
      if (c === '"') {
        let s = '';
        i++;
        for (;;) {
          if (i >= n || text[i] === '\r' || text[i] === '\n') throw new VBError('Unterminated string constant', line);
          if (text[i] === '"') {
            if (text[i + 1] === '"') { s += '"'; i += 2; continue; }
            i++;
            break;
          }
          s += text[i++];
        }
        push('str', s);
        continue;
      }
      const prev = toks.length ? toks[toks.length - 1] : null;
      const afterOperand = prev && (prev.t === 'id' || (prev.t === 'op' && prev.v === ')'));
      if ((c >= '0' && c <= '9') || (c === '.' && !afterOperand && /[0-9]/.test(text[i + 1] || ''))) {
        const m = /^(?:[0-9]+(?:\.[0-9]*)?|\.[0-9]+)(?:[eE][+-]?[0-9]+)?/.exec(text.slice(i, i + 64));
        push('num', Number(m[0]));
        i += m[0].length;
        continue;
      }
      if (c === '&' && /[hHoO]/.test(text[i + 1] || '')) {
        const hex = /^&[hH]([0-9a-fA-F]+)&?/.exec(text.slice(i, i + 32));
        const oct = /^&[oO]?([0-7]+)&?/.exec(text.slice(i, i + 32));
        if (hex) { push('num', parseInt(hex[1], 16)); i += hex[0].length; continue; }
        if (oct && /[oO]/.test(text[i + 1])) { push('num', parseInt(oct[1], 8)); i += oct[0].length; continue; }
      }
      if (/[A-Za-z]/.test(c)) {
        let j = i + 1;
        while (j < n && /[A-Za-z0-9_]/.test(text[j])) j++;
        const word = text.slice(i, j);
        if (word.toLowerCase() === 'rem' && (!prev || prev.t === 'nl' || prev.t === 'colon')) {
          while (j < n && text[j] !== '\r' && text[j] !== '\n') j++;
          i = j;
          continue;
        }
        push('id', word);
        i = j;
        continue;
      }
      if (c === '[') {
        const j = text.indexOf(']', i);
        if (j < 0) throw new VBError("Expected ']'", line);
        push('id', text.slice(i + 1, j));
        i = j + 1;
        continue;
      }
      const two = text.slice(i, i + 2);
      if (two === '<>' || two === '<=' || two === '>=' || two === '=<' || two === '=>') {
        push('op', two === '=<' ? '<=' : two === '=>' ? '>=' : two);
        i += 2;
        continue;
      }
      if ('=<>+-*/\\&^(),.'.includes(c)) { push('op', c); i++; continue; }
      throw new VBError('Invalid character ' + JSON.stringify(c), line);
    }
    toks.push({ t: 'eof', v: '', line });
    return toks;
  }

  // ---------------------------------------------------------------- parser

  class Parser {
    constructor(text) {
      this.toks = tokenize(text);
      this.pos = 0;
      this.procs = [];
    }
    peek(o = 0) { return this.toks[Math.min(this.pos + o, this.toks.length - 1)]; }
    next() { return this.toks[this.pos++]; }
    fail(msg, tok) { throw new VBError(msg, (tok || this.peek()).line); }
    isKw(word, o = 0) { const t = this.peek(o); return t.t === 'id' && t.v.toLowerCase() === word; }
    isOp(op, o = 0) { const t = this.peek(o); return t.t === 'op' && t.v === op; }
    expectKw(word) { if (!this.isKw(word)) this.fail("Expected '" + word + "'"); return this.next(); }
    expectOp(op) { if (!this.isOp(op)) this.fail("Expected '" + op + "'"); return this.next(); }
    atEnd() { const t = this.peek().t; return t === 'nl' || t === 'colon' || t === 'eof'; }
    skipSeparators() { while (this.peek().t === 'nl' || this.peek().t === 'colon') this.pos++; }
    ident() {
      const t = this.peek();
      if (t.t !== 'id' || KEYWORDS.has(t.v.toLowerCase())) this.fail('Expected identifier');
      this.pos++;
      return t.v;
    }

    // Statements up to (not including) a line that begins with one of the closing keyword pairs.
    block(closers) {
      const body = [];
      for (;;) {
        this.skipSeparators();
        if (this.peek().t === 'eof') return body;
        if (closers.some((c) => c.every((w, k) => this.isKw(w, k)))) return body;
        body.push(this.statement(false));
      }
    }

    program() {
      const body = this.block([]);
      return { body, procs: this.procs };
    }

    statement(inline) {
      const t = this.peek();
      const kw = t.t === 'id' ? t.v.toLowerCase() : '';
      if ((kw === 'private' || kw === 'public') && (this.isKw('sub', 1) || this.isKw('function', 1))) {
        this.next();
        return this.procedure(inline);
      }
      if (kw === 'sub' || kw === 'function') return this.procedure(inline);
      if (kw === 'dim' || kw === 'private' || kw === 'public') {
        this.next();
        const names = [];
        do {
          const name = this.ident();
          if (this.isOp('(')) this.fail('Arrays are not supported');
          names.push(name);
        } while (this.isOp(',') && this.next());
        return { k: 'dim', names, line: t.line };
      }
      if (kw === 'if') return this.ifStatement();
      if (kw === 'option') {
        this.next();
        this.expectKw('explicit');
        return { k: 'explicit', line: t.line };
      }
      if (kw === 'on') {
        this.next();
        this.expectKw('error');
        if (this.isKw('resume')) { this.next(); this.expectKw('next'); return { k: 'onerror', resume: true, line: t.line }; }
        this.expectKw('goto');
        const z = this.next();
        if (z.t !== 'num' || z.v !== 0) this.fail("Expected '0'", z);
        return { k: 'onerror', resume: false, line: t.line };
      }
      if (kw === 'exit') {
        this.next();
        const what = this.next();
        const w = what.t === 'id' ? what.v.toLowerCase() : '';
        if (w !== 'sub' && w !== 'function') this.fail("Expected 'Sub' or 'Function'", what);
        return { k: 'exit', line: t.line };
      }
      if (kw === 'call') {
        this.next();
        const target = this.postfix();
        return { k: 'call', target, args: null, line: t.line };
      }
      const isSet = kw === 'set';
      if (isSet) this.next();
      const target = this.postfix();
      if (this.isOp('=')) {
        this.next();
        const value = this.expression();
        if (target.k !== 'name' && target.k !== 'member' && target.k !== 'apply') this.fail('Expected a variable');
        return { k: 'assign', target, value, line: t.line };
      }
      if (isSet) this.fail("Expected '='");
      // A call statement: its arguments stand without brackets.
      const args = [];
      if (!this.atEnd() && !this.isKw('else')) {
        do { args.push(this.expression()); } while (this.isOp(',') && this.next());
      }
      return { k: 'call', target, args, line: t.line };
    }

    procedure(inline) {
      const head = this.next();
      const kind = head.v.toLowerCase();
      if (inline) this.fail('A ' + kind + ' cannot stand here', head);
      const name = this.ident();
      const params = [];
      if (this.isOp('(')) {
        this.next();
        if (!this.isOp(')')) {
          do {
            if (this.isKw('byval') || this.isKw('byref')) this.next();
            params.push(this.ident());
          } while (this.isOp(',') && this.next());
        }
        this.expectOp(')');
      }
      const body = this.block([['end', kind]]);
      this.expectKw('end');
      this.expectKw(kind);
      this.procs.push({ kind, name, params, body, line: head.line });
      return { k: 'nop', line: head.line };
    }

    ifStatement() {
      const head = this.next();
      const cond = this.expression();
      this.expectKw('then');
      if (this.peek().t === 'nl' || this.peek().t === 'eof') {
        const branches = [{ cond, body: this.block([['elseif'], ['else'], ['end', 'if']]) }];
        let otherwise = [];
        for (;;) {
          if (this.isKw('elseif')) {
            this.next();
            const c = this.expression();
            this.expectKw('then');
            branches.push({ cond: c, body: this.block([['elseif'], ['else'], ['end', 'if']]) });
            continue;
          }
          if (this.isKw('else')) {
            this.next();
            otherwise = this.block([['end', 'if']]);
          }
          break;
        }
        this.expectKw('end');
        this.expectKw('if');
        return { k: 'if', branches, otherwise, line: head.line };
      }
      // One line: statements joined by colons, an optional Else part, all up to the line's end.
      const body = this.inlineStatements();
      let otherwise = [];
      if (this.isKw('else')) {
        this.next();
        otherwise = this.inlineStatements();
      }
      if (this.isKw('end') && this.isKw('if', 1)) { this.next(); this.next(); }
      return { k: 'if', branches: [{ cond, body }], otherwise, line: head.line };
    }

    inlineStatements() {
      const list = [this.statement(true)];
      while (this.peek().t === 'colon') {
        this.next();
        if (this.peek().t === 'nl' || this.peek().t === 'eof' || this.isKw('else')) break;
        list.push(this.statement(true));
      }
      return list;
    }

    // Precedence, loosest first: Imp, Eqv, Xor, Or, And, Not, comparisons, &, + -, Mod, \, * /, unary -, ^.
    expression() { return this.binary(0); }

    binary(level) {
      const LEVELS = [['imp'], ['eqv'], ['xor'], ['or'], ['and']];
      if (level < LEVELS.length) {
        let left = this.binary(level + 1);
        while (LEVELS[level].some((w) => this.isKw(w))) {
          const op = this.next().v.toLowerCase();
          left = { k: 'bin', op, left, right: this.binary(level + 1) };
        }
        return left;
      }
      return this.notExpr();
    }

    notExpr() {
      if (this.isKw('not')) { this.next(); return { k: 'not', arg: this.notExpr() }; }
      return this.comparison();
    }

    comparison() {
      let left = this.concat();
      for (;;) {
        const t = this.peek();
        if (t.t === 'op' && ['=', '<>', '<', '>', '<=', '>='].includes(t.v)) {
          this.next();
          left = { k: 'bin', op: t.v, left, right: this.concat() };
        } else if (this.isKw('is')) {
          this.next();
          left = { k: 'bin', op: 'is', left, right: this.concat() };
        } else return left;
      }
    }

    concat() {
      let left = this.additive();
      while (this.isOp('&')) { this.next(); left = { k: 'bin', op: '&', left, right: this.additive() }; }
      return left;
    }

    additive() {
      let left = this.modulo();
      while (this.isOp('+') || this.isOp('-')) {
        const op = this.next().v;
        left = { k: 'bin', op, left, right: this.modulo() };
      }
      return left;
    }

    modulo() {
      let left = this.intDiv();
      while (this.isKw('mod')) { this.next(); left = { k: 'bin', op: 'mod', left, right: this.intDiv() }; }
      return left;
    }

    intDiv() {
      let left = this.multiplicative();
      while (this.isOp('\\')) { this.next(); left = { k: 'bin', op: '\\', left, right: this.multiplicative() }; }
      return left;
    }

    multiplicative() {
      let left = this.unary();
      while (this.isOp('*') || this.isOp('/')) {
        const op = this.next().v;
        left = { k: 'bin', op, left, right: this.unary() };
      }
      return left;
    }

    unary() {
      if (this.isOp('-')) { this.next(); return { k: 'neg', arg: this.unary() }; }
      if (this.isOp('+')) { this.next(); return this.unary(); }
      return this.power();
    }

    power() {
      let left = this.postfix();
      while (this.isOp('^')) {
        this.next();
        const right = this.isOp('-') ? (this.next(), { k: 'neg', arg: this.postfix() }) : this.postfix();
        left = { k: 'bin', op: '^', left, right };
      }
      return left;
    }

    postfix() {
      let node = this.primary();
      for (;;) {
        if (this.isOp('.')) {
          this.next();
          const t = this.next();
          if (t.t !== 'id') this.fail('Expected identifier', t);
          node = { k: 'member', obj: node, name: t.v };
        } else if (this.isOp('(') && node.k !== 'lit') {
          this.next();
          const args = [];
          if (!this.isOp(')')) {
            do { args.push(this.expression()); } while (this.isOp(',') && this.next());
          }
          this.expectOp(')');
          node = { k: 'apply', fn: node, args };
        } else return node;
      }
    }

    primary() {
      const t = this.next();
      if (t.t === 'num' || t.t === 'str') return { k: 'lit', v: t.v };
      if (t.t === 'op' && t.v === '(') {
        const e = this.expression();
        this.expectOp(')');
        return { k: 'paren', e };
      }
      if (t.t === 'id') {
        const w = t.v.toLowerCase();
        if (w === 'true') return { k: 'lit', v: true };
        if (w === 'false') return { k: 'lit', v: false };
        if (w === 'empty') return { k: 'lit', v: undefined };
        if (w === 'null') return { k: 'lit', v: VBNULL };
        if (w === 'nothing') return { k: 'lit', v: null };
        if (KEYWORDS.has(w)) this.fail("Unexpected '" + t.v + "'", t);
        return { k: 'name', name: t.v };
      }
      this.fail(t.t === 'eof' || t.t === 'nl' ? 'Expected expression' : "Unexpected '" + t.v + "'", t);
    }
  }

  // ---------------------------------------------------------------- values

  function isObject(v) { return v !== null && (typeof v === 'object' || typeof v === 'function') && v !== VBNULL; }

  // A control stand-in names its default property (the text box's Value, the label's Caption).
  const DEFAULT_PROPERTY = typeof Symbol === 'function' ? Symbol('kvizor default property') : '__kvizorDefault';

  function scalar(v, line) {
    if (isObject(v)) {
      const key = v[DEFAULT_PROPERTY];
      if (key) return fromHost(v[key]);
      throw new VBError('Object doesn\'t support this property or method', line);
    }
    return v;
  }

  function fromHost(v) {
    if (typeof v === 'bigint') return Number(v);
    return v;
  }

  function toHost(v) {
    if (v === undefined) return '';
    if (v === VBNULL) return null;
    return v;
  }

  function numericText(s) {
    const t = s.trim();
    if (t === '') return null;
    const hex = /^&h([0-9a-f]+)$/i.exec(t);
    if (hex) return parseInt(hex[1], 16);
    const x = Number(t.replace(',', '.'));
    return Number.isFinite(x) ? x : null;
  }

  function toNumber(v, line) {
    v = scalar(v, line);
    if (v === undefined) return 0;
    if (typeof v === 'boolean') return v ? -1 : 0;
    if (typeof v === 'number') return v;
    if (typeof v === 'string') {
      const x = numericText(v);
      if (x === null) throw new VBError('Type mismatch', line);
      return x;
    }
    if (v === VBNULL) throw new VBError('Invalid use of Null', line);
    throw new VBError('Type mismatch', line);
  }

  function toText(v, line) {
    v = scalar(v, line);
    if (v === undefined) return '';
    if (typeof v === 'string') return v;
    if (typeof v === 'boolean') return v ? 'True' : 'False';
    if (typeof v === 'number') {
      if (Number.isInteger(v)) return String(v);
      // VBScript shows at most 15 significant digits.
      let s = v.toPrecision(15);
      if (s.includes('e')) return String(Number(s));
      if (s.includes('.')) s = s.replace(/0+$/, '').replace(/\.$/, '');
      return s;
    }
    if (v === VBNULL) throw new VBError('Invalid use of Null', line);
    return String(v);
  }

  function toBoolean(v, line) {
    v = scalar(v, line);
    if (v === undefined || v === VBNULL) return false;
    if (typeof v === 'boolean') return v;
    if (typeof v === 'number') return v !== 0;
    if (typeof v === 'string') {
      const l = v.trim().toLowerCase();
      if (l === 'true') return true;
      if (l === 'false') return false;
      const x = numericText(v);
      if (x === null) throw new VBError('Type mismatch', line);
      return x !== 0;
    }
    throw new VBError('Type mismatch', line);
  }

  function sign(x) { return x < 0 ? -1 : x > 0 ? 1 : 0; }

  // Three-way comparison, or null when Null takes part.
  function compare(a, b, line) {
    a = scalar(a, line);
    b = scalar(b, line);
    if (a === VBNULL || b === VBNULL) return null;
    if (a === undefined && typeof b === 'string') a = '';
    if (b === undefined && typeof a === 'string') b = '';
    if (a === undefined) a = 0;
    if (b === undefined) b = 0;
    const ba = typeof a === 'boolean';
    const bb = typeof b === 'boolean';
    if (ba !== bb && (typeof a === 'number' || typeof b === 'number')) {
      // A control's state compared with a number: the older pages test a checked box against 1, where
      // VBScript's True is -1, so the two are compared as truth values first.
      const bool = ba ? a : b;
      const num = ba ? b : a;
      if (bool === (num !== 0)) return 0;
      return ba ? sign((a ? -1 : 0) - b) : sign(a - (b ? -1 : 0));
    }
    if (typeof a === 'string' && typeof b === 'string') return a < b ? -1 : a > b ? 1 : 0;
    if (typeof a === 'string' || typeof b === 'string') {
      const s = typeof a === 'string' ? a : b;
      const x = numericText(s);
      if (x === null) return typeof a === 'string' ? 1 : -1; // numbers sort before text
      return typeof a === 'string' ? sign(x - toNumber(b, line)) : sign(toNumber(a, line) - x);
    }
    return sign(toNumber(a, line) - toNumber(b, line));
  }

  function roundHalfEven(x) {
    const r = Math.round(x);
    return Math.abs(x % 1) === 0.5 && r % 2 !== 0 ? r - 1 : r;
  }

  function logic(op, a, b, line) {
    a = scalar(a, line);
    b = scalar(b, line);
    if (typeof a === 'boolean' && typeof b === 'boolean') {
      switch (op) {
        case 'and': return a && b;
        case 'or': return a || b;
        case 'xor': return a !== b;
        case 'eqv': return a === b;
        case 'imp': return !a || b;
      }
    }
    const x = roundHalfEven(toNumber(a, line)) | 0;
    const y = roundHalfEven(toNumber(b, line)) | 0;
    switch (op) {
      case 'and': return x & y;
      case 'or': return x | y;
      case 'xor': return x ^ y;
      case 'eqv': return ~(x ^ y);
      case 'imp': return ~x | y;
    }
    return 0;
  }

  function binaryOp(op, a, b, line) {
    switch (op) {
      case '&': return toText(a, line) + toText(b, line);
      case '+': {
        const sa = scalar(a, line);
        const sb = scalar(b, line);
        if (sa === VBNULL || sb === VBNULL) return VBNULL;
        if (typeof sa === 'string' && (typeof sb === 'string' || sb === undefined)) return sa + (sb || '');
        if (typeof sb === 'string' && sa === undefined) return sb;
        return toNumber(sa, line) + toNumber(sb, line);
      }
      case '-': return toNumber(a, line) - toNumber(b, line);
      case '*': return toNumber(a, line) * toNumber(b, line);
      case '/': {
        const d = toNumber(b, line);
        if (d === 0) throw new VBError('Division by zero', line);
        return toNumber(a, line) / d;
      }
      case '\\':
      case 'mod': {
        const x = roundHalfEven(toNumber(a, line));
        const y = roundHalfEven(toNumber(b, line));
        if (y === 0) throw new VBError('Division by zero', line);
        return op === 'mod' ? x % y : Math.trunc(x / y);
      }
      case '^': return Math.pow(toNumber(a, line), toNumber(b, line));
      case 'is': return a === b;
      case '=': case '<>': case '<': case '>': case '<=': case '>=': {
        const c = compare(a, b, line);
        if (c === null) return VBNULL;
        return op === '=' ? c === 0 : op === '<>' ? c !== 0 : op === '<' ? c < 0 : op === '>' ? c > 0 : op === '<=' ? c <= 0 : c >= 0;
      }
      default: return logic(op, a, b, line);
    }
  }

  // ---------------------------------------------------------------- host objects

  // VBScript names are case-insensitive; object members are found the same way.
  const memberKeys = new WeakMap(); // prototype -> lower-case name -> name
  function memberKey(obj, name) {
    if (name in obj) return name;
    const lower = name.toLowerCase();
    if (lower in obj) return lower;
    for (const k of Object.getOwnPropertyNames(obj)) if (k.toLowerCase() === lower) return k;
    const proto = Object.getPrototypeOf(obj);
    if (!proto) return null;
    let names = memberKeys.get(proto);
    if (!names) {
      names = new Map();
      for (let o = proto; o; o = Object.getPrototypeOf(o)) {
        for (const k of Object.getOwnPropertyNames(o)) if (!names.has(k.toLowerCase())) names.set(k.toLowerCase(), k);
      }
      memberKeys.set(proto, names);
    }
    const k = names.get(lower);
    return k !== undefined && k in obj ? k : null;
  }

  const BUILTINS = {
    len: (s) => toText(s).length,
    trim: (s) => toText(s).trim(),
    ltrim: (s) => toText(s).replace(/^\s+/, ''),
    rtrim: (s) => toText(s).replace(/\s+$/, ''),
    lcase: (s) => toText(s).toLowerCase(),
    ucase: (s) => toText(s).toUpperCase(),
    cstr: (v) => toText(v),
    cdbl: (v) => toNumber(v),
    cint: (v) => roundHalfEven(toNumber(v)),
    clng: (v) => roundHalfEven(toNumber(v)),
    cbool: (v) => toBoolean(v),
    int: (v) => Math.floor(toNumber(v)),
    fix: (v) => Math.trunc(toNumber(v)),
    abs: (v) => Math.abs(toNumber(v)),
    round: (v, d) => { const f = Math.pow(10, d === undefined ? 0 : toNumber(d)); return roundHalfEven(toNumber(v) * f) / f; },
    isempty: (v) => v === undefined,
    isnull: (v) => v === VBNULL,
    isnumeric: (v) => typeof v === 'number' || typeof v === 'boolean' || (typeof v === 'string' && numericText(v) !== null),
    isobject: (v) => isObject(v) || v === null,
  };
  const CONSTANTS = { vbcrlf: '\r\n', vbcr: '\r', vblf: '\n', vbtab: '\t', vbnullstring: '' };

  // ---------------------------------------------------------------- interpreter

  class ExitSignal { }

  // Calls nested deeper than this stop the script with "Out of stack space", as VBScript does, before
  // the browser's own stack (a different size in every browser) runs out.
  const MAX_CALL_DEPTH = 500;

  // Running out of stack ends the whole script: On Error Resume Next does not go on after it, or a
  // procedure that calls itself twice would run on for 2^depth calls and freeze the page.
  function endsTheScript(e) {
    return (e instanceof VBError && e.fatal) || e instanceof RangeError || (e && e.name === 'InternalError');
  }

  class Engine {
    // host.lookup(name) gives the page object of that name or undefined; host.report(...) tells the console.
    constructor(host) {
      this.host = host || {};
      this.globals = new Map(); // lower-case name -> { value }
      this.procs = new Map(); // lower-case name -> procedure
      this.depth = 0; // procedure calls under way
    }

    reportError(where, e) {
      const msg = e instanceof VBError ? e.message + (e.vbLine ? ' (line ' + e.vbLine + ')' : '') : String(e && e.message || e);
      (this.host.report || report)('VBScript ' + where + ': ' + msg);
    }

    // Compiles and runs one script block; its procedures join the page's. False when it could not run.
    addScript(text, where = 'script') {
      let prog;
      try {
        prog = new Parser(text).program();
      } catch (e) {
        this.reportError(where, e);
        return false;
      }
      for (const p of prog.procs) this.procs.set(p.name.toLowerCase(), p);
      return this.runBody(prog.body, null, where);
    }

    // Compiles the text of an event attribute; gives a function of the element, or null.
    compileHandler(text, where = 'handler') {
      let prog;
      try {
        prog = new Parser(text).program();
        if (prog.procs.length) throw new VBError('A procedure cannot stand in a handler', prog.procs[0].line);
      } catch (e) {
        this.reportError(where, e);
        return null;
      }
      return (me) => this.runBody(prog.body, { locals: null, me }, where);
    }

    procedureNames() { return [...this.procs.values()].map((p) => p.name); }

    // Runs a procedure of the page by name; reports a failure and gives false.
    call(name, args = [], me = undefined) {
      const p = this.procs.get(name.toLowerCase());
      if (!p) { (this.host.report || report)('VBScript: no procedure ' + name); return false; }
      try {
        this.invoke(p, args, me);
        return true;
      } catch (e) {
        this.reportError(p.name, e);
        return false;
      }
    }

    getGlobal(name) { const g = this.globals.get(name.toLowerCase()); return g ? g.value : undefined; }

    // The value of one expression of the page's own text, or undefined when it cannot be evaluated.
    evaluate(text) {
      try {
        const parser = new Parser(text);
        const e = parser.expression();
        parser.skipSeparators();
        if (parser.peek().t !== 'eof') return undefined;
        return this.value(e, { locals: null, me: undefined });
      } catch (e) {
        return undefined;
      }
    }

    runBody(body, frame, where) {
      try {
        this.exec(body, frame || { locals: null, me: undefined });
        return true;
      } catch (e) {
        if (e instanceof ExitSignal) return true;
        this.reportError(where, e);
        return false;
      }
    }

    exec(list, frame) {
      for (const s of list) {
        try {
          this.statement(s, frame);
        } catch (e) {
          if (e instanceof ExitSignal) throw e;
          if (e instanceof VBError && !e.vbLine) e.vbLine = s.line;
          if (!frame.resumeNext || endsTheScript(e)) throw e;
          this.reportError('(On Error Resume Next)', e);
        }
      }
    }

    statement(s, frame) {
      switch (s.k) {
        case 'nop': case 'explicit': return;
        case 'dim': {
          for (const name of s.names) {
            const l = name.toLowerCase();
            const scope = frame.locals || this.globals;
            if (!scope.has(l)) scope.set(l, { value: undefined });
          }
          return;
        }
        case 'onerror': frame.resumeNext = s.resume; return;
        case 'exit': throw new ExitSignal();
        case 'if': {
          for (const b of s.branches) {
            if (toBoolean(this.value(b.cond, frame), s.line)) { this.exec(b.body, frame); return; }
          }
          this.exec(s.otherwise, frame);
          return;
        }
        case 'assign': return this.assign(s.target, this.value(s.value, frame), frame, s.line);
        case 'call': return this.callStatement(s, frame);
      }
      throw new VBError('Statement not supported', s.line);
    }

    variable(name, frame, create) {
      const l = name.toLowerCase();
      if (frame.locals && frame.locals.has(l)) return frame.locals.get(l);
      if (this.globals.has(l)) return this.globals.get(l);
      if (!create) return null;
      const cell = { value: undefined };
      (frame.locals || this.globals).set(l, cell);
      return cell;
    }

    assign(target, v, frame, line) {
      if (target.k === 'name') {
        const l = target.name.toLowerCase();
        if (frame.proc && l === frame.proc.name.toLowerCase() && frame.proc.kind === 'function') { frame.ret = v; return; }
        this.variable(target.name, frame, true).value = v;
        return;
      }
      if (target.k === 'member') {
        const obj = this.value(target.obj, frame);
        if (!isObject(obj)) throw new VBError('Object required: \'' + describe(target.obj) + '\'', line);
        const key = memberKey(obj, target.name) || target.name;
        try { obj[key] = toHost(v); } catch (e) { throw new VBError(String(e && e.message || e), line); }
        return;
      }
      if (target.k === 'apply') {
        const arr = this.value(target.fn, frame);
        if (Array.isArray(arr) && target.args.length === 1) { arr[toNumber(this.value(target.args[0], frame), line)] = v; return; }
      }
      throw new VBError('Illegal assignment', line);
    }

    callStatement(s, frame) {
      const target = s.target;
      let args = s.args;
      if (args === null) { // Call name(args)
        if (target.k === 'apply') return this.applyCall(target.fn, target.args, frame, s.line, true);
        args = [];
      }
      if (target.k === 'apply' && args.length === 0) return this.applyCall(target.fn, target.args, frame, s.line, true);
      return this.applyCall(target, args, frame, s.line, true);
    }

    // Calls what fn names with the argument expressions.
    applyCall(fn, argNodes, frame, line, statement) {
      const args = () => argNodes.map((a) => this.value(a, frame));
      if (fn.k === 'name') {
        const l = fn.name.toLowerCase();
        const cell = this.variable(fn.name, frame, false);
        if (cell) {
          if (Array.isArray(cell.value) && argNodes.length === 1) return cell.value[toNumber(this.value(argNodes[0], frame), line)];
          if (typeof cell.value === 'function') return fromHost(cell.value(...args().map(toHost)));
          throw new VBError('Type mismatch: \'' + fn.name + '\'', line);
        }
        const p = this.procs.get(l);
        if (p) return this.invoke(p, args(), frame.me);
        if (Object.prototype.hasOwnProperty.call(BUILTINS, l)) {
          const vals = args();
          return BUILTINS[l](...vals.map((v) => (v === undefined ? undefined : v)));
        }
        if (l === 'msgbox' || l === 'alert') {
          const text = toText(args()[0], line);
          const w = this.host.lookup && this.host.lookup('window');
          if (w && typeof w.alert === 'function') w.alert(text); else (this.host.report || report)('MsgBox: ' + text);
          return 1;
        }
        const hostValue = this.host.lookup ? this.host.lookup(fn.name) : undefined;
        if (typeof hostValue === 'function') return fromHost(hostValue(...args().map(toHost)));
        throw new VBError('Type mismatch: \'' + fn.name + '\'', line);
      }
      if (fn.k === 'member') {
        const obj = this.value(fn.obj, frame);
        if (!isObject(obj)) throw new VBError('Object required: \'' + describe(fn.obj) + '\'', line);
        const key = memberKey(obj, fn.name);
        if (key === null) throw new VBError('Object doesn\'t support this property or method: \'' + fn.name + '\'', line);
        const m = obj[key];
        if (typeof m === 'function') return fromHost(m.apply(obj, args().map(toHost)));
        if (statement && argNodes.length === 0) return m;
        if (m && typeof m.item === 'function' && argNodes.length === 1) return m.item(toHost(this.value(argNodes[0], frame)));
        throw new VBError('Object doesn\'t support this property or method: \'' + fn.name + '\'', line);
      }
      const v = this.value(fn, frame);
      if (typeof v === 'function') return fromHost(v(...args().map(toHost)));
      throw new VBError('Type mismatch', line);
    }

    invoke(p, args, me) {
      if (this.depth >= MAX_CALL_DEPTH) {
        const e = new VBError('Out of stack space');
        e.fatal = true;
        throw e;
      }
      const locals = new Map();
      p.params.forEach((name, i) => locals.set(name.toLowerCase(), { value: args[i] }));
      const frame = { locals, me, proc: p, ret: undefined };
      this.depth++;
      try {
        this.exec(p.body, frame);
      } catch (e) {
        if (!(e instanceof ExitSignal)) throw e;
      } finally {
        this.depth--;
      }
      return frame.ret;
    }

    value(node, frame) {
      switch (node.k) {
        case 'lit': return node.v;
        case 'paren': return this.value(node.e, frame);
        case 'neg': return -toNumber(this.value(node.arg, frame), node.line);
        case 'not': {
          const v = scalar(this.value(node.arg, frame));
          if (v === VBNULL) return VBNULL;
          return typeof v === 'boolean' ? !v : ~(roundHalfEven(toNumber(v)) | 0);
        }
        case 'bin': return binaryOp(node.op, this.value(node.left, frame), this.value(node.right, frame), node.line);
        case 'name': return this.nameValue(node.name, frame);
        case 'member': {
          const obj = this.value(node.obj, frame);
          if (!isObject(obj)) throw new VBError('Object required: \'' + describe(node.obj) + '\'');
          const key = memberKey(obj, node.name);
          if (key === null) throw new VBError('Object doesn\'t support this property or method: \'' + node.name + '\'');
          const v = obj[key];
          // A method named without brackets is called, as VBScript does.
          if (typeof v === 'function') return fromHost(v.call(obj));
          return fromHost(v);
        }
        case 'apply': return this.applyCall(node.fn, node.args, frame, node.line, false);
      }
      throw new VBError('Expression not supported');
    }

    nameValue(name, frame) {
      const cell = this.variable(name, frame, false);
      if (cell) return cell.value;
      const l = name.toLowerCase();
      if (frame.proc && frame.proc.kind === 'function' && l === frame.proc.name.toLowerCase()) return frame.ret;
      if (l === 'me') return frame.me;
      const p = this.procs.get(l);
      if (p) return this.invoke(p, [], frame.me);
      if (Object.prototype.hasOwnProperty.call(CONSTANTS, l)) return CONSTANTS[l];
      const v = this.host.lookup ? this.host.lookup(name) : undefined;
      // An unknown name is an uninitialised variable: Empty.
      return v === undefined ? undefined : fromHost(v);
    }
  }

  function describe(node) {
    if (node.k === 'name') return node.name;
    if (node.k === 'member') return describe(node.obj) + '.' + node.name;
    return '(expression)';
  }

  const VBScript = { Engine, tokenize, parse: (t) => new Parser(t).program(), VBError, VBNULL, DEFAULT_PROPERTY, toText };

  if (typeof document === 'undefined' || typeof window === 'undefined') {
    if (typeof module === 'object' && module && module.exports) module.exports = { VBScript };
    return;
  }

  // ======================================================================================
  // The page side.
  // ======================================================================================

  const INSTALLED = Symbol.for('kvizor.ie5-layer');
  if (root[INSTALLED]) return;
  root[INSTALLED] = true;

  function guarded(what, fn) {
    return function (...args) {
      try { return fn.apply(this, args); } catch (e) { report(what + ' failed:', e && e.message || e); return undefined; }
    };
  }

  // ---------------------------------------------------------------- element methods of IE

  const nativeInsertBefore = Node.prototype.insertBefore;
  const nativeAppendChild = Node.prototype.appendChild;
  const nativeReplaceChild = Node.prototype.replaceChild;
  const nativeRemoveChild = Node.prototype.removeChild;

  // IE puts a check box or radio button that is moved within the document back to its default state;
  // the dynamic pages clear the marks of a question by moving its inputs into their cells again.
  function restoreDefaultState(node) {
    if (!node || node.nodeType !== 1) return;
    const inputs = node.tagName === 'INPUT' ? [node] : node.getElementsByTagName('input');
    for (const input of inputs) {
      const type = (input.type || '').toLowerCase();
      if (type === 'checkbox' || type === 'radio') input.checked = input.defaultChecked;
    }
  }

  function movesWithinDocument(node) {
    return node && node.nodeType === 1 && node.isConnected && node.ownerDocument === document;
  }

  Node.prototype.appendChild = function appendChild(node) {
    const moved = movesWithinDocument(node);
    const r = nativeAppendChild.call(this, node);
    if (moved && node.isConnected) restoreDefaultState(node);
    return r;
  };
  Node.prototype.insertBefore = function insertBefore(node, ref) {
    const moved = movesWithinDocument(node);
    const r = nativeInsertBefore.call(this, node, ref);
    if (moved && node.isConnected) restoreDefaultState(node);
    return r;
  };
  Node.prototype.replaceChild = function replaceChild(node, old) {
    const moved = movesWithinDocument(node);
    const r = nativeReplaceChild.call(this, node, old);
    if (moved && node.isConnected) restoreDefaultState(node);
    return r;
  };

  if (!('removeNode' in Element.prototype)) {
    // removeNode(true) takes the element with its content; removeNode(false) leaves the content in its place.
    Element.prototype.removeNode = function removeNode(deep) {
      const parent = this.parentNode;
      if (!parent) return this;
      if (!deep) {
        while (this.firstChild) nativeInsertBefore.call(parent, this.firstChild, this);
      }
      nativeRemoveChild.call(parent, this);
      return this;
    };
  }

  if (!('swapNode' in Element.prototype)) {
    // Each of the two elements takes the other's place in the document.
    Element.prototype.swapNode = function swapNode(other) {
      if (!other || other === this || typeof other.nodeType !== 'number') {
        if (other !== this) report('swapNode: not an element:', other);
        return this;
      }
      const pa = this.parentNode;
      const pb = other.parentNode;
      if (!pa || !pb || this.contains(other) || other.contains(this)) {
        report('swapNode: the two elements cannot trade places');
        return this;
      }
      const moved = this.isConnected || other.isConnected;
      const mark = document.createComment('');
      nativeInsertBefore.call(pa, mark, this);
      nativeInsertBefore.call(pb, this, other);
      nativeInsertBefore.call(pa, other, mark);
      nativeRemoveChild.call(pa, mark);
      if (moved) {
        restoreDefaultState(this);
        restoreDefaultState(other);
      }
      return this;
    };
  }

  // ---------------------------------------------------------------- form controls by name

  // IE lets a script name a form control by its name attribute as if it were a global; today's
  // browsers do that for ids only. A name the window already has stays the window's.
  const exposed = new Map(); // name -> the element that last carried it
  const CONTROL_SELECTOR = 'input[name],select[name],textarea[name],button[name]';
  const IDENTIFIER = /^[A-Za-z_$][A-Za-z0-9_$]*$/;

  function controlByName(name) {
    const found = [];
    for (const el of document.getElementsByName(name)) {
      if (el.matches(CONTROL_SELECTOR)) found.push(el);
    }
    if (found.length === 1) return found[0];
    if (found.length > 1) return found;
    return exposed.get(name);
  }

  function exposeControl(el) {
    const name = el.getAttribute('name');
    if (!name || !IDENTIFIER.test(name)) return;
    if (exposed.has(name)) { exposed.set(name, el); return; }
    if (name in root) return;
    exposed.set(name, el);
    Object.defineProperty(root, name, {
      configurable: true,
      enumerable: false,
      get() { return controlByName(name); },
      // A page that assigns the name makes it its own variable.
      set(v) { Object.defineProperty(root, name, { value: v, writable: true, configurable: true, enumerable: true }); },
    });
  }

  function exposeControlsIn(node) {
    if (!node || node.nodeType !== 1) return;
    if (node.matches(CONTROL_SELECTOR)) exposeControl(node);
    for (const el of node.querySelectorAll(CONTROL_SELECTOR)) exposeControl(el);
  }

  // Controls made by markup must be reachable in the very next statement, before any observer runs.
  const innerHTML = Object.getOwnPropertyDescriptor(Element.prototype, 'innerHTML');
  if (innerHTML && innerHTML.set) {
    Object.defineProperty(Element.prototype, 'innerHTML', {
      configurable: true,
      enumerable: innerHTML.enumerable,
      get: innerHTML.get,
      set(value) {
        innerHTML.set.call(this, value);
        try { if (this.firstElementChild) exposeControlsIn(this); } catch (e) { report('naming controls failed:', e.message); }
      },
    });
  }

  // ---------------------------------------------------------------- the "hand" cursor

  // Today's browsers drop "cursor: hand" as an unknown value; the same selectors get a pointer.
  function translateHandCursor() {
    const rules = [];
    for (const style of document.querySelectorAll('style')) {
      if (style.dataset && style.dataset.kvizorLayer !== undefined) continue;
      const css = style.textContent.replace(/\/\*[\s\S]*?\*\//g, '');
      const rule = /([^{}]+)\{([^{}]*)\}/g;
      let m;
      while ((m = rule.exec(css))) {
        if (/(^|[;\s])cursor\s*:\s*hand\s*(;|$)/i.test(m[2])) rules.push(m[1].trim() + ' { cursor: pointer; }');
      }
    }
    for (const el of document.querySelectorAll('[style]')) {
      if (/cursor\s*:\s*hand\b/i.test(el.getAttribute('style'))) el.style.cursor = 'pointer';
    }
    if (!rules.length) return;
    const sheet = document.createElement('style');
    sheet.setAttribute('data-kvizor-layer', '');
    sheet.textContent = rules.join('\n');
    nativeAppendChild.call(document.head || document.documentElement, sheet);
  }

  // ---------------------------------------------------------------- controls named by class id

  const HIMETRIC_PER_PIXEL = 2540 / 96;
  const WORD_WRAP_BIT = 0x00800000;
  const AUTO_SIZE_BIT = 0x10000000;

  function paramsOf(object) {
    const p = new Map();
    for (const el of object.querySelectorAll('param')) {
      const name = el.getAttribute('name');
      if (name) p.set(name.toLowerCase(), el.getAttribute('value') || '');
    }
    return p;
  }

  function pixels(himetric) { return Math.round(Number(himetric) / HIMETRIC_PER_PIXEL); }

  // The control's own extent ("width;height" in hundredths of a millimetre) or the element's size.
  function extentOf(object, params, sizeParam, xParam, yParam) {
    let w = Number(object.getAttribute('width')) || 0;
    let h = Number(object.getAttribute('height')) || 0;
    const size = params.get(sizeParam);
    if (size && /^\d+;\d+$/.test(size)) {
      const [x, y] = size.split(';');
      w = pixels(x);
      h = pixels(y);
    } else if (params.has(xParam) && params.has(yParam)) {
      w = pixels(params.get(xParam)) || w;
      h = pixels(params.get(yParam)) || h;
    }
    return { w, h };
  }

  function oleColour(value, fallback) {
    const c = Number(value);
    if (!Number.isFinite(c) || c < 0 || c > 0xffffff) return fallback; // system colours are left to the browser
    return 'rgb(' + (c & 255) + ',' + ((c >> 8) & 255) + ',' + ((c >> 16) & 255) + ')';
  }

  function applyFont(el, params) {
    const face = params.get('fontname');
    if (face) el.style.fontFamily = '"' + face.replace(/"/g, '') + '", serif';
    const height = Number(params.get('fontheight'));
    if (height > 0) el.style.fontSize = height / 20 + 'pt'; // twips
    const weight = Number(params.get('fontweight'));
    if (weight > 0) el.style.fontWeight = String(weight);
  }

  function standIn(object, tag, className) {
    const el = document.createElement(tag);
    if (object.id) el.id = object.id;
    el.className = className;
    el.setAttribute('data-classid', (object.getAttribute('classid') || '').replace(/^clsid:/i, '').toUpperCase());
    return el;
  }

  function defineProps(el, props, defaultName) {
    for (const [name, desc] of Object.entries(props)) {
      Object.defineProperty(el, name, Object.assign({ configurable: true, enumerable: true }, desc));
    }
    el[DEFAULT_PROPERTY] = defaultName;
  }

  function makeTextBox(object, params) {
    const el = standIn(object, 'input', 'kvizor-textbox');
    el.type = 'text';
    const { w, h } = extentOf(object, params, 'size');
    Object.assign(el.style, {
      boxSizing: 'border-box', width: w + 'px', height: h + 'px', padding: '1px 3px', margin: '0',
      border: '2px inset #d4d0c8', background: '#fff', color: '#000',
    });
    applyFont(el, params);
    const text = { get() { return el.value; }, set(v) { el.value = v == null ? '' : String(v); } };
    defineProps(el, { Value: text, Text: text }, 'Value');
    if (params.has('value')) el.value = params.get('value');
    return el;
  }

  function makeLabel(object, params) {
    const el = standIn(object, 'span', 'kvizor-label');
    const bits = Number(params.get('variouspropertybits') || 0);
    const wrap = (bits & WORD_WRAP_BIT) !== 0;
    const autoSize = (bits & AUTO_SIZE_BIT) !== 0;
    const { w, h } = extentOf(object, params, 'size');
    const align = { 1: 'left', 2: 'right', 3: 'center' }[params.get('paragraphalign')] || 'left';
    Object.assign(el.style, {
      display: 'inline-block', boxSizing: 'border-box', verticalAlign: 'middle', textAlign: align,
      whiteSpace: wrap ? 'normal' : 'nowrap', overflow: 'hidden',
      background: oleColour(params.get('backcolor'), 'transparent'), color: oleColour(params.get('forecolor'), '#000'),
    });
    if (wrap) {
      el.style.width = w + 'px';
      if (autoSize) el.style.minHeight = h + 'px'; else el.style.height = h + 'px';
    } else if (autoSize) {
      el.style.minWidth = w + 'px';
      el.style.height = h + 'px';
    } else {
      el.style.width = w + 'px';
      el.style.height = h + 'px';
    }
    if (params.get('borderstyle') === '1') el.style.border = '1px solid ' + oleColour(params.get('bordercolor'), '#000');
    applyFont(el, params);
    el.textContent = params.get('caption') || '';
    defineProps(el, {
      Caption: { get() { return el.textContent; }, set(v) { el.textContent = v == null ? '' : String(v); } },
    }, 'Caption');
    return el;
  }

  function makeProgressBar(object, params) {
    const el = standIn(object, 'div', 'kvizor-progressbar');
    const { w, h } = extentOf(object, params, 'size', '_extentx', '_extenty');
    const flat = params.get('appearance') === '0';
    const smooth = params.get('scrolling') === '1';
    Object.assign(el.style, {
      display: 'inline-block', boxSizing: 'border-box', width: w + 'px', height: h + 'px', verticalAlign: 'middle',
      border: flat ? '1px solid #808080' : '2px inset #d4d0c8', background: '#fff', padding: '1px', textAlign: 'left',
    });
    const fill = document.createElement('div');
    Object.assign(fill.style, {
      height: '100%', width: '0%',
      background: smooth ? '#000080' : 'repeating-linear-gradient(90deg, #000080 0 8px, transparent 8px 10px)',
    });
    nativeAppendChild.call(el, fill);
    let min = Number(params.get('min') || 0);
    let max = Number(params.get('max') || 100);
    let value = min;
    const show = () => { fill.style.width = (max > min ? ((value - min) * 100) / (max - min) : 0) + '%'; };
    const number = (v) => { const x = Number(typeof v === 'boolean' ? (v ? -1 : 0) : v); if (!Number.isFinite(x)) throw new TypeError('Invalid property value'); return x; };
    defineProps(el, {
      Value: {
        get() { return value; },
        set(v) {
          const x = number(v);
          if (x < min || x > max) throw new RangeError('Invalid property value');
          value = x;
          show();
        },
      },
      Min: { get() { return min; }, set(v) { min = number(v); show(); } },
      Max: { get() { return max; }, set(v) { max = number(v); show(); } },
    }, 'Value');
    if (params.has('value')) { value = Number(params.get('value')) || min; show(); }
    return el;
  }

  const CONTROLS = {
    '8BD21D10-EC42-11CE-9E0D-00AA006002F3': makeTextBox,
    '978C9E23-D4B0-11CE-BF2D-00AA003F40D0': makeLabel,
    '35053A22-8589-11D1-B16A-00C0F0283628': makeProgressBar,
  };

  function replaceControls() {
    const objects = [...document.querySelectorAll('object[classid]')];
    if (!objects.length) return;
    // Chromium lays the page out again for every object element taken out of it, seconds for a long
    // test; with the body's content held outside the document the exchange costs nothing.
    const body = document.body;
    const held = document.createDocumentFragment();
    if (body && objects.length > 1) while (body.firstChild) nativeAppendChild.call(held, body.firstChild);
    try {
      for (const object of objects) {
        const id = object.getAttribute('classid').replace(/^\s*clsid:/i, '').trim().toUpperCase();
        const make = CONTROLS[id];
        if (!make) { report('unknown control left as it is: classid', id, object.id ? 'id ' + object.id : ''); continue; }
        try {
          object.replaceWith(make(object, paramsOf(object)));
        } catch (e) {
          report('control', id, 'could not be shown:', e.message);
        }
      }
    } finally {
      if (held.firstChild) nativeAppendChild.call(body, held);
    }
  }

  // ---------------------------------------------------------------- narrow screens

  // The controls keep their own fixed sizes, wider than a phone; on a narrow screen each one that
  // would stick out is made narrower (a label may then wrap and grow downwards), and it gets its
  // size back when the screen is wide again.
  const STAND_INS = '.kvizor-textbox, .kvizor-label, .kvizor-progressbar';
  const MIN_FIT_WIDTH = 40;
  const designStyle = new WeakMap();

  function fitControls() {
    const all = [...document.querySelectorAll(STAND_INS)];
    if (!all.length) return;
    const page = document.documentElement;
    for (const el of all) {
      if (designStyle.has(el)) { el.style.cssText = designStyle.get(el); designStyle.delete(el); }
    }
    // Each pass narrows what still sticks out; a table around the controls narrows with them.
    for (let pass = 0; pass < 3 && page.scrollWidth > page.clientWidth; pass++) {
      const width = page.clientWidth;
      for (const el of all) {
        const box = el.getBoundingClientRect();
        if (box.right + root.scrollX <= width) continue;
        if (!designStyle.has(el)) designStyle.set(el, el.style.cssText);
        const room = Math.max(MIN_FIT_WIDTH, Math.floor(width - (box.left + root.scrollX) - 2));
        el.style.width = Math.min(room, box.width) + 'px';
        el.style.minWidth = '0';
        if (el.classList.contains('kvizor-label')) {
          el.style.whiteSpace = 'normal';
          if (el.style.height) { el.style.minHeight = el.style.height; el.style.height = 'auto'; }
        }
      }
    }
  }

  // A phone shows the pages at the device's width: the teacher's small print is made readable and the
  // answer boxes big enough for a finger, and both get their own sizes back on a wide screen.
  const NARROW_WIDTH = 600;
  const MIN_TEXT_PX = 16;
  const MIN_TAP_PX = 24;
  const readableStyle = new Map();

  function isNarrow() { return document.documentElement.clientWidth < NARROW_WIDTH; }

  function addNarrowStyles() {
    const sheet = document.createElement('style');
    sheet.dataset.kvizorNarrow = '';
    sheet.textContent = '@media (max-width: ' + (NARROW_WIDTH - 1) + 'px) {' +
      ' input[type="radio"], input[type="checkbox"] { width: ' + MIN_TAP_PX + 'px; height: ' + MIN_TAP_PX + 'px; margin: 4px; }' +
      ' input[type="button"], input[type="submit"], input[type="reset"], button { min-width: ' + MIN_TAP_PX + 'px;' +
      ' min-height: ' + (MIN_TAP_PX + 8) + 'px; font-size: ' + MIN_TEXT_PX + 'px; }' +
      ' img { max-width: 100%; height: auto; }' +
      ' table { max-width: 100%; }' +
      '}';
    (document.head || document.documentElement).appendChild(sheet);
  }

  // Only the properties set here are put back: the page's own script changes the same elements' styles
  // (their visibility) in between.
  function makeReadable(el) {
    readableStyle.set(el, { fontSize: el.style.fontSize, height: el.style.height, minHeight: el.style.minHeight });
    el.style.fontSize = MIN_TEXT_PX + 'px';
  }

  function fitText() {
    for (const [el, saved] of readableStyle) Object.assign(el.style, saved);
    readableStyle.clear();
    if (!isNarrow() || !document.body) return;
    const seen = new Set();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!el || seen.has(el) || !node.nodeValue.trim()) continue;
      seen.add(el);
      if (el.closest('script, style, #kvizor-name-form')) continue;
      if (parseFloat(getComputedStyle(el).fontSize) < MIN_TEXT_PX) makeReadable(el);
    }
    for (const el of document.querySelectorAll('input[type="text"], .kvizor-textbox')) {
      if (readableStyle.has(el) || parseFloat(getComputedStyle(el).fontSize) >= MIN_TEXT_PX) continue;
      makeReadable(el);
      if (el.style.height) { el.style.minHeight = el.style.height; el.style.height = 'auto'; }
    }
  }

  // ---------------------------------------------------------------- screen readers

  // The pages name no language and tie no text to their answer boxes: a screen reader would read the
  // Cyrillic with another language's voice and every box as a bare "check box".
  function setLanguage() {
    const html = document.documentElement;
    if (html.getAttribute('lang')) return;
    // The Kazakh pages are written in their own font.
    const kazakh = /TimesKaz/i.test(html.innerHTML);
    html.setAttribute('lang', kazakh ? 'kk' : 'ru');
  }

  let labelCount = 0;
  function answerTextOf(input) {
    const cell = input.closest('td');
    const row = cell && cell.parentElement;
    if (!row) return null;
    for (const other of row.children) {
      if (other === cell || other.querySelector('input')) continue;
      if (other.textContent.trim() || other.querySelector('img')) return other;
    }
    return null;
  }

  function labelAnswers() {
    // The layer stays ASCII (it may land inside Windows-1251 pages), so its few words are escapes.
    for (const img of document.querySelectorAll('img:not([alt])')) img.alt = '\u0440\u0438\u0441\u0443\u043d\u043e\u043a';
    for (const input of document.querySelectorAll('input[type="radio"], input[type="checkbox"], input[type="text"], .kvizor-textbox')) {
      if (input.closest('label, #kvizor-name-form')) continue;
      if (input.hasAttribute('aria-label') && input.dataset.kvizorLabel === undefined) continue;
      const text = input.type === 'text' ? null : answerTextOf(input);
      input.dataset.kvizorLabel = '';
      if (text) {
        if (!text.id) text.id = 'kvizor-answer-' + ++labelCount;
        input.removeAttribute('aria-label');
        input.setAttribute('aria-labelledby', text.id);
      } else {
        input.removeAttribute('aria-labelledby');
        input.setAttribute('aria-label', input.type === 'text' || input.classList.contains('kvizor-textbox') ? '\u041e\u0442\u0432\u0435\u0442' : '\u0412\u0430\u0440\u0438\u0430\u043d\u0442 \u043e\u0442\u0432\u0435\u0442\u0430');
      }
    }
    // The score appears where the page writes its theme (the dynamic pages) or in its caption label.
    for (const result of [root.Top, document.getElementById('Label1')]) {
      if (result && result.nodeType === 1 && !result.hasAttribute('aria-live')) result.setAttribute('aria-live', 'polite');
    }
  }

  let fitQueued = false;
  function queueFit() {
    if (fitQueued) return;
    fitQueued = true;
    const run = () => {
      fitQueued = false;
      guarded('fitting the controls', fitControls)();
      guarded('fitting the text', fitText)();
      guarded('labelling the answers', labelAnswers)();
    };
    if (typeof root.requestAnimationFrame === 'function') root.requestAnimationFrame(run); else run();
  }

  // ---------------------------------------------------------------- VBScript on the page

  function isVBScript(el) {
    const lang = (el.getAttribute('language') || '').trim().toLowerCase();
    const type = (el.getAttribute('type') || '').trim().toLowerCase();
    return lang === 'vbscript' || lang === 'vbs' || type === 'text/vbscript';
  }

  // Window members are found case-insensitively too, once the exact name has failed.
  let windowKeys = null;
  function windowMember(name) {
    let k = name;
    if (!(name in root)) {
      if (!windowKeys) {
        windowKeys = new Map();
        for (let o = root; o; o = Object.getPrototypeOf(o)) {
          for (const key of Object.getOwnPropertyNames(o)) if (!windowKeys.has(key.toLowerCase())) windowKeys.set(key.toLowerCase(), key);
        }
      }
      k = windowKeys.get(name.toLowerCase());
      if (k === undefined) return undefined;
    }
    const v = root[k];
    // Methods of the window (alert, setTimeout) need the window as their receiver; constructors do not.
    return typeof v === 'function' && !/^[A-Z]/.test(k) ? v.bind(root) : v;
  }

  function pageObject(name) {
    const lower = name.toLowerCase();
    if (lower === 'window') return root;
    if (lower === 'document') return document;
    let el = document.getElementById(name);
    if (el) return el;
    const named = document.getElementsByName(name);
    if (named.length === 1) return named[0];
    if (named.length > 1) return named;
    for (const e of document.querySelectorAll('[id],[name]')) {
      if ((e.id && e.id.toLowerCase() === lower) || ((e.getAttribute('name') || '').toLowerCase() === lower)) return e;
    }
    return windowMember(name);
  }

  const engine = new Engine({ lookup: pageObject, report });
  const adopted = new WeakSet();
  const handlerTexts = new WeakMap(); // element -> Map(lower-case attribute name -> its VBScript text)

  // An element of a VBScript page keeps its handler text, which the browser would take for JavaScript.
  function adoptHandlers(el) {
    if (adopted.has(el) || !isVBScript(el) || el.tagName === 'SCRIPT') return;
    adopted.add(el);
    for (const attr of [...el.attributes]) {
      const name = attr.name.toLowerCase();
      if (!name.startsWith('on') || name.length < 3) continue;
      const text = attr.value;
      if (!handlerTexts.has(el)) handlerTexts.set(el, new Map());
      handlerTexts.get(el).set(name, text);
      el.removeAttribute(attr.name);
      const where = (el.getAttribute('name') || el.id || el.tagName.toLowerCase()) + ' ' + name;
      const run = engine.compileHandler(text, where);
      if (run) el.addEventListener(name.slice(2), guarded('VBScript ' + where, () => { run(el); }));
    }
  }

  function adoptHandlersIn(node) {
    if (!node || node.nodeType !== 1) return;
    if (node.hasAttribute('language') || node.hasAttribute('type')) adoptHandlers(node);
    for (const el of node.querySelectorAll('[language],[type]')) adoptHandlers(el);
  }

  // Sub window_onLoad and its kind: "object_event" procedures handle that object's event.
  function bindEventProcedures() {
    let onLoad = null;
    for (const name of engine.procedureNames()) {
      const cut = name.lastIndexOf('_');
      if (cut <= 0) continue;
      const objectName = name.slice(0, cut);
      const event = name.slice(cut + 1).toLowerCase().replace(/^on/, '');
      if (!event) continue;
      const lower = objectName.toLowerCase();
      if (lower === 'window' && event === 'load') { onLoad = name; continue; }
      const target = lower === 'window' ? root : lower === 'document' ? document : pageObject(objectName);
      if (target && (target === root || target.nodeType) && typeof target.addEventListener === 'function') {
        target.addEventListener(event, guarded('VBScript ' + name, () => { engine.call(name, [], target); }));
      }
    }
    if (onLoad) {
      const run = guarded('VBScript ' + onLoad, () => { engine.call(onLoad, [], root); });
      if (document.readyState === 'complete') run(); else root.addEventListener('load', run, { once: true });
    }
  }

  let vbscriptStarted = false;
  function runVBScript() {
    if (vbscriptStarted) return;
    vbscriptStarted = true;
    const scripts = [...document.querySelectorAll('script')].filter(isVBScript);
    adoptHandlersIn(document.documentElement);
    if (!scripts.length) return;
    scripts.forEach((s, i) => engine.addScript(s.text, 'script block ' + (i + 1)));
    bindEventProcedures();
  }

  // ---------------------------------------------------------------- start

  const observer = new MutationObserver(guarded('observer', (records) => {
    let changed = false;
    for (const r of records) {
      for (const node of r.addedNodes) {
        if (node.nodeType !== 1) continue;
        exposeControlsIn(node);
        adoptHandlersIn(node);
        changed = true;
      }
    }
    if (changed) queueFit();
  }));
  observer.observe(document, { childList: true, subtree: true });

  const ready = guarded('start', () => {
    exposeControlsIn(document.documentElement);
    translateHandCursor();
    replaceControls();
    setLanguage();
    addNarrowStyles();
    fitControls();
    fitText();
    labelAnswers();
    root.addEventListener('resize', queueFit);
    root.addEventListener('load', queueFit, { once: true });
    runVBScript();
  });
  // A single-page test's score lives in its script's variables; the classroom's results reporter reads
  // them from here once the test is scored. Reading only: nothing the page does can be changed through it.
  Object.defineProperty(root, 'kvizorVBGlobal', {
    value: (name) => { const v = engine.getGlobal(String(name)); return typeof v === 'object' ? undefined : v; },
  });
  // Which questions a single-page test found right is only in the conditions of its scoring handler: the
  // reporters get that handler's text (the attribute is gone once the layer has taken it) and evaluate
  // its conditions one at a time. They evaluate the page's own text only.
  Object.defineProperty(root, 'kvizorVBHandlerText', {
    value: (el, name) => { const m = handlerTexts.get(el); return m ? m.get(String(name).toLowerCase()) : undefined; },
  });
  Object.defineProperty(root, 'kvizorVBValue', {
    value: (text) => { const v = engine.evaluate(String(text)); return typeof v === 'object' ? undefined : v; },
  });

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', ready, { once: true });
  else ready();
})(typeof window !== 'undefined' ? window : globalThis);
