// Every case of this program writes the server into TEMP at open and rewrites and unregisters it at removal.
// Cases run in parallel processes of one Wine prefix, and one of them does that two thousand times: a shared
// TEMP lets one process's removal unregister or replace the file another has just registered, and that
// process's open then finds no server. Each process gets a folder of its own for the whole run.
#include <gtest/gtest.h>

#include <memory>

#include "temp_folder.h"

namespace {

class OwnTempFolder : public ::testing::Environment {
 public:
  void SetUp() override { folder_ = std::make_unique<korvel::test::ScopedTempFolder>(); }
  // A module that a case keeps loaded keeps its file, and with it the folder: the prefix goes after the run.
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<korvel::test::ScopedTempFolder> folder_;
};

[[maybe_unused]] ::testing::Environment* const kOwnTempFolder =
    ::testing::AddGlobalTestEnvironment(new OwnTempFolder);

}  // namespace
