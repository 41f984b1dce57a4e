# Turns the HTML report's style sheet and script into a header of two string constants, so that the
# page they make is one file with nothing to fetch.
# Usage: cmake -DCSS=file -DJS=file -DOUT=header -P embed_page.cmake
file(READ ${CSS} css)
file(READ ${JS} js)
foreach(text IN ITEMS "${css}" "${js}")
  string(FIND "${text}" ")page\"" found)
  if(NOT found EQUAL -1)
    message(FATAL_ERROR "The page's sources may not hold the raw string's end )page\"")
  endif()
endforeach()
file(WRITE ${OUT}.tmp
  "// Generated from html_report.css and html_report.js; edit those.\n#pragma once\n\n"
  "constexpr char kHtmlReportCss[] = R\"page(${css})page\";\n\n"
  "constexpr char kHtmlReportJs[] = R\"page(${js})page\";\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
