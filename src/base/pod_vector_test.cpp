#include "base/pod_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace pinfut {
namespace {

std::vector<int> contents(const PodVector<int>& v) { return {v.begin(), v.end()}; }

// The arenas append lists that lie in themselves: the source must survive
// the growth it causes.
TEST(PodVector, AppendsFromItselfWhileGrowing) {
  PodVector<int> v;
  for (int i = 0; i < 16; ++i) v.push_back(i);
  ASSERT_EQ(v.size(), v.capacity());
  v.append(v.data() + 12, 4);
  EXPECT_EQ(contents(v), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 12, 13, 14, 15}));
  v.push_back(v[0]);
  EXPECT_EQ(v.back(), 0);
}

TEST(PodVector, InsertsAndTruncates) {
  PodVector<int> v;
  const int head[] = {1, 4};
  const int middle[] = {2, 3};
  v.append(head, 2);
  v.insert(1, middle, 2);
  v.insert(4, middle, 0);
  EXPECT_EQ(contents(v), (std::vector<int>{1, 2, 3, 4}));
  v.truncate(1);
  EXPECT_EQ(contents(v), (std::vector<int>{1}));
  PodVector<int> moved = std::move(v);
  EXPECT_EQ(contents(moved), (std::vector<int>{1}));
  EXPECT_TRUE(v.empty());  // NOLINT: a moved-from array is empty by contract
}

}  // namespace
}  // namespace pinfut
