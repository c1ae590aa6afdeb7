// The shown file watched: a change told once, the disk looked at once a
// second at most, a new watch starting afresh.
#include "view/filewatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

TEST(FileWatch, AChangeOnDiskIsToldOnceAtTheNextLook)
{
  const std::string strName = ::testing::TempDir() + "watched.dat";
  std::ofstream(strName) << "first";
  CFileWatch watch;
  watch.Watch(strName, 0);
  EXPECT_FALSE(watch.HasChanged(2000)) << "unchanged";
  std::ofstream(strName) << "written again";
  EXPECT_FALSE(watch.HasChanged(2500)) << "looked at a second ago at most";
  EXPECT_TRUE(watch.HasChanged(3000));
  EXPECT_FALSE(watch.HasChanged(5000)) << "told once";
  watch.Watch(strName, 5000);
  EXPECT_FALSE(watch.HasChanged(7000)) << "a new watch sees it as it is";
  std::remove(strName.c_str());
  EXPECT_TRUE(watch.HasChanged(9000)) << "gone is a change too";
  CFileWatch none;
  none.Watch("", 0);
  EXPECT_FALSE(none.HasChanged(5000));
}

}  // namespace
