/*
 * Applies each report style's bundle of report options, and names the styles.
 */
#include "config/settings.h"

void Settings::applyReportStyle(uint8_t style) {
  reportStyle = style;
  // Compiler and brief quote no lines, normal and verbose four, full 999999.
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
