#pragma once
// How often a text holds a part, overlapping places counted: what a console or a log printed.

#include <string>

inline int CountOf(const std::string &strText, const std::string &strPart)
{
  int ct = 0;
  for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1)) {
    ct++;
  }
  return ct;
}
