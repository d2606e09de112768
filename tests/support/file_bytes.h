// The bytes of a file, as a test compares them before and after a run.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace quarvel::testing {

// The whole file at `path`, or "<no file>" when it cannot be opened.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<no file>";
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace quarvel::testing
