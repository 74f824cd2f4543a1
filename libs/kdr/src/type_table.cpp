// The type table: 31 rows of names, type ids and host sizes.
#include "korvo/base/ascii.h"
#include "korvo/kdr/types.h"

namespace {

// kdr_get_type_by_name returns a row's position, so the order of rows is part of the result. Alias
// rows repeat another row's other columns: byte matches tinyuint, char matches tinyint, and
// decimal matches float.
constexpr kdr_type_row kRows[KDR_TYPE_ROWS] = {
    {"union", "union", "", "st", "ast", 0, 0, 0},
    {"struct", "struct", "", "st", "ast", 1, 0, 0},
    {"tinyint", "char", "TINYINT", "ch", "sz", 2, 1, 0},
    {"tinyuint", "unsigned char", "TINYINT UNSIGNED", "b", "sz", 3, 1, 0},
    {"smallint", "short", "SMALLINT", "n", "", 5, 2, 1},
    {"smalluint", "unsigned short", "SMALLINT UNSIGNED", "w", "", 6, 2, 1},
    {"int", "int", "INT", "i", "", 7, 4, 1},
    {"uint", "unsigned int", "INT UNSIGNED", "dw", "", 8, 4, 1},
    {"bigint", "kdr_longlong", "BIGINT", "ll", "", 11, 8, 1},
    {"biguint", "kdr_ulonglong", "BIGINT UNSIGNED", "ull", "", 12, 8, 1},
    {"float", "float", "FLOAT", "f", "", 17, 4, 1},
    {"double", "double", "DOUBLE", "d", "", 18, 8, 1},
    {"decimal", "float", "FLOAT", "f", "", 17, 4, 1},
    {"date", "kdr_date_t", "DATE", "t", "", 13, 4, 1},
    {"time", "kdr_time_t", "TIME", "t", "", 14, 4, 1},
    {"datetime", "kdr_datetime_t", "DATETIME", "t", "", 15, 8, 1},
    {"string", "char", "VARCHAR", "sz", "asz", 21, 1, 0},
    {"byte", "unsigned char", "TINYINT UNSIGNED", "b", "sz", 3, 1, 0},
    {"ip", "kdr_ip_t", "INT UNSIGNED", "ul", "", 19, 4, 1},
    {"wchar", "kdr_wchar_t", "SMALLINT UNSIGNED", "w", "", 20, 2, 1},
    {"wstring", "kdr_wchar_t", "VARCHAR", "sz", "asz", 22, 2, 0},
    {"void", "void", "VOID", "", "", 23, 1, 0},
    {"char", "char", "TINYINT", "ch", "sz", 2, 1, 0},
    {"uchar", "unsigned char", "TINYINT UNSIGNED", "b", "sz", 3, 1, 0},
    {"short", "short", "SMALLINT", "n", "", 5, 2, 1},
    {"ushort", "unsigned short", "SMALLINT UNSIGNED", "w", "", 6, 2, 1},
    {"long", "long", "INT", "l", "", 9, 4, 1},
    {"ulong", "unsigned long", "INT UNSIGNED", "ul", "", 10, 4, 1},
    {"longlong", "kdr_longlong", "BIGINT", "ll", "", 11, 8, 1},
    {"ulonglong", "kdr_ulonglong", "BIGINT UNSIGNED", "ull", "", 12, 8, 1},
    {"money", "int", "INT", "m", "", 16, 4, 1},
};

}  // namespace

// Compares names without case and returns the index of the first matching row: "UINT" gives 7 and
// "Money" gives 30. A null or unknown name gives -1.
int32_t kdr_get_type_by_name(const char* name) {
  if (!name) return -1;
  for (int32_t i = 0; i < KDR_TYPE_ROWS; ++i) {
    // ASCII-only case folding: type names are ASCII and the locale must not matter.
    if (korvo::EqualNoCase(kRows[i].name, name)) return i;
  }
  return -1;
}

// Row indices outside 0..KDR_TYPE_ROWS-1 give nullptr, so a -1 from the name lookup can be passed
// straight in.
const kdr_type_row* kdr_get_type_row(int32_t row) {
  return (row >= 0 && row < KDR_TYPE_ROWS) ? &kRows[row] : nullptr;
}
