/*
 * Builds home page URLs from a build-time address, with a default used when FMAT_HOME_PAGE is
 * unset.
 */
#include "gui/home_page.h"

#ifndef FMAT_HOME_PAGE
#define FMAT_HOME_PAGE "https://fragmatch.example.org/"
#endif

QString homePageAddress() {
  return QStringLiteral(FMAT_HOME_PAGE);
}

QUrl homePageUrl(const char* query) {
  return QUrl(homePageAddress() + QLatin1String(query));
}
