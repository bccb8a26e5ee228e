#pragma once
// A plain panel that stands where a window not built yet will stand: it names the window, so the
// teacher sees which place the tab chose.

#include <QLabel>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

namespace kvizor::windows {

class PlaceholderWindow : public QWidget {
 public:
  PlaceholderWindow(QWidget* parent, const QString& name, QSize size) : QWidget(parent) {
    setObjectName(name);
    setFixedSize(size);
    auto* label = new QLabel(name, this);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
  }
};

}  // namespace kvizor::windows
