// CSV records are quoted as RFC 4180 asks, and files are replaced whole or not at all.
#include "ui/csv.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "magick/error.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each "\r\n" as written. A file that cannot be opened reads as empty text.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Names everything in the folder, hidden files too, so a leftover temporary file shows up in the
// comparison.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so the names are sorted to compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Reads RFC 4180 text back into records, so that written files can be checked field by field.
std::vector<std::vector<std::string>> parse_csv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  // True between an opening and a closing quote, where commas and line breaks are part of the
  // field.
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      // A doubled quote inside quotes stands for one, and the second is skipped: "say ""hi"""
      // reads as say "hi".
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      // A moved-from string has no promised content, so it is cleared before the next field.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // No comma follows the last field, so the line end has to store it before closing the
      // record.
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
      ++i;
    } else {
      field += c;
    }
  }
  // Only records closed by a line end are returned, so a file without its last "\r\n" would fail
  // the comparison.
  return records;
}

TEST(Csv, QuotesOnlyWhatNeedsIt) {
  struct Case {
    std::vector<std::string> fields;
    std::string record;
  } cases[] = {
      {{"a", "b"}, "a,b\r\n"},
      {{""}, "\r\n"},
      {{"", ""}, ",\r\n"},
      {{"a,b"}, "\"a,b\"\r\n"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\"\r\n"},
      {{"line\nbreak", "cr\rhere"}, "\"line\nbreak\",\"cr\rhere\"\r\n"},
      {{" blank ", "Café 日本"}, " blank ,Café 日本\r\n"},
      {{"[exit 3].png", "$env(HOME) {x}%d\\"}, "[exit 3].png,$env(HOME) {x}%d\\\r\n"},
      // A cell that a spreadsheet would run as a formula gets a single quote in front; the
      // quoting rules then apply to the guarded text.
      {{"=HYPERLINK(\"http://x\",\"y\").png"},
       "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\").png\"\r\n"},
      {{"+1.png", "-2.png", "@SUM(A1).png"}, "'+1.png,'-2.png,'@SUM(A1).png\r\n"},
      {{"\tTab.png", "\rcr.png"}, "'\tTab.png,\"'\rcr.png\"\r\n"},
      {{"a=b.png", "a-b.png", " =x.png", "'=x.png"}, "a=b.png,a-b.png, =x.png,'=x.png\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::csv_record(c.fields), c.record);
}

// Compares parsed fields instead of raw bytes, with separators, quotes and a line break inside the
// data to show that they survive the round trip.
TEST(Csv, ExportReadsBack) {
  support::TempDir dir;
  const std::vector<std::string> header = {"File Name", "Size"};
  const std::vector<std::vector<std::string>> rows = {
      {"a,b.png", "1.0 KB"},
      {"\"quoted\".jpg", "2.0 KB"},
      {"two\r\nlines.webp", ""},
      {"Größe ñ.png", std::string("\xC9\xFF", 2)},  // bytes that are not UTF-8 stay as they are
  };
  fs::path target = dir / "out.csv";
  ui::write_csv(target, header, rows);
  std::vector<std::vector<std::string>> expected = {header};
  expected.insert(expected.end(), rows.begin(), rows.end());
  EXPECT_EQ(parse_csv(read_all(target)), expected);
  // The output must be the sole entry, so nothing used while writing may stay behind.
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out.csv"});
}

// The old content is longer than the new, so writing over it without cutting it off would leave a
// visible tail. The file name itself holds a comma, quotes and brackets.
TEST(Csv, ReplacesAnExistingFileAndKeepsItsMode) {
  support::TempDir dir;
  fs::path target = dir / "out,\"file\" [1].csv";
  {
    std::ofstream old(target, std::ios::binary);
    old << "old content that is longer than the new one\r\n";
  }
  // The mode is set explicitly, so the test does not depend on the umask in force when the file
  // was created.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  ui::write_csv(target, {"h"}, {{"new"}});
  EXPECT_EQ(read_all(target), "h\r\nnew\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions with the set-id and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{target.filename().string()});
}

TEST(Csv, FailureLeavesTargetIntactAndNoTemporaryFile) {
  support::TempDir dir;
  // A folder in the target's place cannot be replaced by a file.
  fs::path target = dir / "taken.csv";
  fs::create_directory(target);
  {
    std::ofstream keep(target / "inside.txt");
    keep << "keep";
  }
  EXPECT_THROW(ui::write_csv(target, {"h"}, {{"x"}}), magick::MagickError);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(read_all(target / "inside.txt"), "keep");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"taken.csv"});

  // A missing folder fails before anything is written.
  EXPECT_THROW(ui::write_csv(dir / "missing" / "x.csv", {"h"}, {}), magick::MagickError);
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"taken.csv"});
}

// Run as an ordinary user (root may write any file): the export replaces a file as the image
// writes do. A file its owner made read-only stays as it is; a link leads the text to the file
// it points to, which is replaced in its own folder while the link stays.
TEST(Csv, RespectsProtectedFilesAndFollowsLinks) {
  const std::optional<support::UserIds> user = support::ordinary_user();
  if (!user) GTEST_SKIP() << "this machine has no ordinary user to run the test as";
  support::TempDir dir;
  const fs::path elsewhere = dir / "elsewhere";
  fs::create_directory(elsewhere);
  const fs::path kept = dir / "kept.csv";
  std::ofstream(kept) << "old";
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  fs::create_symlink("elsewhere/target.csv", dir / "link.csv");
  for (const fs::path& path : {dir.path(), elsewhere, kept, dir / "link.csv"}) {
    support::hand_over(path, *user);
  }

  const support::AsUser as_user(*user);
  try {
    ui::write_csv(kept, {"h"}, {{"x"}});
    ADD_FAILURE() << "replaced";
  } catch (const magick::MagickError& error) {
    EXPECT_STREQ(error.what(),
                 ("unable to write '" + kept.string() + "': Permission denied").c_str());
  }
  EXPECT_EQ(read_all(kept), "old");
  ui::write_csv(dir / "link.csv", {"h"}, {{"new"}});
  EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
  EXPECT_EQ(read_all(elsewhere / "target.csv"), "h\r\nnew\r\n");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"elsewhere", "kept.csv", "link.csv"}));
  EXPECT_EQ(entries(elsewhere), std::vector<std::string>{"target.csv"});
}

// Run as root: the export follows a link in a sticky world-writable folder only as the kernel
// would, so a link that another user planted there leaves the file it points to alone.
TEST(Csv, RefusesALinkPlantedInAStickySharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "not running as root: only root can plant another's link";
  const std::optional<support::UserIds> user = support::ordinary_user();
  if (!user) GTEST_SKIP() << "this machine has no ordinary user to own the link";
  support::TempDir dir;
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const fs::path victim = dir / "victim.csv";
  std::ofstream(victim) << "old";
  fs::create_symlink(victim, shared / "out.csv");
  ASSERT_EQ(::lchown((shared / "out.csv").c_str(), user->uid, user->gid), 0);
  try {
    ui::write_csv(shared / "out.csv", {"h"}, {{"x"}});
    ADD_FAILURE() << "followed";
  } catch (const magick::MagickError& error) {
    EXPECT_EQ(std::string(error.what()),
              "unable to write '" + (shared / "out.csv").string() + "': Permission denied");
  }
  EXPECT_EQ(read_all(victim), "old");
  EXPECT_TRUE(fs::is_symlink(shared / "out.csv"));
  EXPECT_EQ(entries(shared), std::vector<std::string>{"out.csv"});
}

}  // namespace
