// Text form of one element of a basic entry, shared by structure output and metalib dumps.
#include "value_format.h"

#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "korvo/kdr/values.h"

namespace kdr_internal {
namespace {

// Copies through memcpy so that host data at any alignment can be read without breaking
// type-aliasing rules.
template <typename T>
T load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

int format_value(TextSink& out, const kdr_metalib* lib, const kdr_entry* e, const uint8_t* p, int64_t avail) {
  // The case taken depends only on the entry's type id, and every printed value ends in one space.
  const int32_t id = e->type_id;
  // Integers of up to 32 bits may carry a macro name of their group.
  if (id >= KDR_TYPE_TINYINT && id <= KDR_TYPE_ULONG && e->group_ptr != KDR_PTR_NONE) {
    // The value is read at the entry's host width: one- and two-byte values are sign-extended only
    // for TINYINT and SMALLINT and zero-extended otherwise, and any other width is read as 32
    // bits.
    int32_t v = 0;
    switch (e->host_unit) {
      case 1:
        v = id == KDR_TYPE_TINYINT ? load<int8_t>(p) : load<uint8_t>(p);
        break;
      case 2:
        v = id == KDR_TYPE_SMALLINT ? load<int16_t>(p) : load<uint16_t>(p);
        break;
      default:
        v = load<int32_t>(p);
        break;
    }
    // With no macro for the value, the switch below prints the number instead.
    if (const char* name = kdr_get_macro_short_name(lib, e, v)) return out.print("%s ", name);
  }
  switch (id) {
    case KDR_TYPE_TINYINT:
      return out.print("%d ", load<int8_t>(p));
    case KDR_TYPE_TINYUINT:
      // Unsigned bytes print in hexadecimal: 255 gives "0xff ".
      return out.print("0x%x ", load<uint8_t>(p));
    case KDR_TYPE_SMALLINT:
      return out.print("%d ", load<int16_t>(p));
    case KDR_TYPE_SMALLUINT:
      return out.print("%d ", load<uint16_t>(p));
    case KDR_TYPE_INT:
    case KDR_TYPE_LONG:
      return out.print("%d ", load<int32_t>(p));
    case KDR_TYPE_UINT:
    case KDR_TYPE_ULONG:
      return out.print("%u ", load<uint32_t>(p));
    case KDR_TYPE_BIGINT:
      return out.print("%" PRId64 " ", load<int64_t>(p));
    case KDR_TYPE_BIGUINT:
      return out.print("%" PRIu64 " ", load<uint64_t>(p));
    case KDR_TYPE_DATE: {
      const kdr_date_t d = load<kdr_date_t>(p);
      return out.print("%s ", kdr_date_to_str(&d));
    }
    case KDR_TYPE_TIME: {
      const kdr_time_t t = load<kdr_time_t>(p);
      return out.print("%s ", kdr_time_to_str(&t));
    }
    case KDR_TYPE_DATETIME: {
      const kdr_datetime_t dt = load<kdr_datetime_t>(p);
      return out.print("%s ", kdr_datetime_to_str(&dt));
    }
    case KDR_TYPE_FLOAT:
      return out.print("%f ", static_cast<double>(load<float>(p)));
    case KDR_TYPE_DOUBLE:
      return out.print("%f ", load<double>(p));
    case KDR_TYPE_IP:
      return out.print("%s ", kdr_ip_to_str(load<kdr_ip_t>(p)));
    case KDR_TYPE_WCHAR: {
      const uint16_t c = load<uint16_t>(p);
      char text[8];
      // The single unit is converted into an 8-byte buffer; if it cannot be converted, only the
      // space is printed.
      return out.print("%s ", wide16_to_gbk(&c, 1, text, sizeof text) ? text : "");
    }
    case KDR_TYPE_STRING: {
      // The NUL must lie within avail bytes, so printing never reads beyond them.
      const void* z = std::memchr(p, 0, static_cast<size_t>(avail));
      if (!z) return KDR_ERR_STRING_TOO_LONG;
      return out.print("%s ", reinterpret_cast<const char*>(p));
    }
    case KDR_TYPE_WSTRING: {
      std::vector<uint16_t> w;
      // Units are read until a zero unit or until fewer than two bytes remain; an odd trailing
      // byte is ignored.
      for (int64_t i = 0; i + 1 < avail; i += 2) {
        const uint16_t c = load<uint16_t>(p + i);
        if (c == 0) break;
        w.push_back(c);
      }
      std::string text(w.size() * 2 + 1, '\0');
      // A text that cannot be converted prints as a single space.
      if (!wide16_to_gbk(w.data(), w.size(), &text[0], text.size())) return out.print(" ");
      return out.print("%s ", text.c_str());
    }
    default:  // money and void have no text form
      return KDR_OK;
  }
}

}  // namespace kdr_internal
