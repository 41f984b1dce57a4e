#include "gui/language_list.h"

#include <QComboBox>
#include <QString>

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
  const int index = box->findData(value);
  box->setCurrentIndex(index >= 0 ? index : 0);
}

int selectedValue(const QComboBox* box) {
  return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}
