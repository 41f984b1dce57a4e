// The product's home page, a build setting, and the queries that tell it where a visit came from.
#pragma once

#include <QUrl>

inline constexpr char kHomePageFromHelpMenu[] = "?from=helphomep10";
inline constexpr char kHomePageFromAboutBox[] = "?from=aboutbox10";

// The home page address as shown to the user.
QString homePageAddress();
// The home page address followed by `query`.
QUrl homePageUrl(const char* query);
