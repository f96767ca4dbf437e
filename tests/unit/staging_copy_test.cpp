/*
 * Tests clone and copyFile against FakeDisk, an in-memory map of paths to nodes whose
 * CloneFileSystem callbacks log each operation, count open files and return errors chosen by
 * operation and path. Each test seeds a source tree under kApp, runs clone into kStage, then
 * compares the two trees, the order of logged operations, the requested permissions and the
 * open-file counts. Parameterised suites cover the refusal of links and other file kinds, passing
 * each injected error on unchanged, and closing both files on every way out of copyFile.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "update/clone.h"

namespace {

const std::string kApp = "C:\\W\\resources\\app";
const std::string kStage = "C:\\W\\resources\\app.stage-1";

// An in-memory disk that records every operation and fails where told to.
class FakeDisk {
 public:
  // Directories and special kinds keep empty content; only regular files use it.
  struct Node {
    FileKind kind;
    std::string content;
  };

  void dir(const std::string& path) { nodes[path] = {FileKind::Directory, ""}; }
  void file(const std::string& path, std::string content) {
    nodes[path] = {FileKind::Regular, std::move(content)};
  }
  void special(const std::string& path, FileKind kind) { nodes[path] = {kind, ""}; }

  // The operation ("stat", "list", "mkdir", "open", "create", "read",
  // "write", "close") that fails on `path`.
  void fail(const std::string& operation, const std::string& path) {
    // The key "operation path" matches the lookup in fault; insert_or_assign lets a second call
    // for the same pair replace the first error.
    faults.insert_or_assign(operation + " " + path, Error(operation + " " + path + ": injected"));
  }

  // The nodes below `root`, keyed by their path relative to it.
  std::map<std::string, Node> tree(const std::string& root) const {
    std::map<std::string, Node> below;
    for (const auto& [path, node] : nodes) {
      if (path == root) below["."] = node;
      // rfind at position 0 is a prefix test, and the trailing backslash keeps siblings out:
      // kStage starts with kApp but continues with ".stage-1", not "\\", so tree(kApp) never
      // includes the stage.
      if (path.rfind(root + "\\", 0) == 0) below[path.substr(root.size() + 1)] = node;
    }
    return below;
  }

  CloneFileSystem fs() {
    CloneFileSystem fs;
    fs.statNoFollow = [this](const std::string& path) -> Result<FileKind> {
      // Every callback logs before it checks for a fault, so a failing operation still shows in
      // the log.
      log.push_back("stat " + path);
      if (Status err = fault("stat", path)) return *err;
      const auto found = nodes.find(path);
      if (found == nodes.end()) return Error("stat " + path + ": not found");
      return found->second.kind;
    };
    fs.listDirectory = [this](const std::string& dir) -> Result<std::vector<std::string>> {
      log.push_back("list " + dir);
      if (Status err = fault("list", dir)) return *err;
      std::vector<std::string> names;
      for (const auto& [path, node] : nodes) {
        const size_t slash = path.rfind('\\');
        // Only direct children match, since the parent is everything before the last backslash:
        // "...\\app\\a\\b" has parent "...\\app\\a", not "...\\app".
        if (path.substr(0, slash) == dir) names.push_back(path.substr(slash + 1));
      }
      // The system gives no order; the walk must make its own.
      std::reverse(names.begin(), names.end());
      return names;
    };
    fs.makeDirectories = [this](const std::string& dir, unsigned permission) -> Status {
      log.push_back("mkdir " + dir);
      // The mode is recorded before the fault check, so tests see what was asked even when the
      // call fails.
      permissions[dir] = permission;
      if (Status err = fault("mkdir", dir)) return err;
      const auto found = nodes.find(dir);
      // An existing directory is accepted as it is; any other kind in the way is an error.
      if (found != nodes.end() && found->second.kind != FileKind::Directory) {
        return Error("mkdir " + dir + ": file exists");
      }
      this->dir(dir);
      return Status();
    };
    fs.openForReading = [this](const std::string& path) -> Result<OpenedFile> {
      log.push_back("open " + path);
      if (Status err = fault("open", path)) return *err;
      // Readers get a fresh shared offset at zero, so every copy of the read callback advances the
      // same position.
      return openedFile(path, std::make_shared<size_t>(0));
    };
    fs.createNewFile = [this](const std::string& path, unsigned permission) -> Result<OpenedFile> {
      log.push_back("create " + path);
      permissions[path] = permission;
      if (Status err = fault("create", path)) return *err;
      // Any existing node makes creation fail, which is what keeps clone from overwriting a file
      // already in the stage; the message begins with "open".
      if (nodes.count(path)) return Error("open " + path + ": file exists");
      file(path, "");
      return openedFile(path, nullptr);
    };
    return fs;
  }

  // Keyed by full path; this one map is both the source and the stage disk.
  std::map<std::string, Node> nodes;
  std::map<std::string, Error> faults;
  std::vector<std::string> log;
  std::map<std::string, unsigned> permissions;
  // The size each read asks for, used to show the copy streams in chunks.
  std::vector<size_t> readSizes;
  // openNow rises with each open or create and falls on the first close of that file; mostOpen
  // keeps its peak.
  int openNow = 0;
  int mostOpen = 0;

 private:
  Status fault(const std::string& operation, const std::string& path) const {
    const auto found = faults.find(operation + " " + path);
    if (found == faults.end()) return Status();
    return found->second;
  }

  // A reader when `offset` is given, else a writer appending to the node.
  OpenedFile openedFile(const std::string& path, std::shared_ptr<size_t> offset) {
    mostOpen = std::max(mostOpen, ++openNow);
    // Shared by copies of the close callback so a repeated close lowers openNow only once.
    auto closed = std::make_shared<bool>(false);
    OpenedFile file;
    file.read = [this, path, offset](char* buffer, size_t size) -> Result<size_t> {
      readSizes.push_back(size);
      if (Status err = fault("read", path)) return *err;
      const std::string& content = nodes[path].content;
      // At most size bytes from the offset; at the end this gives 0, e.g. 7 bytes of content at
      // offset 7 return a count of 0, which ends the copy loop.
      const size_t count = std::min(size, content.size() - *offset);
      std::copy_n(content.data() + *offset, count, buffer);
      *offset += count;
      return count;
    };
    file.write = [this, path](const char* data, size_t size) -> Status {
      if (Status err = fault("write", path)) return err;
      nodes[path].content.append(data, size);
      return Status();
    };
    file.close = [this, path, closed]() -> Status {
      log.push_back("close " + path);
      // The file counts as closed before any injected close error is returned, so a failing close
      // leaves nothing open.
      if (!*closed) --openNow;
      *closed = true;
      return fault("close", path);
    };
    return file;
  }
};

// Only the operations that change the stage, in order, the stage as "~".
std::vector<std::string> stageWrites(const std::vector<std::string>& log) {
  // Keeps only mkdir and create entries that name the stage, with the stage prefix shown as "~",
  // e.g. "create C:\\W\\resources\\app.stage-1\\A" becomes "create ~\\A".
  std::vector<std::string> writes;
  for (const std::string& entry : log) {
    const size_t at = entry.find(kStage);
    const bool changes = entry.rfind("mkdir ", 0) == 0 || entry.rfind("create ", 0) == 0;
    if (changes && at != std::string::npos) {
      writes.push_back(entry.substr(0, at) + "~" + entry.substr(at + kStage.size()));
    }
  }
  return writes;
}

size_t indexOf(const std::vector<std::string>& log, const std::string& entry) {
  // Returns log.size() when the entry is absent, so "< log.size()" tests presence and ordering
  // checks put missing entries last.
  return std::find(log.begin(), log.end(), entry) - log.begin();
}

TEST(Clone, CopiesTheTreeByteExactIncludingEmptyDirectoriesAndFiles) {
  FakeDisk disk;
  disk.dir(kApp);
  disk.file(kApp + "\\package.json", "{\"name\":\"wrenbarrow\"}");
  disk.file(kApp + "\\empty.txt", "");
  disk.dir(kApp + "\\node_modules");
  disk.dir(kApp + "\\node_modules\\left-pad");
  disk.file(kApp + "\\node_modules\\left-pad\\index.js", std::string("\0\xff\r\n", 4));
  disk.dir(kApp + "\\empty");
  disk.dir(kApp + "\\한글 폴더");
  disk.file(kApp + "\\한글 폴더\\설정 파일.json", "{}");
  // Just over 3 MiB; the pattern i * 131 % 251 gives varied bytes, so a chunk copied to the wrong
  // place changes the content.
  std::string large(3 * (1 << 20) + 17, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 % 251);
  disk.file(kApp + "\\app.asar", large);

  ASSERT_FALSE(clone(disk.fs(), kApp, kStage));

  const auto source = disk.tree(kApp);
  const auto stage = disk.tree(kStage);
  ASSERT_EQ(stage.size(), source.size());
  for (const auto& [relative, node] : source) {
    ASSERT_TRUE(stage.count(relative)) << relative;
    EXPECT_EQ(stage.at(relative).kind, node.kind) << relative;
    EXPECT_EQ(stage.at(relative).content, node.content) << relative;
  }
  // Streamed: no single read asks for the whole large file.
  EXPECT_LT(*std::max_element(disk.readSizes.begin(), disk.readSizes.end()), large.size());
  // A peak of 2 means one source and one target at a time; every file is closed before the next
  // one opens.
  EXPECT_EQ(disk.mostOpen, 2);
  EXPECT_EQ(disk.openNow, 0);
  // Directories are requested with mode 0700 and files with 0600.
  EXPECT_EQ(disk.permissions[kStage], 0700u);
  EXPECT_EQ(disk.permissions[kStage + "\\empty"], 0700u);
  EXPECT_EQ(disk.permissions[kStage + "\\app.asar"], 0600u);
}

TEST(Clone, WalksInByteOrderListingEachDirectoryBeforeItsVisit) {
  FakeDisk disk;
  disk.dir(kApp);
  // By byte value the capitals come first, '_' (0x5F) falls between 'Z' and 'a', "a-dir" precedes
  // "a.txt" because '-' is below '.', and the Korean name's multi-byte UTF-8 sorts last.
  for (const char* name : {"b", "가", "B", "a", "_x", "A", "Z", "a.txt"}) disk.file(kApp + "\\" + name, name);
  disk.dir(kApp + "\\a-dir");
  disk.file(kApp + "\\a-dir\\y", "y");
  disk.dir(kApp + "\\a-dir\\Sub");
  disk.file(kApp + "\\a-dir\\Sub\\z", "z");

  ASSERT_FALSE(clone(disk.fs(), kApp, kStage));

  // Capitals before small letters, ASCII before Korean; a directory's whole
  // tree before the next entry of its parent.
  EXPECT_EQ(stageWrites(disk.log),
            (std::vector<std::string>{"mkdir ~", "create ~\\A", "create ~\\B", "create ~\\Z",
                                      "create ~\\_x", "create ~\\a", "mkdir ~\\a-dir",
                                      "mkdir ~\\a-dir\\Sub", "create ~\\a-dir\\Sub\\z",
                                      "create ~\\a-dir\\y", "create ~\\a.txt", "create ~\\b",
                                      "create ~\\가"}));
  // The empty string stands for the application directory itself.
  for (const std::string& dir : {std::string(), std::string("\\a-dir"), std::string("\\a-dir\\Sub")}) {
    EXPECT_LT(indexOf(disk.log, "list " + kApp + dir), indexOf(disk.log, "mkdir " + kStage + dir))
        << dir;
  }
  // Each entry's status is taken before anything is done with it.
  EXPECT_LT(indexOf(disk.log, "stat " + kApp + "\\a-dir"), indexOf(disk.log, "list " + kApp + "\\a-dir"));
}

struct RefusalCase {
  const char* what;
  std::string path;  // relative to the application directory; "." for itself
  FileKind kind;
  std::string message;
};

// Gives gtest a readable parameter name in failure output instead of raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.what; }

class CloneRefuses : public testing::TestWithParam<RefusalCase> {};

TEST_P(CloneRefuses, LinksAndOtherFilesWithTheirRelativePath) {
  const RefusalCase& c = GetParam();
  FakeDisk disk;
  disk.dir(kApp);
  disk.dir(kApp + "\\a");
  disk.dir(kApp + "\\a\\b");
  disk.file(kApp + "\\a\\b\\before", "1");
  disk.file(kApp + "\\z-after", "2");
  // "." turns the application directory itself into the refused node.
  const std::string path = c.path == "." ? kApp : kApp + "\\" + c.path;
  disk.special(path, c.kind);
  // What a link points to is never read: give it contents the walk must not list.
  disk.file(path + "\\behind", "3");

  const Status err = clone(disk.fs(), kApp, kStage);

  ASSERT_TRUE(err) << c.what;
  EXPECT_EQ(err->text(), c.message);
  // No cause: the refusal is a new error, not one wrapped from the disk.
  EXPECT_EQ(err->cause(), nullptr);
  // indexOf equal to the log size means the refused node was never listed.
  EXPECT_EQ(indexOf(disk.log, "list " + path), disk.log.size()) << "listed " << path;
  EXPECT_EQ(disk.tree(kStage).count("z-after"), 0u) << "the walk went on";
  // The refused entry is not copied either, and the walk stops before "z-after".
  EXPECT_EQ(disk.tree(kStage).count(c.path), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CloneRefuses,
    testing::Values(RefusalCase{"appDir itself a link", ".", FileKind::Link, "지원하지 않는 링크: ."},
                    RefusalCase{"nested link", "a\\b\\link", FileKind::Link,
                                "지원하지 않는 링크: a\\b\\link"},
                    RefusalCase{"top-level link", "c-link", FileKind::Link,
                                "지원하지 않는 링크: c-link"},
                    RefusalCase{"device", "a\\dev", FileKind::Other, "지원하지 않는 파일: a\\dev"},
                    RefusalCase{"appDir itself other", ".", FileKind::Other,
                                "지원하지 않는 파일: ."}));

struct FaultCase {
  const char* operation;
  std::string path;
  bool targetCreated;  // whether the failing entry's target exists afterwards
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.operation << " " << c.path; }

class ClonePassesOn : public testing::TestWithParam<FaultCase> {};

TEST_P(ClonePassesOn, ThePlatformErrorUnchangedAndStops) {
  const FaultCase& c = GetParam();
  FakeDisk disk;
  disk.dir(kApp);
  disk.dir(kApp + "\\m");
  disk.file(kApp + "\\m\\file", "data");
  disk.file(kApp + "\\z-after", "later");
  disk.fail(c.operation, c.path);

  const Status err = clone(disk.fs(), kApp, kStage);

  ASSERT_TRUE(err) << c.operation;
  EXPECT_EQ(err->text(), std::string(c.operation) + " " + c.path + ": injected");
  EXPECT_EQ(err->cause(), nullptr);
  EXPECT_EQ(disk.tree(kStage).count("z-after"), 0u) << "the walk went on";
  // Cutting from "\\m" works for source and stage paths alike, e.g. kStage + "\\m\\file" gives
  // "\\m\\file".
  const std::string relative = c.path.substr(c.path.find("\\m"));
  // Only read, write and close faults come after the target was created, so only they leave it
  // behind.
  EXPECT_EQ(disk.nodes.count(kStage + relative) == 1, c.targetCreated) << relative;
  // Even on failure every opened file must be closed.
  EXPECT_EQ(disk.openNow, 0) << "a file left open";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ClonePassesOn,
    testing::Values(FaultCase{"stat", kApp + "\\m\\file", false},
                    // The directory whose listing failed is not created.
                    FaultCase{"list", kApp + "\\m", false},
                    FaultCase{"mkdir", kStage + "\\m", false},
                    FaultCase{"open", kApp + "\\m\\file", false},
                    FaultCase{"create", kStage + "\\m\\file", false},
                    FaultCase{"read", kApp + "\\m\\file", true},
                    FaultCase{"write", kStage + "\\m\\file", true},
                    FaultCase{"close", kStage + "\\m\\file", true}));

TEST(Clone, TheSourceDirectorysOwnStatusErrorEndsIt) {
  FakeDisk disk;
  // The disk is empty, so clone fails at its first stat of kApp and creates nothing.
  const Status err = clone(disk.fs(), kApp, kStage);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "stat " + kApp + ": not found");
  EXPECT_TRUE(disk.tree(kStage).empty());
}

TEST(Clone, NeverOverwritesAFileAlreadyInTheStage) {
  FakeDisk disk;
  disk.dir(kApp);
  disk.file(kApp + "\\main.js", "new");
  disk.dir(kStage);
  disk.file(kStage + "\\main.js", "there before");

  const Status err = clone(disk.fs(), kApp, kStage);

  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "open " + kStage + "\\main.js: file exists");
  EXPECT_EQ(disk.nodes[kStage + "\\main.js"].content, "there before");
}

TEST(Clone, AcceptsAnExistingDirectoryButNotAFileInItsWay) {
  FakeDisk disk;
  disk.dir(kApp);
  disk.dir(kApp + "\\d");
  disk.file(kApp + "\\d\\f", "x");
  disk.dir(kStage);
  disk.dir(kStage + "\\d");
  // An existing stage directory and subdirectory are reused, since mkdir on a directory succeeds.
  EXPECT_FALSE(clone(disk.fs(), kApp, kStage));

  FakeDisk blocked;
  blocked.dir(kApp);
  blocked.dir(kApp + "\\d");
  blocked.file(kStage + "\\d", "in the way");
  const Status err = clone(blocked.fs(), kApp, kStage);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->text(), "mkdir " + kStage + "\\d: file exists");
}

struct CloseCase {
  const char* what;
  std::vector<const char*> failing;  // operations that fail
  std::string error;                 // "" for success
  bool targetClosed;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.what; }

class CopyFileCloses : public testing::TestWithParam<CloseCase> {};

TEST_P(CopyFileCloses, BothFilesOnEveryWayOut) {
  const CloseCase& c = GetParam();
  const std::string from = kApp + "\\f";
  const std::string to = kStage + "\\f";
  FakeDisk disk;
  disk.file(from, "content");
  for (const char* operation : c.failing) {
    // Open and read faults are set on the source path; create, write and close go on the target.
    disk.fail(operation, std::string(operation) == "read" || std::string(operation) == "open" ? from : to);
  }

  const Status err = copyFile(disk.fs(), from, to, 0600);

  EXPECT_EQ(err ? err->text() : "", c.error) << c.what;
  const bool opened = indexOf(disk.log, "open " + from) < disk.log.size();
  // The source must be closed exactly when it was opened, except when that open itself failed.
  EXPECT_EQ(indexOf(disk.log, "close " + from) < disk.log.size(),
            opened && c.error != "open " + from + ": injected")
      << c.what;
  EXPECT_EQ(indexOf(disk.log, "close " + to) < disk.log.size(), c.targetClosed) << c.what;
  EXPECT_EQ(disk.openNow, 0) << c.what;
}

const std::string kFrom = kApp + "\\f";
const std::string kTo = kStage + "\\f";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CopyFileCloses,
    testing::Values(
        CloseCase{"success", {}, "", true},
        CloseCase{"source cannot be opened", {"open"}, "open " + kFrom + ": injected", false},
        CloseCase{"target cannot be created", {"create"}, "create " + kTo + ": injected", false},
        CloseCase{"read fails", {"read"}, "read " + kFrom + ": injected", true},
        CloseCase{"write fails", {"write"}, "write " + kTo + ": injected", true},
        CloseCase{"close fails", {"close"}, "close " + kTo + ": injected", true},
        // The copy's error wins over the close's.
        CloseCase{"read and close fail", {"read", "close"}, "read " + kFrom + ": injected", true},
        CloseCase{"write and close fail", {"write", "close"}, "write " + kTo + ": injected",
                  true}));

// A failing close of the source does not fail the copy; the target still receives all the content.
TEST(CopyFile, IgnoresAFailingCloseOfTheSource) {
  FakeDisk disk;
  disk.file(kFrom, "content");
  disk.fail("close", kFrom);
  EXPECT_FALSE(copyFile(disk.fs(), kFrom, kTo, 0600));
  EXPECT_EQ(disk.nodes[kTo].content, "content");
}

}  // namespace
