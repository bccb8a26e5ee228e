// The tests the pupil takes: one model gives the hand-made pages' answer key and the SummaryTexts
// from which the program builds its own pages.
'use strict';

const GRADES = ['Попробуйте ещё...', 'Неудовлетворительно.', 'Удовлетворительно.', 'Хорошо.', 'Отлично.'];
const BOUNDS = [20, 50, 70, 90];
const KEYS = { time: 'Время', errors: 'Ошибок', right: 'Правильных ответов:', index: 'Тесты' };

// A line: its text (ending in the space every non-empty line has) and its format.
function line(text, format = {}) {
  return Object.assign({ text, nachert: 0, align: 0, font: 'Arial', size: '12', colour: 0, pictures: {} }, format);
}
const QUESTION = { nachert: 2, align: 1, font: 'Times New Roman', size: '14', colour: 4 };

// Four questions, one of each kind plus a second single choice; `apostrophes` puts apostrophes into the
// texts (the ascii dynamic page holds its texts in JavaScript strings between apostrophes).
function literature(apostrophes) {
  const questions = [
    {
      kind: 'single', right: '2',
      lines: [line('Кто написал "Евгения Онегина"? ', QUESTION),
        line('Лермонтов '), line('Пушкин ', { pictures: { 0: { name: 'I_1_2_0', width: 40, height: 30 } } }), line('Гоголь ')],
    },
    {
      kind: 'multiple', right: '10100',
      lines: [line('Отметьте верные утверждения: ', QUESTION),
        line('Москва — столица России '), line('Волга впадает в Чёрное море '),
        line(apostrophes ? "Д'Артаньян — мушкетёр " : 'Нева течёт через Санкт-Петербург ')],
    },
    apostrophes
      ? { kind: 'typed', right: 'строка',
        lines: [line('Как звали гасконца из "Трёх мушкетёров"? ', QUESTION), line("д'Артаньян ", { colour: 12 }), line("Д'Артаньян ")] }
      : { kind: 'typed', right: 'строка',
        lines: [line('Фамилия автора "Капитанской дочки"? ', QUESTION), line('Пушкин ', { colour: 12 }), line('А. С. Пушкин ')] },
    {
      kind: 'single', right: '5',
      lines: [line('Сколько будет 2 + 3? ', QUESTION), line('1 '), line('2 '), line('3 '), line('4 '), line('5 ')],
    },
  ];
  for (const q of questions) {
    q.m = q.lines.length - 1;
    while (q.lines.length < 6) q.lines.push(line(''));
  }
  return {
    theme: apostrophes ? "Тест по литературе и д'Артаньяну" : 'Тест по литературе',
    keys: KEYS, grades: GRADES, bounds: BOUNDS, questions,
  };
}

// The grade text that the pages give for a percentage.
function gradeOf(test, pro) {
  const [p12, p23, p34, p45] = test.bounds;
  if (pro < p12) return test.grades[0];
  if (pro < p23) return test.grades[1];
  if (pro < p34) return test.grades[2];
  if (pro < p45) return test.grades[3];
  return test.grades[4];
}

// The accepted answers of a typed-answer question, as the pupil types them.
function acceptedAnswers(q) {
  return q.lines.slice(1, q.m + 1).map((l) => l.text.slice(0, -1));
}

// Which answer lines (1-based) are right.
function rightLines(q) {
  if (q.kind === 'single') return [Number(q.right)];
  if (q.kind === 'multiple') return [...q.right].map((c, i) => (c === '1' ? i + 1 : 0)).filter((k) => k && k <= q.m);
  return [];
}

// The SummaryText of a test, one line per array element (the caller joins with CR LF and encodes).
function summaryText(test, { variants = false, background = '.00' } = {}) {
  const two = (s) => (String(s).length === 1 ? '0' + s : String(s));
  const out = ['v1.8', String(test.questions.length), test.theme, test.keys.time, test.keys.errors, test.keys.right,
    test.keys.index, variants ? '1' : '0', background, ...test.bounds.map(String), ...test.grades];
  for (const q of test.questions) {
    out.push(String(q.m), q.right);
    for (const l of q.lines) {
      out.push(String(l.nachert), String(l.align), l.font, two(l.size), two(l.colour), l.text);
      let pics = '';
      for (let i = 0; i < l.text.length; i++) {
        const p = l.pictures[i];
        pics += p ? `${p.name}.${p.width}.${p.height}.` : '/';
      }
      out.push(pics);
    }
  }
  return out;
}

module.exports = { literature, gradeOf, acceptedAnswers, rightLines, summaryText };
