/*
 * Builds the text-format controls at fixed places and carries choices one way and state the other.
 * A user's choice goes through a signal to the FormatControls object given to setControls(); until
 * then choices go nowhere. What the controls display comes back through show(), which holds their
 * signals so that displaying a state is not taken for a new choice. The sample-format check box is
 * the exception: it reads and writes the document directly. Drop-down widths are measured from the
 * entries and redone when the font or style changes.
 */
#include "windows/format_controls_widget.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include "windows/accessible_names.h"
#include "windows/color_grid.h"
#include "windows/qt_text.h"

namespace kvizor::windows {
namespace {
// The drop-down is made editable before its edit field is named, because lineEdit() is null on one
// that is not editable.
QComboBox* Combo(const char* name, const char* spoken, const char* hint, QWidget* parent) {
  auto* c = new NamedComboBox(QString::fromUtf8(spoken), parent);
  c->setObjectName(name);
  SetHint(c, QString::fromUtf8(hint));
  c->setEditable(true);
  // The edit field inside is heard as the drop-down itself.
  c->lineEdit()->setAccessibleName(c->accessibleName());
  // Text typed into the field and confirmed with Enter does not become a new entry, so the indexes
  // stay those of the filled list.
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

// The open list is as wide as its longest entry, so "Полужирный Курсив" is read whole there even where
// the drop-down itself is narrower.
void WidenListToEntries(QComboBox* combo) {
  const QFontMetrics fm(combo->view()->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
  combo->view()->setMinimumWidth(widest + combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16);
}

// Shows an entry without signalling a choice. An index outside the list, such as -1, clears the
// selection and leaves the fallback text in the field; an empty fallback leaves it blank.
void Select(QComboBox* combo, int index, const QString& fallbackText) {
  const QSignalBlocker block(combo);
  if (index >= 0 && index < combo->count()) {
    combo->setCurrentIndex(index);
  } else {
    combo->setCurrentIndex(-1);
    combo->setEditText(fallbackText);
  }
  // A name longer than the field shows its beginning.
  if (combo->lineEdit()) combo->lineEdit()->setCursorPosition(0);
}
}  // namespace

UpDownButtons::UpDownButtons(QWidget* parent) : QWidget(parent) {
  setObjectName("UpDown2");
  setAccessibleName(QString::fromUtf8("Размер шрифта"));
  SetHint(this, QString::fromUtf8("Размер шрифта"));
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::LeftArrow);
  down_->setAccessibleName(QString::fromUtf8("Меньше"));
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::RightArrow);
  up_->setAccessibleName(QString::fromUtf8("Больше"));
  for (QToolButton* b : {down_, up_}) {
    // Holding an arrow down repeats clicked, and so stepped, until it is let go.
    b->setAutoRepeat(true);
    b->setFixedSize(16, 21);
    // The arrows take no focus themselves: it stays on the pair, whose keyPressEvent turns the
    // arrow keys into steps.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
  }
  connect(down_, &QToolButton::clicked, this, [this] { emit stepped(false); });
  connect(up_, &QToolButton::clicked, this, [this] { emit stepped(true); });
}

void UpDownButtons::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) emit stepped(true);
  else if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) emit stepped(false);
  else QWidget::keyPressEvent(event);
}

FormatControlsWidget::FormatControlsWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("TabText");
  shrift_ = Combo("Shrift", "Шрифт", "Имя шрифта", this);
  nachert_ = Combo("Nachert", "Начертание", "Начертание шрифта", this);
  // The position in this list is the number StyleChosen receives and show() selects by: 0 is
  // regular, 3 is bold italic. Reordering the entries changes their meaning; the same holds for
  // the alignments below.
  for (const char* s : {"Обычный", "Курсив", "Полужирный", "Полужирный Курсив"}) nachert_->addItem(QString::fromUtf8(s));
  WidenListToEntries(nachert_);
  vyravniv_ = Combo("Vyravniv", "Выравнивание", "Выравнивание шрифта", this);
  for (const char* s : {"По левому краю", "По центру", "По правому краю"}) vyravniv_->addItem(QString::fromUtf8(s));
  WidenListToEntries(vyravniv_);
  razmer_ = new QLineEdit(QStringLiteral("9"), this);
  razmer_->setObjectName("Razmer");
  razmer_->setAccessibleName(QString::fromUtf8("Размер шрифта"));
  SetHint(razmer_, QString::fromUtf8("Размер шрифта"));
  // The size cannot be typed; it is stepped with the arrows and the text is set from the state in
  // show().
  razmer_->setReadOnly(true);
  upDown_ = new UpDownButtons(this);
  color_ = new ColorGrid(this);
  color_->setObjectName("ColorShrift");
  color_->setAccessibleName(QString::fromUtf8("Цвет шрифта"));
  SetHint(color_, QString::fromUtf8("Цвет шрифта, цвет фона"));
  checkBox0_ = new QCheckBox(QString::fromUtf8("Формат по образцу"), this);
  checkBox0_->setObjectName("CheckBox0");
  SetHint(checkBox0_, QString::fromUtf8("Установить формат по образцу первого вопроса"));
  // The script font: Kazakh teachers switch their whole test to the Kazakh fonts here.
  n10_ = new QRadioButton(QString::fromUtf8("Русский шрифт"), this);
  n10_->setObjectName("N10");
  n10_->setChecked(true);
  n11_ = new QRadioButton(QString::fromUtf8("Казахский шрифт"), this);
  n11_->setObjectName("N11");
  auto* group = new QButtonGroup(this);
  group->addButton(n10_);
  group->addButton(n11_);

  // Places on the tab page around what the main window shows over every text tab: the status line at the
  // top left, the question navigator below it and the progress bar at the top right.
  PlaceDropDowns();
  razmer_->setGeometry(511, 34, 32, 22);
  upDown_->setGeometry(543, 34, 34, 22);
  // 16 cells of 17 pixels make 272, so the grid ends at 376, short of the check box at 390.
  color_->setGeometry(104, 57, 16 * 17, 20);
  checkBox0_->setGeometry(390, 58, 190, 20);
  n10_->setGeometry(104, 81, 140, 18);
  n11_->setGeometry(250, 81, 160, 18);
  setMinimumSize(610, 100);

  // activated comes from the user's own pick, even of the entry already shown, and not from
  // setCurrentIndex.
  connect(shrift_, &QComboBox::activated, this, [this](int i) {
    if (controls_) controls_->FontChosen(i);
  });
  connect(nachert_, &QComboBox::activated, this, [this](int i) {
    if (controls_) controls_->StyleChosen(i);
  });
  connect(vyravniv_, &QComboBox::activated, this, [this](int i) {
    if (controls_) controls_->AlignmentChosen(i);
  });
  connect(upDown_, &UpDownButtons::stepped, this, [this](bool up) {
    if (controls_) controls_->UpDownClicked(up);
  });
  connect(color_, &ColorGrid::clicked, this, [this](int fg) {
    if (controls_) controls_->ColourClicked(fg);
  });
  // A left click reaches both colour handlers, ColourClicked first and then this one with the
  // background unchanged; a right click that moves the background marker reaches only this one.
  connect(color_, &ColorGrid::changed, this, [this](int, int bg) {
    if (controls_) controls_->ColourChanged(bg);
  });
  connect(checkBox0_, &QCheckBox::toggled, this, [this](bool on) {
    if (doc_) doc_->CheckBox0 = on;
  });
  // Switching scripts toggles both buttons, one off and one on; testing `on` makes it a single
  // call.
  connect(n10_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && controls_) controls_->SwitchScriptFont(ScriptFontMode::Russian);
  });
  connect(n11_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && controls_) controls_->SwitchScriptFont(ScriptFontMode::Kazakh);
  });
}

void FormatControlsWidget::PlaceDropDowns() {
  // The style and alignment drop-downs take the width their longest entry needs; the font list takes
  // what is left between them and the tab's left controls, and shows a long font name's beginning.
  constexpr int kLeft = 104, kRight = 507, kGap = 4, kTop = 30, kHeight = 22;
  // Lays out a 200-pixel trial drop-down to learn what the style's frame and arrow take. If the
  // edit field comes out 170 wide, they take 30, and a longest entry of 90 needs 90 + 4 + 30 + 2 =
  // 126.
  auto needed = [](QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QFontMetrics fm(combo->font());
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
    // The field's text margins (4) on top of what the frame and the arrow take.
    const QSize probe(200, kHeight);
    option.rect = QRect(QPoint(0, 0), probe);
    const int field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).width();
    return widest + 4 + (probe.width() - field) + 2;
  };
  const int vyravnivWidth = needed(vyravniv_);
  const int nachertWidth = needed(nachert_);
  // The three share 507 - 104 = 403 pixels, less two gaps of 4. With 126 for alignment and 110 for
  // style, 159 are left for the font list.
  const int shriftWidth = kRight - kLeft - vyravnivWidth - nachertWidth - 2 * kGap;
  shrift_->setGeometry(kLeft, kTop, shriftWidth, kHeight);
  nachert_->setGeometry(kLeft + shriftWidth + kGap, kTop, nachertWidth, kHeight);
  vyravniv_->setGeometry(kRight - vyravnivWidth, kTop, vyravnivWidth, kHeight);
}

void FormatControlsWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) PlaceDropDowns();
}

void FormatControlsWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceDropDowns();
}

// Both pointers are kept, not owned, so they must outlive their use here. Either may be null: the
// handlers and show() test for it.
void FormatControlsWidget::setControls(authoring::FormatControls* controls, TestDocument* doc) {
  controls_ = controls;
  doc_ = doc;
  if (controls_) setFontList(controls_->FontList());
}

void FormatControlsWidget::setFontList(const std::vector<std::string>& names) {
  // Filling an empty drop-down selects its first entry by itself; the blocker keeps that from
  // being signalled.
  const QSignalBlocker block(shrift_);
  shrift_->clear();
  for (const std::string& n : names) shrift_->addItem(Q(n));
  WidenListToEntries(shrift_);
  shrift_->setEditText(QStringLiteral("Arial"));
}

void FormatControlsWidget::show(const authoring::FormatControlsState& s) {
  Select(shrift_, s.shrift, Q(s.shriftText));
  {
    // The state's own font text replaces the selected entry's text, so the field shows it even
    // when an index was found.
    const QSignalBlocker block(shrift_);
    shrift_->setEditText(Q(s.shriftText));
    shrift_->lineEdit()->setCursorPosition(0);
  }
  Select(nachert_, s.nachert, QString());
  Select(vyravniv_, s.vyravniv, QString());
  razmer_->setText(Q(s.razmer));
  {
    const QSignalBlocker block(color_);
    // The grid ignores an index outside its cells, so the marker then stays where it was.
    color_->setForegroundIndex(s.colorForeground);
    color_->setBackgroundIndex(s.colorBackground);
    color_->setBackgroundEnabled(s.backgroundMarkerEnabled);
  }
  // Both buttons are held because checking one unchecks the other. An exclusive group refuses to
  // uncheck its checked button, so going from Russian to Kazakh the first call does nothing and
  // the second moves the mark.
  const QSignalBlocker b10(n10_), b11(n11_);
  n10_->setChecked(s.scriptFont == ScriptFontMode::Russian);
  n11_->setChecked(s.scriptFont == ScriptFontMode::Kazakh);
  if (doc_) {
    const QSignalBlocker block(checkBox0_);
    checkBox0_->setChecked(doc_->CheckBox0);
  }
}

}  // namespace kvizor::windows
