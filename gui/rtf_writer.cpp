#include "gui/rtf_writer.h"

#include <cstdio>

namespace {

constexpr char kFallbackFace[] = "Courier New";

void appendHexEscape(std::string& out, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\'%02x", value & 0xFFu);
  out += buf;
}

// Appends one character of running text, escaped as RTF needs it.
void appendChar(std::string& out, char16_t c) {
  if (c == '\\' || c == '{' || c == '}') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c == '\t') {
    out += "\\tab ";
  } else if (c < 0x20) {
    appendHexEscape(out, c);
  } else if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c >= 0xA0 && c <= 0xFF) {
    // Latin-1 and code page 1252 agree from 0xA0 up; below that 1252 puts other characters.
    appendHexEscape(out, c);
  } else {
    // \uN takes a signed 16-bit number; the '?' is what readers without Unicode show.
    out += "\\u" + std::to_string(static_cast<int16_t>(c)) + '?';
  }
}

std::string escaped(const QString& text) {
  std::string out;
  for (QChar ch : text)
    appendChar(out, ch.unicode());
  return out;
}

}  // namespace

QString rtfFaceName(const QString& family) {
  // The font database adds its maker in brackets when two makers offer one family; the family's
  // own name is what other programs know it by.
  QString name = family;
  const qsizetype bracket = name.lastIndexOf(" [");
  if (bracket > 0 && name.endsWith(']'))
    name.truncate(bracket);
  return name.trimmed();
}

std::string rtfDocument(const QString& text, const QString& face, int pointSize) {
  // The face, marked as a fixed-pitch modern face so that a reader without it picks another
  // fixed-pitch one, with Courier New, which word processors everywhere have, as its alternative.
  const QString name = rtfFaceName(face);
  std::string doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset0 ";
  doc += escaped(name.isEmpty() ? kFallbackFace : name);
  if (!name.isEmpty() && name != kFallbackFace) {
    doc += "{\\*\\falt ";
    doc += kFallbackFace;
    doc += '}';
  }
  doc +=
      ";}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs" + std::to_string(pointSize > 0 ? 2 * pointSize : 20);
  doc += ' ';
  for (QChar ch : text) {
    if (ch == '\n') {
      doc += "\\par\r\n";
    } else if (ch != '\r') {
      appendChar(doc, ch.unicode());
    }
  }
  doc += "\r\n}\r\n";
  return doc;
}
