/*
 * Steps the number in the buddy edit box with two auto-repeating arrow buttons stacked without
 * gaps. Each click starts from the box's text when it parses, else from the kept position, and
 * setPosition clamps the result and writes it back into the box.
 */
#include "gui/up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

UpDown::UpDown(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent)
    : QWidget(parent), buddy(buddy), min(minimum), max(maximum), pos(minimum) {
  createArrows();
  setPosition(position);
}

void UpDown::setPosition(int value) {
  pos = std::clamp(value, min, max);
  buddy->setText(QString::number(pos));
}

void UpDown::stepBy(int steps) {
  bool isNumber = false;
  const int typed = buddy->text().trimmed().toInt(&isNumber);
  // With a range of 1 to 10 and "25" typed, start is 10, so the up arrow leaves 10 and the down
  // arrow gives 9.
  const int start = isNumber ? std::clamp(typed, min, max) : pos;
  setPosition(start + steps);
}

void UpDown::createArrows() {
  upArrow = new QToolButton(this);
  upArrow->setArrowType(Qt::UpArrow);
  downArrow = new QToolButton(this);
  downArrow->setArrowType(Qt::DownArrow);
  for (QToolButton* arrow : {upArrow, downArrow}) {
    arrow->setAutoRepeat(true);
    arrow->setFocusPolicy(Qt::NoFocus);
    arrow->setFixedSize(18, 12);
  }
  connect(upArrow, &QToolButton::clicked, this, [this] { stepBy(1); });
  connect(downArrow, &QToolButton::clicked, this, [this] { stepBy(-1); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(upArrow);
  layout->addWidget(downArrow);
}
