// Helpers for comparing whole screens of the simulated PC.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulated/simulated_pc.h"

namespace zudu {

// The expected screen: the given rows from the top, every other row blank.
inline std::vector<std::string> screenOf(std::vector<std::string> rows) {
  rows.resize(screenRows);
  return rows;
}

// The expected screen: `rows` starting at row `first`, every other row blank.
inline std::vector<std::string> screenFrom(int first, const std::vector<std::string>& rows) {
  std::vector<std::string> screen(screenRows);
  for (size_t i = 0; i < rows.size(); ++i) screen[first + i] = rows[i];
  return screen;
}

inline std::string text(const Text& t) {
  return std::string(t.data(), t.length());
}

}  // namespace zudu
