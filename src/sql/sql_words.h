// The keyword table of compiled SQL statements: a statement names its keywords by code, and the
// code is looked up here in table order (so code 71 is always "EXISTS", never "SOME").
#pragma once

#include <cstdint>

namespace sql {

struct _SqlWordCode {
    const char* SqlWord;
    std::int16_t WordCode;
};

inline constexpr int kSqlWordCount = 196;
extern const _SqlWordCode SqlWordsArr[kSqlWordCount];

// Keyword codes the translation and the execution act on.
inline constexpr std::int16_t kWordSelect = 1;
inline constexpr std::int16_t kWordFrom = 2;
inline constexpr std::int16_t kWordDelete = 5;
inline constexpr std::int16_t kWordUpdate = 6;
inline constexpr std::int16_t kWordInto = 29;
inline constexpr std::int16_t kWordCommit = 81;
inline constexpr std::int16_t kWordRollback = 82;
inline constexpr std::int16_t kWordClose = 99;

// 0 and the word of the first entry with that code; -1 when the search reaches "ENDSQL".
short FindSQLToken(std::int16_t code, const char** word);

}  // namespace sql
