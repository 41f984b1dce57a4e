// A pair of up/down arrows tied to an edit box holding a number.
//
// The range bounds only the arrows: a number typed into the edit box stays as typed, and the
// arrows start from it (brought into range) when it is a number, else from their own position.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
  Q_OBJECT

 public:
  UpDown(QLineEdit* buddy, int minimum, int maximum, int position, QWidget* parent = nullptr);

  int minimum() const { return min; }
  int maximum() const { return max; }
  int position() const { return pos; }
  // Brings `value` into range, keeps it as the position and shows it in the edit box.
  void setPosition(int value);

  // One step up or down, as a click on an arrow does.
  void stepBy(int steps);

 private:
  void createArrows();

  QLineEdit* buddy;
  QToolButton* upArrow = nullptr;
  QToolButton* downArrow = nullptr;
  int min;
  int max;
  int pos;
};
