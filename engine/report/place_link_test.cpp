#include "engine/report/place_link.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"

TEST(PlaceLinkTest, FillsTheTemplateWithThePathBelowTheCurrentFolder) {
  std::string here;
  ASSERT_TRUE(platform::fullPath("./", here));
  // The same slash rule as projectPath(), so the rows' paths start with exactly the prefix it
  // strips.
  if (!here.ends_with('/'))
    here += '/';
  const struct {
    const char* name;
    const char* linkTemplate;
    std::string path;
    const char* expected;
  } rows[] = {
      {"every field", "https://git.example.org/p/blob/main/{path}#L{line}-L{endLine}",
       here + "src/a.c", "https://git.example.org/p/blob/main/src/a.c#L3-L14"},
      {"field twice, unknown kept", "x/{path}?{line}&{line}{nope}", here + "a.c",
       "x/a.c?3&3{nope}"},
      {"bytes encoded, a field in the path left alone", "{path}#{line}", here + "s p/{line}\xff.c",
       "s%20p/%7Bline%7D%FF.c#3"},
      {"outside the current folder", "{path}", "/elsewhere/#1.c", "/elsewhere/%231.c"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(placeLink(row.linkTemplate, row.path, 3, 14), row.expected);
  }
}
