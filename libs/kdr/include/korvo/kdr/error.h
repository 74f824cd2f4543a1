// error.h -- KDR error codes: one X-macro list gives each code its number, name and text.
#ifndef KORVO_KDR_ERROR_H
#define KORVO_KDR_ERROR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// X(n, NAME, text): n is the index into the message table; the code is
// 0x82010400 + n as a signed 32-bit value. Texts are UTF-8 here and leave the
// library GBK-encoded (kdr_error_string). Codes without use in this library
// (building from XML descriptions, databases) keep their numbers reserved.
#define KDR_ERROR_LIST(X)                                                                   \
  X(0, NONE, "没有错误")                                                                    \
  X(1, CUT_VERSION, "指定剪裁版本无效，其取值不能比元数据基准版本小")                      \
  X(2, NET_NO_SPACE, "网络编码信息缓冲区剩余空间不够")                                      \
  X(3, BAD_REFER, "此元素的refer属性值不正确，其值不能为负数且必须比count属性值小")         \
  X(4, TOO_DEEP, "元数据描述复合数据类型嵌套层次超过32层")                                  \
  X(5, BAD_META_TYPE, "不支持的元数据类型")                                                 \
  X(6, STRING_TOO_LONG, "string类型的元素其字符串长度超过了预定最大长度")                   \
  X(7, HOST_NO_SPACE, "本地存储缓冲区剩余空间不够")                                         \
  X(8, BAD_VERSION_INDICATOR, "元素数版本指示器的值不正确")                                 \
  X(9, NO_MEMORY, "分配存储空间失败")                                                       \
  X(10, XML_PARSE, "解析XML信息错误")                                                       \
  X(11, XML_NO_ROOT, "XML元素树中没有根元素")                                               \
  X(12, XML_BAD_ROOT, "无效的元数据根元素")                                                 \
  X(13, NAMESPACE_CONFLICT, "元数据描述名字空间冲突，即不能将根元素name属性值不同的信息加到同一个库中") \
  X(14, MACRO_NO_NAME, "宏定义元素必须指定name属性")                                        \
  X(15, NO_VERSION, "没有指定version属性")                                                  \
  X(16, ROOT_ID_CONFLICT, "根元素ID冲突，即不能将根元素ID属性值不同的信息加到同一个库中")   \
  X(17, XML_TAGSET_VERSION, "不支持的元数据描述XML标签集版本")                              \
  X(18, BAD_LIB_PARAMS, "元数据库参数不正确")                                               \
  X(19, TOO_MANY_MACROS, "需加到元数据描述库中的宏定义数比预定义的要多")                    \
  X(20, MACRO_NO_VALUE, "宏定义元素没有值属性")                                             \
  X(21, BAD_DATA_TYPE, "不支持的数据类型")                                                  \
  X(22, LIB_NO_NAME, "元数据描述库根元素必须指定name属性")                                  \
  X(23, NO_META_SPACE, "没有足够的空间存储自定义数据类型")                                  \
  X(24, NO_STRING_SPACE, "字符串缓冲区空间不够")                                            \
  X(25, META_NO_NAME, "union/stuct元素必须包含name属性")                                    \
  X(26, META_NAME_CONFLICT, "同类型的union和stuct元素不容许同名")                           \
  X(27, NO_MACRO, "该宏名没有定义")                                                         \
  X(28, ENTRY_ID_CONFLICT, "同一父元素下不能出现ID相同的子元素")                            \
  X(29, ENTRY_NO_TYPE, "entry元素必须包含type属性")                                         \
  X(30, ENTRY_BAD_TYPE, "entry的type属性值无效")                                            \
  X(31, ENTRY_BAD_IO, "entry的io属性值无效")                                                \
  X(32, ENTRY_BAD_UNIQUE, "entry的unique属性不正确，正确取值为false,true")                  \
  X(33, ENTRY_BAD_NOTNULL, "entry的notnull属性不正确，正确取值为false,true")                \
  X(34, ENTRY_BAD_SIZE, "entry的size属性值不正确")                                          \
  X(35, ENTRY_BAD_SORTKEY, "entry的sortkey属性值不正确")                                    \
  X(36, ENTRY_BAD_SELECT, "entry的select属性值不正确")                                      \
  X(37, ENTRY_BAD_MAXID, "entry的maxid属性不正确")                                          \
  X(38, ENTRY_BAD_MINID, "entry的minid属性不正确")                                          \
  X(39, ENTRY_BAD_ID_RANGE, "entry的minid和maxid属性值不正确")                              \
  X(40, ENTRY_BAD_COUNT, "entry的count属性值不正确")                                        \
  X(41, ENTRY_BAD_ID, "entry的id属性值不正确")                                              \
  X(42, ENTRY_BAD_DEFAULT, "entry的default属性值不正确")                                    \
  X(43, ENTRY_BAD_SORTMETHOD, "entry的sortmethod属性值不正确")                              \
  X(44, BAD_DATETIME, "entry的datetime属性值不正确")                                        \
  X(45, BAD_DATE, "entry的date属性值不正确")                                                \
  X(46, BAD_TIME, "entry的time属性值不正确")                                                \
  X(47, BAD_IP, "entry的ip属性值不正确")                                                    \
  X(48, ENTRY_BAD_EXTENDTOTABLE, "entry的extendtotable属性不正确")                          \
  X(49, META_BAD_SIZE, "struct元素的size属性不正确")                                        \
  X(50, META_BAD_ALIGN, "struct元素的align属性值不正确")                                    \
  X(51, META_BAD_VERSION_INDICATOR, "struct元素的versionindicator属性不正确")               \
  X(52, BAD_SIZEINFO, "元素的sizetype/sizeinfo属性值不正确")                                \
  X(53, META_BAD_SPLITTABLEFACTOR, "struct元素的splittablefactor属性值不正确")              \
  X(54, META_BAD_PRIMARYKEY, "struct元素的primarykey属性值不正确")                          \
  X(55, META_BAD_SPLITTABLEKEY, "struct元素的splittablekey属性值不正确")                    \
  X(56, META_BAD_SPLITTABLERULE, "struct元素的splittablerule属性值不正确")                  \
  X(57, META_BAD_STRICTINPUT, "struct元素的strictinput属性值不正确")                        \
  X(58, META_BAD_DEPENDONSTRUCT, "struct元素的dependonstruct属性值不正确")                  \
  X(59, BAD_PATH, "元素的path不正确，不能正确匹配meta中的元素")                             \
  X(60, BAD_OFFSET, "元素的偏移值不对")                                                     \
  X(61, TEXT_NO_SPACE, "将信息写到缓冲区时空间不够")                                        \
  X(62, META_NO_MEMBER, "自定义数据类型没有包含任何子成员")                                 \
  X(63, ENTRY_BAD_REFER, "entry元素的refer属性值不正确")                                    \
  X(64, ENTRY_BAD_SIZEINFO, "entry元素的sizeinfo属性值不正确")                              \
  X(65, BAD_STREAM, "不支持的IO流")                                                         \
  X(66, FILE_WRITE, "写文件失败")                                                           \
  X(67, FILE_OPEN_WRITE, "打开文件写失败")                                                  \
  X(68, BAD_METALIB_FILE, "二进制元数据库文件无效,请确定生成元数据文件的KDR库函数构建版本和读取此文件的KDR库函数构建版本一致") \
  X(69, FILE_OPEN_READ, "打开文件读失败")                                                   \
  X(70, VARARRAY_NO_REFER, "可以变数组必须指定refer属性")                                   \
  X(71, SIZEINFO_NOT_FIXED, "元数据中sizeinfo成员前的成员的存储空间必须是固定的")           \
  X(72, TO_WIDE_FAILED, "中文字符串转换成unicode字符串失败")                                \
  X(73, KEY_CONSTRAINT, "entry元素的值不满足键约束")                                        \
  X(74, BAD_DBMS, "不支持的数据库管理系统DBMS")                                             \
  X(75, DB_COMPOSITE_ARRAY, "不支持为复合数据类型数组成员生成建表语句")                     \
  X(76, DB_CONNECT, "连接数据库服务器失败")                                                 \
  X(77, DB_BAD_OPERATION, "不支持的数据操作")                                               \
  X(78, DB_NO_PRIMARYKEY, "该剪裁版本无法生成有效的主键信息")                               \
  X(79, DB_SQL_FAILED, "执行数据库SQL语句失败")                                             \
  X(80, DB_RESULT_FAILED, "取SQL查询结果失败")                                              \
  X(81, DB_RESULT_EMPTY, "SQL查询结果集为空")                                               \
  X(82, DB_NO_MORE_ROWS, "结果集中没有更多的数据记录或出现了错误")                          \
  X(83, DB_NO_FIELD, "当前数据行中不存在指定的数据域")                                      \
  X(84, DB_VARIABLE_STRUCT, "不支持为存储空间不固定的结构生成建表语句")                     \
  X(85, BUILD_MISMATCH, "KDR生成元数据库文件的工具的构建版本和加载工具不一致")              \
  X(86, HASH_MISMATCH, "元数据库的散列值和期望的散列值不一致")                              \
  X(87, INDEX_COUNT_MISMATCH, "结构体成员的实际索引数与预计的不一致")                       \
  X(88, ENTRY_BAD_VERSION, "成员的vesion属性值不正确")                                      \
  X(89, DB_NO_SPLITTABLEKEY, "数据所在的数据库表是分表存储的,但此数据的元数据描述没有指定分表关键字") \
  X(90, MACROSGROUP_FAILED, "处理macrosgroup属性失败")                                      \
  X(91, ENTRY_BAD_MACROSGROUP, "entry的bindmacrosgroup属性值无效")                          \
  X(92, VALUE_OUT_OF_RANGE, "成员取值已经超出此类型的值域范围")                             \
  X(93, EXTENDABLE_BAD_ATTR, "在可扩展的结构体数组成员中定义了不容许出现的属性")           \
  X(94, COMPOSITE_CALLBACK, "当发现复合数据类型数据成员时，调用回调失败")                   \
  X(95, SIMPLE_CALLBACK, "当发现简单数据类型成员时,调用回调函数失败")                       \
  X(96, BAD_AUTOINCREMENT, "成员的autoincrement属性无效，目前只有非数组整数数据类型的成员才能定义此属性") \
  X(97, BAD_CUSTOM_ATTR, "成员的custom属性值无效,请确定属性值的长度不超过最大长度限制")      \
  X(98, BAD_UNIQUEENTRYNAME, "结构体的uniqueentryname属性值无效,此属性的属性值只能为true/false") \
  X(99, EXTEND_NAME_CLASH, "将结构体成员展开存储时会出现重名")                              \
  X(100, BAD_ARG, "参数无效，请检查每个参数是否满足接口的前置条件约束")

// Codes of this library beyond the shared table above, numbered from 128 so
// that the table keeps its numbers and 101..127 stay unknown codes.
// LENGTH_FIELD_TOO_NARROW: kdr_hton packed an element whose length does not
// fit its size field (a one-byte field and more than 255 bytes, say). The
// length is not cut to the field's width: a length field that lies about
// its element would send every reader astray, so the packing is refused.
// NULL_POINTER: an entry flagged pointer whose host field holds no address.
#define KDR_ERROR_EXTRA_LIST(X)                                        \
  X(128, LENGTH_FIELD_TOO_NARROW, "长度字段的宽度容纳不下打包后的长度") \
  X(129, NULL_POINTER, "指针类型成员的指针为空")

#define KDR_ERROR_BASE 0x82010400u
#define KDR_ERROR_COUNT 101
#define KDR_ERROR_EXTRA_COUNT 2

// Code of message n as the negative number functions return.
#define KDR_ERR_CODE(n) ((int32_t)(KDR_ERROR_BASE + (uint32_t)(n)))

typedef enum kdr_error_code {
#define KDR_ERROR_ENUM(n, name, text) KDR_ERR_##name = KDR_ERR_CODE(n),
  KDR_ERROR_LIST(KDR_ERROR_ENUM)
  KDR_ERROR_EXTRA_LIST(KDR_ERROR_ENUM)
#undef KDR_ERROR_ENUM
} kdr_error_code;
// KDR_ERR_NONE is the code of message 0; success itself is any value >= 0.
#define KDR_OK 0

// The message of a code, GBK-encoded: "没有错误" for any code >= 0, message n
// for a negative code whose low 16 bits minus 0x400 is n in 0..100 or a
// number of KDR_ERROR_EXTRA_LIST, else "未知错误". The text is static and
// lives for the process.
const char* kdr_error_string(int32_t code);

// The same message in UTF-8, for callers that log in UTF-8.
const char* kdr_error_string_utf8(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
