// "Open in Browser": the last search's HTML report, shown by the desktop's browser.
#pragma once

#include <QString>
#include <string>

class QWidget;

// Writes `page`, the HTML report of the last complete search, to a file of a folder that lasts as
// long as the program, and hands the file to the desktop's browser. Returns the file's path; empty,
// after an error box owned by `parent`, when the page is empty (no complete report) or the file
// cannot be written.
QString openReportInBrowser(QWidget* parent, const std::string& page);
