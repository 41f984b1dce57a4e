// "Open in Browser": the last search's HTML report, shown by the desktop's browser.
#pragma once

#include <QString>

class QWidget;

// Writes the HTML report of the last complete search to a file of a folder that lasts as long as
// the program, and hands the file to the desktop's browser. Returns the file's path; empty, after
// an error box owned by `parent`, when there is no complete report or the file cannot be written.
QString openReportInBrowser(QWidget* parent);
