#pragma once
// Test support for the search unit tests: a scratch installation (templates,
// images, tovrane.ini), a scratch home with its documents folder, and a
// FakeEnv whose searcher start writes a scripted fragment to the results
// path, as the real searcher does.

#include <gtest/gtest.h>

#include <string>

#include "env/folders.h"
#include "platform/command_line.h"
#include "platform/file_system.h"
#include "search/results_page.h"
#include "testing/fake_env.h"

namespace quillory {

class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDataRootForTesting();
    install = scratch / "install/";
    documents = scratch / "home/Documents";
    env.variables["TOVRANE_PATH"] = install;
    env.variables["HOME"] = scratch / "home";
    env.variables["XDG_DOCUMENTS_DIR"] = documents;
    scratch.Write("install/Quillory/res/templatebegin.html", "<html><body>");
    scratch.Write("install/Quillory/res/templateend.html", "</body></html>");
    for (std::string_view image : kResultImages)
      scratch.Write("install/Quillory/res/" + std::string(image), "GIF89a:" + std::string(image));
    SetDataFolder(scratch / "data/");
    CreateFolders(scratch / "data");
    env.onLaunch = [this](const LaunchRequest& request) {
      if (request.arguments.empty() || !EndsWith(request.arguments[0], "/j2/bin/java")) return true;
      searcherStartCount++;
      resultsExistedAtStart = FileExists(request.arguments.back());
      if (!searcherStarts) return false;  // a missing or broken engine
      if (!fragment.empty()) WriteWholeFile(request.arguments.back(), fragment);
      return true;
    };
  }
  void TearDown() override { ResetDataRootForTesting(); }

  // The installed tovrane.ini's "Data Folder"; empty: none.
  void SetDataFolder(const std::string& folder) {
    dataRoot = folder.empty() ? documents + "/" : folder;
    scratch.Write("install/tovrane/res/tovrane.ini",
                  folder.empty() ? "[Parameters]\n" : "[Parameters]\nData Folder=" + folder + "\n");
    ResetDataRootForTesting();
  }
  void MakeLocalIndex() { scratch.Write(Rel(dataRoot) + "Quillory/res/index/segments", "x"); }
  std::string ResultsPath() const { return documents + "/Quillory/results.html"; }
  std::string Read(const std::string& path) const { return ReadWholeFile(path).value_or("<none>"); }
  // A path below scratch, relative to it.
  std::string Rel(const std::string& path) const { return path.substr(scratch.Path().size() + 1); }
  // Launches of the desktop's opener.
  std::vector<std::string> Opened() const {
    std::vector<std::string> opened;
    for (const LaunchRequest& r : env.launches)
      if (!r.arguments.empty() && r.arguments[0] == "xdg-open") opened.push_back(r.arguments.at(1));
    return opened;
  }

  ScratchFolder scratch;
  FakeEnv env;
  std::string install;
  std::string documents;
  std::string dataRoot;
  std::string fragment = "<p>hits</p>";  // what the fake searcher writes
  bool searcherStarts = true;
  int searcherStartCount = 0;
  bool resultsExistedAtStart = false;
};

}  // namespace quillory
