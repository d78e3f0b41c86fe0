// brevold with the real pdftocairo and tesseract.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/env.h"
#include "platform/file_system.h"
#include "testing/fake_env.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// Skipped when no installed brevold exists. With QUILLORY_DIST_DIR unset, the path becomes
// /brevold/brevold, which normally fails the existence check.
class Brevold : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* dist = std::getenv("QUILLORY_DIST_DIR");
    program = std::string(dist ? dist : "") + "/brevold/brevold";
    if (!fs::exists(program)) GTEST_SKIP() << "no installed tree";
  }

  // Runs in the scratch folder with a 300 s time-out. A start failure gives -1, which is apart
  // from the exit codes the tests check.
  int Run(std::vector<std::string> arguments) {
    LaunchRequest request;
    request.arguments = {program};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    request.workingFolder = scratch.Path();
    Result<CaptureResult> result = DefaultEnv().RunCapture(request, 300000, 1 << 20);
    return result.ok() ? result->exitCode : -1;
  }

  std::string Copy(const std::string& fixture, const std::string& name) {
    const std::string target = scratch / name;
    // copy_file throws when the target already exists, so each name may be copied only once per
    // test.
    fs::copy_file(std::string(QUILLORY_INDEXING_DATA) + "/" + fixture, target);
    return target;
  }

  std::string program;
  ScratchFolder scratch;
};

TEST_F(Brevold, RecognisesAScannedPdfAndLeavesNoImage) {
  // The leading dash and the quotes check that the name reaches brevold as one argument and is not
  // taken as an option.
  const std::string input = Copy("scanned.pdf", "-scan \"one\".pdf");
  EXPECT_EQ(Run({input, "TXT"}), 0);
  std::optional<std::string> text = ReadWholeFile(scratch / "-scan \"one\".txt");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("marmalade"), std::string::npos) << *text;
  // No intermediate .tif may remain: the folder must hold exactly the input and its text.
  EXPECT_FALSE(FileExists(scratch / "-scan \"one\".tif"));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.Path()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"-scan \"one\".pdf", "-scan \"one\".txt"}));
}

TEST_F(Brevold, RecognisesAnUpperCaseTifRelativeToItsFolder) {
  const std::string pdf = Copy("scanned.pdf", "page.pdf");
  LaunchRequest render;
  // Renders the PDF to a single PAGE.tif at 300 dpi, then renames it to an upper-case ending.
  render.arguments = {"pdftocairo", "-tiff", "-r", "300", "-singlefile", pdf, scratch / "PAGE"};
  ASSERT_TRUE(DefaultEnv().RunCapture(render, 60000, 1 << 20).ok());
  fs::rename(scratch / "PAGE.tif", scratch / "PAGE.TIF");
  EXPECT_EQ(Run({"PAGE.TIF", "txt"}), 0);  // relative to the working folder
  std::optional<std::string> text = ReadWholeFile(scratch / "PAGE.txt");
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("marmalade"), std::string::npos);
}

TEST_F(Brevold, BadInputWritesNothing) {
  const std::string corrupt = Copy("corrupt.pdf", "corrupt.pdf");
  // Exit code 1 is expected for a corrupt or missing input. Code 2 is expected for an unsupported
  // input type, a missing format and an unsupported format. A failed run leaves no text file.
  EXPECT_EQ(Run({corrupt, "TXT"}), 1);
  EXPECT_FALSE(FileExists(scratch / "corrupt.txt"));
  EXPECT_EQ(Run({scratch / "missing.pdf", "TXT"}), 1);
  EXPECT_EQ(Run({scratch / "notes.doc", "TXT"}), 2);
  EXPECT_EQ(Run({corrupt}), 2);
  EXPECT_EQ(Run({corrupt, "HTML"}), 2);
}

}  // namespace
}  // namespace quillory
