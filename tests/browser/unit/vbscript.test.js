// The layer's VBScript interpreter, run in node against plain objects that play the page's controls.
'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('node:path');
const { VBScript } = require(path.join(__dirname, '../../../src/browser/ie5_layer.js'));

// A page of named objects; every console report is collected.
function page(objects = {}) {
  const reports = [];
  const byName = new Map(Object.entries(objects).map(([k, v]) => [k.toLowerCase(), v]));
  const engine = new VBScript.Engine({
    lookup: (name) => byName.get(name.toLowerCase()),
    report: (msg) => reports.push(msg),
  });
  return { engine, reports };
}

// The scoring handler as the single-page tests carry it once the browser has decoded the attribute.
const HANDLER = `K = K + 1
             if K = 1 then
               A = 0
               if R1 = 1 then A = A + 1
               if (C2C1.Checked = true AND C2C2.Checked = false AND C2C3.Checked = true) then A = A + 1
               if T3.Value="Пушкин" OR T3.Value="А. С. Пушкин" OR T3.Value="don't" then A = A + 1
               Pro = ( 100 * A ) / N
               ProgressBar1.Value = Pro
               if Pro < P12 then Label1.Caption = "Попробуйте ещё..."
               if Pro >= P12 AND Pro < P23 then Label1.Caption = "Неудовлетворительно."
               if Pro >= P23 AND Pro < P34 then Label1.Caption = "Удовлетворительно."
               if Pro >= P34 AND Pro < P45 then Label1.Caption = "Хорошо."
               if Pro >= P45 then Label1.Caption = "Отлично."
             end if`;

const HEAD = `
    <!--
    dim R1
    -->
`;
const HEAD2 = `
    <!--
    dim Pro
    dim K
    dim N
    dim P12
    dim P23
    dim P34
    dim P45
    dim A
    Sub window_onLoad()
      Pro = 0
      K   = 0
      N   = 3
      P12 = 30
      P23 = 50
      P34 = 66
      P45 = 90
      R1 = 0
    end sub
    -->
`;

function scoringPage(checks, typed) {
  const boxes = checks.map((c) => ({ checked: c }));
  const p = page({
    C2C1: boxes[0], C2C2: boxes[1], C2C3: boxes[2],
    T3: { Value: typed },
    ProgressBar1: { Value: 0 },
    Label1: { Caption: 'Можно отвечать' },
  });
  assert.ok(p.engine.addScript(HEAD, 'head 1'));
  assert.ok(p.engine.addScript(HEAD2, 'head 2'));
  assert.ok(p.engine.call('window_onLoad'));
  p.objects = { bar: p.engine.host.lookup('ProgressBar1'), label: p.engine.host.lookup('Label1') };
  return p;
}

test('the scoring handler grades every combination of answers', () => {
  // [radio right, check boxes, typed text, expected A, expected caption]
  const cases = [
    [true, [true, false, true], 'Пушкин', 3, 'Отлично.'],
    [true, [true, false, true], "don't", 3, 'Отлично.'],
    [false, [true, false, true], 'А. С. Пушкин', 2, 'Хорошо.'],           // 66.67 >= 66
    [false, [true, true, true], 'Пушкин', 1, 'Неудовлетворительно.'],      // 33.3
    [false, [false, false, false], 'пушкин', 0, 'Попробуйте ещё...'],     // case counts
    [false, [true, false, true], 'Пушкин ', 1, 'Неудовлетворительно.'],    // so do spaces
  ];
  for (const [radio, checks, typed, right, caption] of cases) {
    const p = scoringPage(checks, typed);
    const click = p.engine.compileHandler(radio ? 'R1 = 1' : 'R1 = 0', 'radio');
    click();
    const press = p.engine.compileHandler(HANDLER, 'B1');
    assert.ok(press, p.reports.join('\n'));
    press();
    assert.deepStrictEqual(p.reports, []);
    assert.strictEqual(p.engine.getGlobal('A'), right, `${typed} ${checks}`);
    assert.strictEqual(p.objects.label.Caption, caption);
    assert.strictEqual(p.objects.bar.Value, (100 * right) / 3);
    // Each scoring line's condition, evaluated on its own, says whether its question is right: the
    // reporters read the single-page test's wrong questions so.
    const conditions = HANDLER.split('\n').map((l) => /^\s*if\b(.*)\bthen\s+A\s*=\s*A\s*\+\s*1\s*$/i.exec(l))
      .filter(Boolean).map((m) => m[1]);
    assert.deepStrictEqual(conditions.map((c) => p.engine.evaluate(c)),
      [radio, checks.join() === 'true,false,true', ['Пушкин', 'А. С. Пушкин', "don't"].includes(typed)]);
    // Later presses only count the presses; the result stays.
    checks.forEach((_, i) => { p.engine.host.lookup('C2C' + (i + 1)).checked = !checks[i]; });
    press();
    assert.strictEqual(p.engine.getGlobal('K'), 2);
    assert.strictEqual(p.engine.getGlobal('A'), right);
    assert.strictEqual(p.objects.label.Caption, caption);
  }
});

test('an expression evaluated alone gives its value, or nothing for what is not one expression', () => {
  const p = page({ T1: { Value: 'x' } });
  p.engine.addScript('R1 = 1');
  assert.strictEqual(p.engine.evaluate('R1 = 1'), true);
  assert.strictEqual(p.engine.evaluate('T1.Value = "x" AND R1 = 0'), false);
  for (const text of ['', 'R1 = 1 then A = 1', 'if R1 = 1', '(R1 = ']) assert.strictEqual(p.engine.evaluate(text), undefined, text);
  assert.deepStrictEqual(p.reports, []);
});

test('a result on a boundary takes the higher grade', () => {
  const p = page({ Label1: { Caption: '' } });
  p.engine.addScript('dim Pro\nP23 = 50 : P34 = 70\nPro = ( 100 * 1 ) / 2');
  p.engine.compileHandler('if Pro >= P23 AND Pro < P34 then Label1.Caption = "g3"\nif Pro < P23 then Label1.Caption = "g2"')();
  assert.strictEqual(p.engine.host.lookup('label1').Caption, 'g3');
});

test('check boxes compare with true/false and with 1/0 alike', () => {
  const p = page({ C1C1: { checked: true }, C1C2: { checked: false } });
  const run = (text) => { p.engine.addScript('X = 0\nif ' + text + ' then X = 1'); return p.engine.getGlobal('X'); };
  assert.strictEqual(run('(C1C1.Checked = true AND C1C2.Checked = false)'), 1);
  assert.strictEqual(run('(C1C1.Checked = 1 AND C1C2.Checked = 0)'), 1);
  assert.strictEqual(run('(C1C1.Checked = 0)'), 0);
  assert.strictEqual(run('(C1C2.Checked = 1)'), 0);
  assert.strictEqual(run('(C1C1.Checked = -1)'), 1);
  assert.deepStrictEqual(p.reports, []);
});

test('expressions follow VBScript', () => {
  const p = page();
  const cases = [
    ['"a""b" & "c"', 'a"bc'],
    ['"it\'s" \' a comment', "it's"],
    ['1 + 2 * 3 - 4 / 2', 5],
    ['(1 + 2) * 3', 9],
    ['7 \\ 2', 3],
    ['7 Mod 3', 1],
    ['2 ^ 3 ^ 2', 64],
    ['-2 ^ 2', -4],
    ['1 < 2 AND 3 >= 3', true],
    ['NOT 1 = 2 OR False', true],
    ['"10" = 10', true],
    ['"abc" < "abd"', true],
    ['1 <> 1', false],
    ['True = -1', true],
    ['100 / 3 & ""', '33.3333333333333'],
    ['5 AND 3', 1],
    ['x & "|" & (x = 0) & "|" & (x = "")', '|True|True'],
    ['Len("Пушкин") + 1', 7],
    ['&H10 + 1', 17],
  ];
  for (const [expr, expected] of cases) {
    assert.ok(p.engine.addScript('dim y\ny = ' + expr), expr + ': ' + p.reports.join());
    assert.strictEqual(p.engine.getGlobal('Y'), expected, expr);
  }
});

test('statements: block and one-line If, Else, ElseIf, colons, continuation, Sub and Function', () => {
  const p = page();
  p.engine.addScript(`
    Option Explicit
    Dim a, b, c
    Function Twice(v)
      Twice = v * 2
    End Function
    Private Sub Fill(n)
      If n > 2 Then
        a = "big"
      ElseIf n = 2 Then
        a = "two"
      Else
        a = "small"
      End If
      if n = 1 then b = "one" : c = "first" else b = "other" : c = "not first"
    End Sub
    Fill 2
    b = Twice(3) _
        + 1
  `);
  assert.deepStrictEqual(p.reports, []);
  assert.strictEqual(p.engine.getGlobal('a'), 'two');
  assert.strictEqual(p.engine.getGlobal('b'), 7);
  assert.strictEqual(p.engine.getGlobal('c'), 'not first');
  p.engine.call('FILL', [1]);
  assert.strictEqual(p.engine.getGlobal('a'), 'small');
  assert.strictEqual(p.engine.getGlobal('c'), 'first');
});

test('names are case-insensitive, script variables before page objects', () => {
  const radio = { checked: false, value: 'V1' };
  const p = page({ R1: radio, Label1: { Caption: '' } });
  p.engine.addScript('dim R1');
  p.engine.compileHandler('r1 = 1')();
  assert.strictEqual(p.engine.getGlobal('R1'), 1);
  assert.strictEqual(radio.checked, false);
  p.engine.compileHandler('LABEL1.caption = "x" & R1')();
  assert.strictEqual(p.engine.host.lookup('Label1').Caption, 'x1');
  // An undeclared, unknown name reads as Empty.
  p.engine.compileHandler('if Unknown = 0 AND Unknown = "" then label1.Caption = "empty"')();
  assert.strictEqual(p.engine.host.lookup('Label1').Caption, 'empty');
});

test('what the interpreter cannot run is reported, never thrown', () => {
  const p = page({ Label1: { Caption: 'Можно отвечать' } });
  // A typed answer holding a double quote ends its string early: the handler does not compile.
  assert.strictEqual(p.engine.compileHandler('if T1.Value="say "hi"" then A = A + 1', 'B1'), null);
  assert.strictEqual(p.engine.addScript('if then', 'block'), false);
  assert.strictEqual(p.engine.addScript('x = "open', 'block'), false);
  assert.strictEqual(p.engine.addScript('Nothing.Value = 1', 'block'), false);
  // A runtime error stops the handler where it happens.
  const h = p.engine.compileHandler('Label1.Caption = "a"\nx = 1 / 0\nLabel1.Caption = "b"', 'B1');
  assert.doesNotThrow(() => h());
  assert.strictEqual(p.engine.host.lookup('Label1').Caption, 'a');
  assert.strictEqual(p.reports.length, 5);
  assert.match(p.reports[0], /B1.*Unterminated string constant|B1.*Expected/);
  assert.match(p.reports[4], /Division by zero \(line 2\)/);
  p.engine.addScript('On Error Resume Next\nx = 1 / 0\nLabel1.Caption = "went on"');
  assert.strictEqual(p.engine.host.lookup('Label1').Caption, 'went on');
});

test('a script that recurses without end stops with "Out of stack space", Resume Next or not', () => {
  const p = page({ Label1: { Caption: '' } });
  // Each level calls itself twice and resumes after an error: if running out of stack could be resumed,
  // this would make 2^depth calls and freeze the page.
  const started = Date.now();
  assert.strictEqual(p.engine.addScript('Function f\nOn Error Resume Next\nf\nf\nEnd Function\nf\nLabel1.Caption = "after"'),
    false);
  assert.ok(Date.now() - started < 2000, 'took ' + (Date.now() - started) + ' ms');
  assert.strictEqual(p.engine.host.lookup('Label1').Caption, '');
  assert.match(p.reports.at(-1), /Out of stack space/);
  // A page's own procedures nest a few levels, far below the limit.
  assert.strictEqual(p.engine.addScript('Function g(n)\nIf n > 0 Then g = 1 + g(n - 1) Else g = 0\nEnd Function\nLabel1.Caption = g(100)'), true);
  assert.strictEqual(p.engine.host.lookup('Label1').Caption, 100);
});
