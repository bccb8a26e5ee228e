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
#include <QToolButton>
#include <QVBoxLayout>

#include "document/cp1251.h"
#include "windows/color_grid.h"

namespace kvizor::windows {
namespace {
QString Text(const std::string& cp1251) { return QString::fromStdString(Cp1251ToUtf8(cp1251)); }

QComboBox* Combo(const char* name, const char* hint, QWidget* parent) {
  auto* c = new QComboBox(parent);
  c->setObjectName(name);
  c->setAccessibleName(name);
  c->setToolTip(QString::fromUtf8(hint));
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

void Select(QComboBox* combo, int index, const QString& fallbackText) {
  const QSignalBlocker block(combo);
  if (index >= 0 && index < combo->count()) {
    combo->setCurrentIndex(index);
  } else {
    combo->setCurrentIndex(-1);
    combo->setEditText(fallbackText);
  }
}
}  // namespace

UpDownButtons::UpDownButtons(QWidget* parent) : QWidget(parent) {
  setObjectName("UpDown2");
  setAccessibleName("UpDown2");
  setToolTip(QString::fromUtf8("Размер шрифта"));
  setFocusPolicy(Qt::StrongFocus);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  down_ = new QToolButton(this);
  down_->setArrowType(Qt::LeftArrow);
  down_->setAccessibleName("UpDown2 -");
  up_ = new QToolButton(this);
  up_->setArrowType(Qt::RightArrow);
  up_->setAccessibleName("UpDown2 +");
  for (QToolButton* b : {down_, up_}) {
    b->setAutoRepeat(true);
    b->setFixedSize(16, 21);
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
  shrift_ = Combo("Shrift", "Имя шрифта", this);
  shrift_->setMinimumWidth(150);
  nachert_ = Combo("Nachert", "Начертание шрифта", this);
  for (const char* s : {"Обычный", "Курсив", "Полужирный", "Полужирный Курсив"}) nachert_->addItem(QString::fromUtf8(s));
  vyravniv_ = Combo("Vyravniv", "Выравнивание шрифта", this);
  for (const char* s : {"По левому краю", "По центру", "По правому краю"}) vyravniv_->addItem(QString::fromUtf8(s));
  razmer_ = new QLineEdit(QStringLiteral("9"), this);
  razmer_->setObjectName("Razmer");
  razmer_->setAccessibleName("Razmer");
  razmer_->setToolTip(QString::fromUtf8("Размер шрифта"));
  razmer_->setReadOnly(true);
  razmer_->setFixedWidth(32);
  upDown_ = new UpDownButtons(this);
  color_ = new ColorGrid(this);
  color_->setObjectName("ColorShrift");
  color_->setAccessibleName("ColorShrift");
  color_->setToolTip(QString::fromUtf8("Цвет шрифта, цвет фона"));
  checkBox0_ = new QCheckBox(QString::fromUtf8("Формат по образцу"), this);
  checkBox0_->setObjectName("CheckBox0");
  checkBox0_->setAccessibleName("CheckBox0");
  checkBox0_->setToolTip(QString::fromUtf8("Установить формат по образцу первого вопроса"));
  // The script font: Kazakh teachers switch their whole test to the Kazakh fonts here.
  n10_ = new QRadioButton(QString::fromUtf8("Русский шрифт"), this);
  n10_->setObjectName("N10");
  n10_->setAccessibleName("N10");
  n10_->setChecked(true);
  n11_ = new QRadioButton(QString::fromUtf8("Казахский шрифт"), this);
  n11_->setObjectName("N11");
  n11_->setAccessibleName("N11");
  auto* group = new QButtonGroup(this);
  group->addButton(n10_);
  group->addButton(n11_);

  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(6, 4, 6, 4);
  rows->setSpacing(4);
  auto* first = new QHBoxLayout;
  first->setSpacing(6);
  shrift_->setFixedWidth(170);
  nachert_->setFixedWidth(140);
  vyravniv_->setFixedWidth(140);
  first->addWidget(shrift_);
  first->addWidget(nachert_);
  first->addWidget(vyravniv_);
  auto* size = new QHBoxLayout;
  size->setSpacing(0);
  size->addWidget(razmer_);
  size->addWidget(upDown_);
  first->addLayout(size);
  first->addStretch();
  auto* second = new QHBoxLayout;
  second->setSpacing(12);
  color_->setFixedSize(16 * 20, 22);
  second->addWidget(color_);
  second->addWidget(checkBox0_);
  second->addStretch();
  auto* third = new QHBoxLayout;
  third->addWidget(n10_);
  third->addWidget(n11_);
  third->addStretch();
  rows->addLayout(first);
  rows->addLayout(second);
  rows->addLayout(third);
  rows->addStretch();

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
  connect(color_, &ColorGrid::changed, this, [this](int, int bg) {
    if (controls_) controls_->ColourChanged(bg);
  });
  connect(checkBox0_, &QCheckBox::toggled, this, [this](bool on) {
    if (doc_) doc_->CheckBox0 = on;
  });
  connect(n10_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && controls_) controls_->SwitchScriptFont(ScriptFontMode::Russian);
  });
  connect(n11_, &QRadioButton::toggled, this, [this](bool on) {
    if (on && controls_) controls_->SwitchScriptFont(ScriptFontMode::Kazakh);
  });
}

void FormatControlsWidget::setControls(authoring::FormatControls* controls, TestDocument* doc) {
  controls_ = controls;
  doc_ = doc;
  if (controls_) setFontList(controls_->FontList());
}

void FormatControlsWidget::setFontList(const std::vector<std::string>& names) {
  const QSignalBlocker block(shrift_);
  shrift_->clear();
  for (const std::string& n : names) shrift_->addItem(Text(n));
  shrift_->setEditText(QStringLiteral("Arial"));
}

void FormatControlsWidget::show(const authoring::FormatControlsState& s) {
  Select(shrift_, s.shrift, Text(s.shriftText));
  {
    const QSignalBlocker block(shrift_);
    shrift_->setEditText(Text(s.shriftText));
  }
  Select(nachert_, s.nachert, QString());
  Select(vyravniv_, s.vyravniv, QString());
  razmer_->setText(Text(s.razmer));
  {
    const QSignalBlocker block(color_);
    color_->setForegroundIndex(s.colorForeground);
    color_->setBackgroundIndex(s.colorBackground);
    color_->setBackgroundEnabled(s.backgroundMarkerEnabled);
  }
  const QSignalBlocker b10(n10_), b11(n11_);
  n10_->setChecked(s.scriptFont == ScriptFontMode::Russian);
  n11_->setChecked(s.scriptFont == ScriptFontMode::Kazakh);
  if (doc_) {
    const QSignalBlocker block(checkBox0_);
    checkBox0_->setChecked(doc_->CheckBox0);
  }
}

}  // namespace kvizor::windows
