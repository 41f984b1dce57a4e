/*
 * Checks that scriptSafeJson escapes each "<" and the two separators, but not a near neighbour.
 */
#include "engine/report/html_report.h"

#include <gtest/gtest.h>

TEST(HtmlReportTest, ScriptSafeJsonCannotCloseTheElement) {
  EXPECT_EQ(scriptSafeJson("[\"</script><!--\xE2\x80\xA8\xE2\x80\xA9\xE2\x80\xA7\"]"),
            "[\"\\u003c/script>\\u003c!--\\u2028\\u2029\xE2\x80\xA7\"]");
}
