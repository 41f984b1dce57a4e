#include "gui/language_list.h"

#include <QComboBox>
#include <QString>

#include "engine/collect/language.h"

void fillLanguageList(QComboBox* box, const QString& first, const QString& prefix, int value) {
  box->clear();
  box->addItem(first, 0);
  // The six of the stored record only: a language beyond them would be stored where a program
  // that knows only the six reads it back.
  for (const LanguageRow* row = languageTable; isDesignLanguage(row->id); ++row) {
    box->addItem(prefix + QString::fromLatin1(row->name), int{row->id});
  }
  const int index = box->findData(value);
  box->setCurrentIndex(index >= 0 ? index : 0);
}

int selectedValue(const QComboBox* box) {
  return box->currentIndex() >= 0 ? box->currentData().toInt() : 0;
}
