#include "config/settings.h"

namespace {

void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t getLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

BasicSettings::Bytes BasicSettings::toBytes() const {
  Bytes b{};
  putLe32(&b[0], recordMark);
  b[4] = forcedLanguage;
  b[5] = filterLanguage;
  b[6] = reportStyle;
  putLe32(&b[7], static_cast<uint32_t>(matchLines));
  putLe32(&b[11], static_cast<uint32_t>(reportLines));
  b[15] = recurse;
  b[16] = compressWhiteSpace;
  b[17] = listExcludedFiles;
  b[18] = showSettings;
  b[19] = showAllMatchPlaces;
  b[20] = ignoreComments;
  b[21] = excludeSameNameFiles;
  b[22] = ignoreStrings;
  for (int i = 0; i < 4; ++i)
    putLe32(&b[23 + 4 * i], reserved[i]);
  return b;
}

void BasicSettings::fromBytes(const Bytes& b) {
  recordMark = getLe32(&b[0]);
  forcedLanguage = b[4];
  filterLanguage = b[5];
  reportStyle = b[6];
  matchLines = static_cast<int32_t>(getLe32(&b[7]));
  reportLines = static_cast<int32_t>(getLe32(&b[11]));
  recurse = b[15];
  compressWhiteSpace = b[16];
  listExcludedFiles = b[17];
  showSettings = b[18];
  showAllMatchPlaces = b[19];
  ignoreComments = b[20];
  excludeSameNameFiles = b[21];
  ignoreStrings = b[22];
  for (int i = 0; i < 4; ++i)
    reserved[i] = getLe32(&b[23 + 4 * i]);
}

void Settings::applyReportStyle(uint8_t style) {
  reportStyle = style;
  reportLines = style > kStyleBrief ? 4 : 0;
  if (style == kStyleFull)
    reportLines = 999999;
  listExcludedFiles = style > kStyleNormal;
  showSettings = style > kStyleNormal;
  showAllMatchPlaces = style == kStyleFull;
}

const char* reportStyleName(int style) {
  static const char* const kNames[] = {"Compiler style", "Brief", "Normal", "Verbose", "Full"};
  return style >= 0 && style <= 4 ? kNames[style] : "Unknown";
}
