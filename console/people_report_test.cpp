// End-to-end tests of the reports for people and merge-request pages: HTML, Markdown and code
// quality, read back as their readers read them (a JSON parser, a schema, a headless browser).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/report/markdown_report.h"
#include "tests/test_support.h"

using testing_support::expectSchemaHolds;
using testing_support::readFile;
using testing_support::runFmat;
using testing_support::TempDir;

namespace {

using Json = nlohmann::json;
// A group as (path below the base directory, first line, last line) of each place, in order.
using Places = std::vector<std::tuple<std::string, int, int>>;

std::string numbered(const std::string& word, int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i)
    text += word + " " + std::to_string(i) + " = value_" + std::to_string(i * 7) + ";\n";
  return text;
}

// Two groups of code, one of them quoting markup, a line separator and backticks, and one copied
// file; a file with nothing duplicated; a folder to zoom into.
class PeopleReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostile =
        "s = \"</script><img src=x onerror=alert(1)>\";\n"
        "t = \"\xE2\x80\xA8 ```\";\n" +
        numbered("alpha", 1, 8);
    dir.write("a.c", "int a;\n" + hostile + "int a2;\n" + numbered("beta", 1, 9));
    dir.write("sub/b.c", hostile + "int b;\n");
    dir.write("sub/deep/c.c", "int c;\n" + numbered("beta", 1, 9));
    dir.write("sub/deep/copy.c", "int c;\n" + numbered("beta", 1, 9));
    dir.write("alone.c", numbered("gamma", 1, 30));
  }

  std::vector<Places> jsonGroups() const {
    const Json doc = Json::parse(runFmat({"-r", "--format=json", "."}, dir.path()).out);
    std::vector<Places> groups;
    for (const Json& g : doc["groups"]) {
      groups.emplace_back();
      for (const Json& p : g["places"]) {
        groups.back().emplace_back(p["path"].get<std::string>().substr(dir.path().size()),
                                   p["startLine"], p["endLine"]);
      }
    }
    return groups;
  }

  TempDir dir;
  std::string hostile;
};

// The text of the <script> element with this id.
std::string scriptData(const std::string& html, const std::string& id) {
  const std::string open = "<script type=\"application/json\" id=\"" + id + "\">";
  const size_t from = html.find(open);
  if (from == std::string::npos)
    return {};
  const size_t start = from + open.size();
  return html.substr(start, html.find("</script>", start) - start);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST_F(PeopleReportTest, HtmlHoldsEveryGroupAndPlaceAndLoadsNothing) {
  const std::vector<Places> expected = jsonGroups();
  ASSERT_EQ(expected.size(), 3u);  // hostile lines, beta lines, the copied file

  const std::string link = "https://git.example.org/p/blob/main/{path}#L{line}";
  const auto run = runFmat({"-r", "--format=html", "--link=" + link, "."}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& html = run.out;
  ASSERT_TRUE(html.starts_with("<!DOCTYPE html>\n")) << html.substr(0, 200);
  EXPECT_TRUE(html.ends_with("</html>\n"));

  const Json meta = Json::parse(scriptData(html, "fm-meta"));
  const Json groups = Json::parse(scriptData(html, "fm-groups"));
  EXPECT_EQ(meta["summary"]["groups"], 3);
  std::vector<Places> got;
  for (const Json& g : groups) {
    got.emplace_back();
    for (const Json& p : g[4]) {
      const std::string path = meta["files"][p[0].get<int>()][0];
      got.back().emplace_back(path.substr(dir.path().size()), p[1], p[2]);
      EXPECT_EQ(p[3], "https://git.example.org/p/blob/main/" + path.substr(dir.path().size()) +
                          "#L" + std::to_string(p[1].get<int>()));
    }
  }
  EXPECT_EQ(got, expected);
  // The hostile lines come back exactly, quoted under their line numbers.
  const Json& quote = groups[0][4][0][4];
  ASSERT_GE(quote.size(), 2u);
  EXPECT_EQ(quote[0].get<std::string>() + "\n" + quote[1].get<std::string>() + "\n",
            hostile.substr(0, hostile.find("alpha")));
  EXPECT_EQ(meta["files"].size(), 5u);  // four files compared and the copy

  // Only the page's own three elements end a script; the source's markup stays data.
  EXPECT_EQ(count(html, "</script>"), 3u);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("\xE2\x80\xA8"), std::string::npos);
  // Nothing is fetched: the policy allows no load, and no address but the links' and the SVG
  // namespace's name appears.
  EXPECT_NE(html.find("content=\"default-src 'none';"), std::string::npos);
  const std::regex address("https?://[^\"' )]*");
  for (std::sregex_iterator it(html.begin(), html.end(), address), end; it != end; ++it) {
    const std::string url = it->str();
    EXPECT_TRUE(url == "http://www.w3.org/2000/svg" ||
                url.starts_with("https://git.example.org/p/blob/main/"))
        << url;
  }
}

TEST_F(PeopleReportTest, MarkdownListsTheGroupsWithSafeExcerpts) {
  const auto run = runFmat({"-r", "--format=markdown", "."}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& md = run.out;
  EXPECT_TRUE(md.starts_with("## Duplicated code\n\n| | |\n|:--|--:|\n| Files processed | 4 |\n"))
      << md;
  EXPECT_NE(md.find("\n#### 1. 10 lines in 2 places (exact, `"), std::string::npos) << md;
  EXPECT_NE(md.find("- `a.c` lines 2\xE2\x80\x93"
                    "11\n- `sub/b.c` lines 1\xE2\x80\x93"
                    "10\n"),
            std::string::npos)
      << md;
  EXPECT_NE(md.find(" lines, 2 identical files (copy, `"), std::string::npos) << md;
  // The excerpt's own ``` cannot close its fence, and the markup in it stays inside the block.
  const size_t excerpt = md.find("<details><summary>Excerpt</summary>\n\n````\ns = \"</script>");
  EXPECT_NE(excerpt, std::string::npos) << md;
  EXPECT_EQ(count(md, "<details>"), 3u);
  EXPECT_EQ(count(md, "</details>"), 3u);
  EXPECT_EQ(md.find('\r'), std::string::npos);
  EXPECT_EQ(md.find("not shown: a review comment"), std::string::npos);

  const auto linked = runFmat(
      {"-r", "--format=markdown", "--link=https://h.example/{path}#L{line}", "."}, dir.path());
  EXPECT_NE(linked.out.find("- [`a.c` lines 2\xE2\x80\x93"
                            "11](https://h.example/a.c#L2)\n"),
            std::string::npos)
      << linked.out;
}

TEST(MarkdownReportTest, StopsWithANoteBeforeTheCommentLimit) {
  TempDir dir;
  // 600 distinct blocks, each in two files in opposite orders, so that each is a group of its
  // own: far more than a comment holds.
  std::string forward, backward;
  for (int b = 0; b < 600; ++b) {
    const std::string block = numbered("block" + std::to_string(b) + "_line", 1, 12);
    forward += block + "int one" + std::to_string(b) + ";\n";
    backward = block + "int two" + std::to_string(b) + ";\n" + backward;
  }
  dir.write("one.c", forward);
  dir.write("two.c", backward);
  const auto run = runFmat({"-r", "--format=markdown", "."}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LT(run.out.size(), kMarkdownLimit);
  EXPECT_GT(run.out.size(), kMarkdownLimit - 2000);
  const std::regex note(
      "\n\\*([0-9,]+) more groups are not shown: a review comment holds at most "
      "65,536 characters\\. The HTML report \\(`--format=html`\\) shows them "
      "all\\.\\*\n$");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, note)) << run.out.substr(run.out.size() - 400);
  const int listed = static_cast<int>(count(run.out, "\n#### "));
  std::string shown = m[1];
  shown.erase(std::remove(shown.begin(), shown.end(), ','), shown.end());
  const Json doc = Json::parse(runFmat({"-r", "--format=json", "."}, dir.path()).out);
  EXPECT_EQ(listed + std::stoi(shown), static_cast<int>(doc["groups"].size()));
  EXPECT_EQ(count(run.out, "<details>"), count(run.out, "</details>"));
}

TEST_F(PeopleReportTest, CodeClimateGivesOneIssuePerPlaceAndHoldsItsSchema) {
  TempDir out;
  const std::string reportFile = out.path() + "quality.json";
  const auto run = runFmat({"-r", "--format=codeclimate", "-o", reportFile, "."}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  const Json issues = Json::parse(readFile(reportFile));
  ASSERT_TRUE(issues.is_array());

  // Issue by issue, the places of the JSON report, each with the group's others beside it.
  std::vector<Places> groups;
  std::set<std::string> fingerprints;
  std::vector<std::pair<size_t, size_t>> others;  // (group, other locations) of each issue
  std::string key;
  for (const Json& issue : issues) {
    EXPECT_EQ(issue["type"], "issue");
    EXPECT_EQ(issue["categories"], Json::array({"Duplication"}));
    EXPECT_EQ(issue["severity"], "minor");
    const std::string fp = issue["fingerprint"];
    EXPECT_TRUE(fingerprints.insert(fp).second) << fp;
    const auto place = [&](const Json& l) {
      return std::make_tuple(l["path"].get<std::string>(), l["lines"]["begin"].get<int>(),
                             l["lines"]["end"].get<int>());
    };
    if (fp.substr(0, 16) != key) {
      key = fp.substr(0, 16);
      groups.emplace_back();
    }
    groups.back().push_back(place(issue["location"]));
    others.emplace_back(groups.size() - 1, issue["other_locations"].size());
    for (const Json& other : issue["other_locations"])
      EXPECT_NE(place(other), place(issue["location"]));
  }
  EXPECT_EQ(groups, jsonGroups());
  for (const auto& [group, n] : others)
    EXPECT_EQ(n + 1, groups[group].size());
  EXPECT_EQ(std::count_if(issues.begin(), issues.end(),
                          [](const Json& i) { return i["check_name"] == "copied-file"; }),
            2);
  EXPECT_EQ(issues.front()["check_name"], "duplicated-code");
  EXPECT_EQ(issues.front()["description"], "Duplicated code (10 lines), also in 1 other place");
  EXPECT_EQ(issues.front()["other_locations"][0]["path"], "sub/b.c");

  // The fingerprints stay when lines are added above the places.
  dir.write("a.c", "int added;\nint more;\n" + readFile(dir.path() + "a.c"));
  const Json after = Json::parse(runFmat({"-r", "--format=codeclimate", "."}, dir.path()).out);
  std::set<std::string> afterPrints;
  for (const Json& issue : after)
    afterPrints.insert(issue["fingerprint"]);
  EXPECT_EQ(afterPrints, fingerprints);

  expectSchemaHolds("engine/report/codeclimate_report.schema.json", reportFile);
}

// The page as a browser runs it. The screenshot is kept beside the built fmat
// (people_report_screenshot.png) for a reader to look at.
class BrowserTest : public PeopleReportTest {
 protected:
  struct Page {
    std::string dom;
    std::string log;
  };

  // The DOM after the page's script ran, and the browser's log.
  Page load(const std::string& url, const std::string& screenshot = {}) {
    const std::string logFile = out.path() + "browser.log";
    std::string cmd = "'" + browser +
                      "' --headless --no-sandbox --disable-gpu --no-first-run "
                      "--disable-extensions --user-data-dir='" +
                      out.path() +
                      "profile' "
                      "--enable-logging=stderr --v=0 --window-size=1280,1000 "
                      "--virtual-time-budget=5000 ";
    cmd += screenshot.empty() ? "--dump-dom" : "--screenshot='" + screenshot + "'";
    cmd += " '" + url + "' 2> '" + logFile + "'";
    Page page;
    FILE* pipe = popen(cmd.c_str(), "r");
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
      page.dom.append(buf, n);
    pclose(pipe);
    page.log = readFile(logFile);
    return page;
  }

  void SetUp() override {
    PeopleReportTest::SetUp();
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string found = "/usr/bin/" + std::string(name);
      if (std::FILE* f = std::fopen(found.c_str(), "r")) {
        std::fclose(f);
        browser = found;
        break;
      }
    }
    if (browser.empty())
      GTEST_SKIP() << "no chromium (scripts/setup.sh installs it)";
  }

  TempDir out;
  std::string browser;
};

// Console messages, failed loads and refused loads, as the browser logs them.
std::vector<std::string> troubles(const std::string& log) {
  std::vector<std::string> found;
  const std::regex trouble("(CONSOLE|Uncaught|Refused to|net::ERR_)[^\n]*");
  for (std::sregex_iterator it(log.begin(), log.end(), trouble), end; it != end; ++it)
    found.push_back(it->str());
  return found;
}

TEST_F(BrowserTest, TheMapAndTheFirstGroupRenderAndAClickZooms) {
  const std::string page = out.path() + "report.html";
  ASSERT_EQ(runFmat({"-r", "--format=html", "-o", page, "."}, dir.path()).status, 0);

  const Page top = load("file://" + page);
  EXPECT_EQ(troubles(top.log), std::vector<std::string>{}) << top.log;
  ASSERT_NE(top.dom.find("data-ready=\"true\""), std::string::npos) << top.dom.substr(0, 2000);
  EXPECT_EQ(top.dom.find("data-error"), std::string::npos);
  EXPECT_EQ(count(top.dom, "class=\"file\" data-file="), 5u);  // one per file, the copy too
  EXPECT_EQ(count(top.dom, "<details data-group="), 3u);
  // The first group is open, its two places quoted side by side with their line numbers.
  EXPECT_EQ(count(top.dom, "<figure class=\"place\">"), 2u);
  // Linked relative to the page's folder, wherever that is.
  EXPECT_TRUE(std::regex_search(
      top.dom,
      std::regex("<a href=\"\\.\\./[^\"/]+/a\\.c\">a\\.c</a><span class=\"lines\"> lines 2")))
      << top.dom;
  EXPECT_NE(top.dom.find("<span class=\"ln\">2</span>s = \"&lt;/script&gt;&lt;img"),
            std::string::npos);
  EXPECT_NE(top.dom.find("3 groups, largest first"), std::string::npos);

  // A click on the folder's rectangle zooms into it and lists the groups that touch it.
  const std::string clicked = out.path() + "clicked.html";
  {
    std::string html = readFile(page);
    html.insert(html.rfind("</body>"),
                "<script>document.querySelector('rect[data-folder=\"sub/deep/\"]')"
                ".dispatchEvent(new MouseEvent('click', {bubbles: true}));</script>\n");
    std::FILE* f = std::fopen(clicked.c_str(), "wb");
    std::fwrite(html.data(), 1, html.size(), f);
    std::fclose(f);
  }
  const Page zoomed = load("file://" + clicked);
  EXPECT_EQ(troubles(zoomed.log), std::vector<std::string>{}) << zoomed.log;
  EXPECT_NE(zoomed.dom.find("<button type=\"button\" data-folder=\"sub/deep/\" "
                            "aria-current=\"page\">deep</button>"),
            std::string::npos)
      << zoomed.dom.substr(0, 3000);
  EXPECT_NE(zoomed.dom.find("2 groups touching sub/deep/, largest first"), std::string::npos);
  EXPECT_EQ(count(zoomed.dom, "class=\"file\" data-file="), 2u);

  // The same place by its address, as the back button and a shared link reach it.
  const Page byAddress = load("file://" + page + "#folder=sub%2Fdeep%2F");
  EXPECT_NE(byAddress.dom.find("2 groups touching sub/deep/, largest first"), std::string::npos);

  std::string shot = FMAT_BINARY;
  shot = shot.substr(0, shot.rfind('/') + 1) + "people_report_screenshot.png";
  std::remove(shot.c_str());
  load("file://" + page, shot);
  EXPECT_TRUE(readFile(shot).starts_with("\x89PNG")) << shot;
}

// A near-miss group says its kind, and its quotes mark the lines that differ.
TEST_F(BrowserTest, TheLinesOfANearMissGroupThatDifferAreMarked) {
  TempDir tree;
  std::string a, b;
  for (int i = 1; i <= 20; ++i) {
    const std::string line = "int v_" + std::to_string(i) + " = " + std::to_string(i * 7) + ";\n";
    a += line;
    b += i == 11 ? "int changed = 0;\n" : line;
  }
  tree.write("a.c", a);
  tree.write("b.c", b);
  const std::string page = out.path() + "near.html";
  ASSERT_EQ(runFmat({"--format=html", "--max-gap=1", "-o", page, "a.c", "b.c"}, tree.path()).status,
            0);
  const Page shown = load("file://" + page);
  EXPECT_EQ(troubles(shown.log), std::vector<std::string>{}) << shown.log;
  ASSERT_NE(shown.dom.find("data-ready=\"true\""), std::string::npos) << shown.dom.substr(0, 2000);
  EXPECT_NE(shown.dom.find("20 lines \u00d7 2 places \u00b7 near-miss"), std::string::npos);
  EXPECT_EQ(count(shown.dom,
                  "<span class=\"differs\" title=\"differs from the other places\">"
                  "<span class=\"ln\">11</span>int changed = 0;</span>"),
            1u)
      << shown.dom;
  EXPECT_EQ(count(shown.dom, "<span class=\"ln\">11</span>"), 2u);
  EXPECT_EQ(count(shown.dom, "class=\"differs\""), 2u);
}

}  // namespace
