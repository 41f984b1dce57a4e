// A minimal rich-text (RTF) writer for saving the report: one fixed-pitch font, the text as it
// stands, one paragraph per line.
#pragma once

#include <QString>
#include <string>

// The RTF document of `text` (lines separated by '\n') in the font `face` of `pointSize` points.
// '\', '{' and '}' are escaped; characters from 128 to 255 are written as \'hh in the declared
// Western code page and any other character above 127 as \uN?, so every reader gets the same
// text back whatever its own code page.
// The font table names `face` as a fixed-pitch face with Courier New as its alternative.
std::string rtfDocument(const QString& text, const QString& face, int pointSize);

// A font family as other programs name it: without the maker that the font database adds in
// brackets ("Nimbus Mono PS [urw]" is "Nimbus Mono PS").
QString rtfFaceName(const QString& family);
