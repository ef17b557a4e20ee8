#pragma once
// How failures print the project's own types. One definition for every test binary: gtest
// finds a printer by argument-dependent lookup, so two of them could not meet in one test.

#include <ostream>

#include "kes/CString.h"

inline void PrintTo(const CString& text, std::ostream* os) { *os << '"' << text.ToUtf8() << '"'; }
