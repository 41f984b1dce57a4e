#include "gui/language_list.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QScrollBar>
#include <QString>
#include <algorithm>

#include "engine/collect/language.h"

void fillLanguageList(QComboBox* box, const QString& first, const QString& prefix, int value) {
  box->clear();
  box->addItem(first, 0);
  // The six of the stored record first, then the others; a dialect row counts as its language
  // and has no item of its own.
  for (const LanguageRow* row = languageTable; row->id != kLangNone; ++row) {
    if (row->optionName != nullptr && row->family == row->id)
      box->addItem(prefix + QString::fromLatin1(row->name), int{row->id});
  }
  // Sized to its longest item, the box would crowd the window's other controls now that the
  // list holds every language: it keeps the width its first item and the six need, and its list
  // opens wide enough to show every name whole.
  const QFontMetrics metrics(box->font());
  int widest = 0;
  for (int i = 0; i < box->count() && (i == 0 || isDesignLanguage(box->itemData(i).toInt())); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i)));
  box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  box->setMinimumContentsLength(widest / std::max(1, metrics.horizontalAdvance(QLatin1Char('x'))));
  box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) +
                               box->view()->verticalScrollBar()->sizeHint().width());
  const int index = box->findData(value);
  box->setCurrentIndex(index >= 0 ? index : 0);
}

int selectedValue(const QComboBox* box) {
  return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}
