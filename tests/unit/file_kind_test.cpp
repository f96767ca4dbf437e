/*
 * Checks classifyFile, which sorts a directory entry into Regular, Directory, Link or Other from
 * its attribute bits and reparse tag. The tag counts only when the reparse attribute is set, and
 * symlink and mount-point tags give Link. Other tagged reparse points become Regular, Directory or
 * Other as the table lists, and a device entry is Other. Each case is one test parameter, so a
 * failure is named through PrintTo.
 */
#include "platform/file_kind.h"

#include <gtest/gtest.h>

namespace {

// Among these bits only directory, reparse and device change the outcome in the cases below;
// read-only, hidden, archive and normal ride along.
constexpr uint32_t kReadOnly = 0x1, kHidden = 0x2, kDirectory = 0x10, kArchive = 0x20,
                   kDevice = 0x40, kNormal = 0x80, kReparse = 0x400;
// Reparse tags, each tried only with and without kReparse below.
constexpr uint32_t kMountPoint = 0xA0000003, kSymlink = 0xA000000C, kDedup = 0x80000013,
                   kAppExecLink = 0x8000001B, kCloudFiles = 0x9000001A;

struct KindCase {
  const char* what;
  uint32_t attributes;
  uint32_t tag;
  FileKind kind;
};

// gtest looks up this PrintTo to label a parameter, so failures show the case description rather
// than raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) { *out << c.what; }

class ClassifyFile : public testing::TestWithParam<KindCase> {};

TEST_P(ClassifyFile, SortsEntryIntoItsKind) {
  EXPECT_EQ(classifyFile(GetParam().attributes, GetParam().tag), GetParam().kind);
}

// The cloud tag gives Directory on a directory but Other on a file, so the tag alone does not
// decide the kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ClassifyFile,
    testing::Values(
        KindCase{"plain file", kArchive, 0, FileKind::Regular},
        KindCase{"normal file", kNormal, 0, FileKind::Regular},
        KindCase{"read-only hidden file", kReadOnly | kHidden | kArchive, 0, FileKind::Regular},
        // A tag left over without the reparse attribute means nothing.
        KindCase{"file with a stray tag", kArchive, kSymlink, FileKind::Regular},
        KindCase{"directory", kDirectory, 0, FileKind::Directory},
        KindCase{"file symlink", kArchive | kReparse, kSymlink, FileKind::Link},
        KindCase{"directory symlink", kDirectory | kReparse, kSymlink, FileKind::Link},
        KindCase{"junction", kDirectory | kReparse, kMountPoint, FileKind::Link},
        KindCase{"deduplicated file", kArchive | kReparse, kDedup, FileKind::Regular},
        KindCase{"cloud placeholder directory", kDirectory | kReparse, kCloudFiles,
                 FileKind::Directory},
        // Wine shows a Unix directory symlink this way: reparse attribute, no tag.
        KindCase{"directory reparse point without tag", kDirectory | kReparse, 0,
                 FileKind::Directory},
        KindCase{"app execution alias", kArchive | kReparse, kAppExecLink, FileKind::Other},
        KindCase{"cloud placeholder file", kArchive | kReparse, kCloudFiles, FileKind::Other},
        KindCase{"device", kDevice, 0, FileKind::Other}));

}  // namespace
