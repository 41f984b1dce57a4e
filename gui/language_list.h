// The language choices of the main window's filter and the options dialog's forced language.
#pragma once

class QComboBox;
class QString;

// Clears `box`, adds `first` with the value 0, then `prefix` and the display name of each
// language in table order (the six of the stored record first) with its identifier as the value,
// and selects the item whose value is `value`, else the first one.
void fillLanguageList(QComboBox* box, const QString& first, const QString& prefix, int value);

// The value of the selected item; 0 when none is selected.
int selectedValue(const QComboBox* box);
