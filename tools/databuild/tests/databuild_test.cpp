#include <gtest/gtest.h>
TEST(Databuild, Placeholder) {}
