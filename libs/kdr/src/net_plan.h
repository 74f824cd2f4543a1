// The inside of a compiled conversion plan: steps, frame descriptions and
// the tables they refer to, shared by the plan builder and its runner.
#pragma once

#ifndef KORVO_INTERNAL_KORVO_KDR
#error "internal header of korvo_kdr: include its public headers instead"
#endif

#include <climits>
#include <cstdint>
#include <vector>

#include "korvo/kdr/plan.h"
#include "length_field.h"

namespace kdr_internal {

// What a step does. Host offsets are relative to the host base of the
// element being converted (the start of the structure, or of the current
// element inside a loop over an array of structures).
enum PlanOp : uint8_t {
  kOpCopy,         // count bytes at host_off, copied
  kOpSwap2,        // count 16-bit numbers at host_off
  kOpSwap4,        // count 32-bit numbers
  kOpSwap8,        // count 64-bit numbers
  kOpSwapOdd,      // count elements of `unit` bytes, each reversed
  kOpRefer,        // an array of basic elements counted by a host field
  kOpRunCounted,   // a run whose last element counts the array after it (elements
                   // of `slot` bytes, at most aux2, at host offset aux)
  kOpShuffle,      // count bytes of mixed numbers: copied, then aux4 runs (offset,
                   // width, how many) from aux3 in the item table swapped in place;
                   // unit: the last number's width
  kOpShuffleCounted,  // a shuffle whose last number counts an array, as kOpRunCounted
  kOpStrings,      // count strings of `aux` bytes each (wide when aux2 is 1)
  kOpFillZero,     // unpacking only: count zero bytes at host_off
  kOpFillDefault,  // unpacking only: count default bytes from the pool at aux
  kOpNote,         // nothing but the step's host extent
  kOpFrameBegin,   // the length field of frame `slot` (description aux) is placed
  kOpFrameEnd,     // the length field of frame `slot` (description aux) is written or followed
  kOpVersion,      // a version indicator must not cut anything the steps hold
  kOpUnion,        // selector at aux picks a member: jump by the table at aux2
  kOpJump,         // to step aux
  kOpStructRun,    // a whole array of structures made of fixed numbers only, number
                   // by number across the elements (shape aux4)
  kOpLoopBegin,    // count elements of a structure array (exit at aux2)
  kOpLoopNext,     // next element of loop `slot`, or leave it
  kOpGeneric,      // beyond the steps: the generic walk takes over (aux 1: when
                   // unpacking only; packing goes on)
  kOpEnd,          // done, once the root's length field is written or followed
};

// Set on a step's op when the end step follows it: the loop ends without
// dispatching once more.
constexpr uint8_t kThenEnd = 0x80;
// Set when a union step follows: its selection is made straight away.
constexpr uint8_t kThenUnion = 0x40;

// One step. The op byte may carry kThenEnd or kThenUnion.
struct PlanStep {
  uint8_t op;
  uint8_t unit;    // element bytes; field width of a refer, selector or indicator
  uint16_t slot;   // frame depth - 1 of frame and loop steps
  int32_t count;   // elements or bytes; declared count of refer and loop steps
  int32_t host_off;
  int32_t note;    // host end the walk counts as used here, from the host base, or kNoNote
  int32_t aux;     // per op: refer/selector/indicator offset, jump target, pool offset
  int32_t aux2;    // per op: loop exit, union table, element stride, default's unit
  int32_t aux3;    // per op: indicator minimum, element host unit, frame description
  int32_t aux4;    // per op: host end a selected union member covers, shuffle items
};

// No host extent: far enough below zero that base + note never counts.
constexpr int32_t kNoNote = INT32_MIN;

// How a frame's elements carry their length field.
using PlanFrame = LengthField;

// A union step's table: one jump target per member, then the target that
// leaves the union out (selector without member, or a member too new).
// Selector values from lo on have their target in a direct table (dense
// entries from dense_first); others are looked up by the member rules.
struct PlanUnion {
  const kdr_meta* meta;
  int32_t first_target;  // index into targets
  int32_t lo;
  int32_t dense;
  int32_t dense_first;
};

// One fixed number entry of a structure converted by kOpStructRun.
struct PlanCell {
  int32_t host_off;
  int32_t net_off;
  int32_t unit;
  int32_t count;
};

// A structure of fixed numbers: its cells, net bytes and host extent.
struct PlanShape {
  int32_t first_cell;
  int32_t cells;
  int32_t net_bytes;
  int32_t host_end;
};

// The steps alone, without the generic walk behind them: true with the
// buffers' lengths set as kdr_plan_hton / kdr_plan_ntoh would set them,
// false when the walk would have to give the result (the buffers may then
// hold partial output).
bool plan_try_hton(const kdr_plan* plan, kdr_buffer* net, kdr_buffer* host);
bool plan_try_ntoh(const kdr_plan* plan, kdr_buffer* host, kdr_buffer* net);

}  // namespace kdr_internal

struct kdr_plan {
  const kdr_meta* meta;
  int32_t version;
  kdr_internal::PlanFrame root;  // the root's length field (a prefix is placed by the first step)
  bool guard_first;              // the first step is a version guard, checked before the loop
  std::vector<kdr_internal::PlanStep> steps;
  std::vector<kdr_internal::PlanFrame> frames;
  std::vector<kdr_internal::PlanUnion> unions;
  std::vector<int32_t> targets;
  std::vector<uint8_t> pool;   // default values
  std::vector<uint8_t> items;  // swapped runs of shuffle steps: offset, width, how many
  std::vector<kdr_internal::PlanShape> shapes;
  std::vector<kdr_internal::PlanCell> cells;
};
