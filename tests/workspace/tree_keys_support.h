#pragma once
// What every tree of the program does with the keys and the double click that open and
// close a branch, checked the same way for each tree.
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <vector>

#include "workspace/tree_click_guard.h"
#include "workspace/windows/tree_clicks.h"

namespace tarnel::test {

// `branch` is closed, has children and is the current node. Right and "+" open it, Left
// and "-" close it; Right on the open branch goes to its first child and Left from there
// back; a double click on its text, or on its row past the text, opens or closes it once.
inline void ExpectBranchOpensAndClosesByKeysAndDoubleClicks(QTreeWidget* tree, QTreeWidgetItem* branch) {
  ASSERT_EQ(tree->currentItem(), branch);
  ASSERT_FALSE(branch->isExpanded());
  for (int i = 0; i < branch->childCount(); ++i) branch->child(i)->setExpanded(false);
  auto key = [&](Qt::Key k) {
    LastToggleTick = 0;
    QTest::keyClick(tree, k);
  };
  key(Qt::Key_Right);
  EXPECT_TRUE(branch->isExpanded());
  ASSERT_GT(branch->childCount(), 0);
  key(Qt::Key_Right);
  EXPECT_EQ(tree->currentItem(), branch->child(0));
  key(Qt::Key_Left);
  EXPECT_EQ(tree->currentItem(), branch);
  EXPECT_TRUE(branch->isExpanded());
  key(Qt::Key_Left);
  EXPECT_FALSE(branch->isExpanded());
  key(Qt::Key_Plus);
  EXPECT_TRUE(branch->isExpanded());
  key(Qt::Key_Minus);
  EXPECT_FALSE(branch->isExpanded());
  const QRect text = ItemTextRect(tree, branch);
  std::vector<QPoint> points{text.center()};
  // The row past the text, where the row is longer than its text.
  const QPoint past(tree->visualItemRect(branch).right() - 2, text.center().y());
  if (!text.contains(past)) points.push_back(past);
  for (const QPoint& at : points) {
    ASSERT_EQ(tree->itemAt(at), branch);
    for (const bool open : {true, false}) {
      SCOPED_TRACE(at == past ? "past the text" : "on the text");
      LastToggleTick = 0;
      QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
      EXPECT_EQ(branch->isExpanded(), open);
    }
  }
  EXPECT_EQ(tree->currentItem(), branch);
}

}  // namespace tarnel::test
