// The frame's saves without its window: the idle save's message once per failing
// stretch, the close's question and its save loop with Retry, Ignore and Cancel.
#include <vector>

#include "tests/support/plant_tree_support.h"
#include "workspace/plant_saves.h"
#include "workspace/program_state.h"

namespace tarnel::test {
namespace {

class PlantSavesTest : public PlantTreeTest {
 protected:
  void TearDown() override {
    ResetProgramState();
    PlantTreeTest::TearDown();
  }
  // Each call answers the next result; the last one repeats.
  std::function<bool()> Saves(std::vector<bool> results) {
    return [this, results] {
      const bool r = results[std::min(calls, results.size() - 1)];
      ++calls;
      return r;
    };
  }
  std::size_t calls = 0;
};

TEST_F(PlantSavesTest, AFailingIdleSaveIsToldOnceUntilASaveSucceeds) {
  TellIdleSave(false);
  TellIdleSave(false);
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].Text, LangText(1, 50));
  EXPECT_EQ(host_.shown[0].HelpContext, 37);
  TellIdleSave(true);
  TellIdleSave(false);
  EXPECT_EQ(host_.shown.size(), 2u);
}

TEST_F(PlantSavesTest, TheCloseAsksWhileConfirmOnExitIsSet) {
  ConfirmOnExit = true;
  host_.answers = {mrNo};
  EXPECT_FALSE(ConfirmExit());
  ASSERT_EQ(host_.shown.size(), 1u);
  EXPECT_EQ(host_.shown[0].HelpContext, 64);
  host_.answers = {mrYes};
  EXPECT_TRUE(ConfirmExit());
  ConfirmOnExit = false;
  EXPECT_TRUE(ConfirmExit());
  EXPECT_EQ(host_.shown.size(), 2u);
}

TEST_F(PlantSavesTest, TheCloseSavesUntilItSucceedsOrTheUserIgnoresOrCancels) {
  const struct {
    std::vector<bool> results;
    std::deque<std::int32_t> answers;
    bool closes;
    std::size_t saves, questions;
  } cases[] = {
      {{true}, {}, true, 1, 0},
      {{false, true}, {mrRetry}, true, 2, 1},
      {{false}, {mrRetry, mrIgnore}, true, 2, 2},  // the changes are lost
      {{false}, {mrCancel}, false, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saves * 10 + c.questions);
    calls = 0;
    host_.shown.clear();
    host_.answers = c.answers;
    EXPECT_EQ(SaveBeforeClose(Saves(c.results)), c.closes);
    EXPECT_EQ(calls, c.saves);
    EXPECT_EQ(host_.shown.size(), c.questions);
    for (const auto& m : host_.shown) EXPECT_EQ(m.HelpContext, 38);
    EXPECT_EQ(host_.busy, 0);
  }
  // Without a base there is nothing to save.
  GlobalBase = nullptr;
  calls = 0;
  EXPECT_TRUE(SaveBeforeClose(Saves({false})));
  EXPECT_EQ(calls, 0u);
}

}  // namespace
}  // namespace tarnel::test
