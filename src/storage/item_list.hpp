#pragma once
// The item list: the lines of a text, one record per line, numbered from 1, held in a
// dense radix tree of pointer nodes (fan-out 100) whose leaves are chained both ways and name
// their records in four bytes each. A record is a header followed by the line's bytes (no line
// end): the header keeps the line's length and the room allocated for its data, so a length can
// never be set beyond it; it takes two bytes for lines of up to 127 bytes of room, four up to
// 32767, eight for longer ones, and records are packed on even addresses. Records and nodes are
// cut from the list's own large blocks (storage/record_arena.hpp): loading a text allocates no heap
// block per line and destroying a list frees only its blocks. Every lookup leaves the one cursor of
// the list behind, so walks cost one slot step. Out-of-range numbers and sizes end the program
// through the fatal path (storage/fatal.hpp).

#include <cstddef>
#include <cstdint>

#include "storage/record_arena.hpp"

namespace ko::storage {

struct ItemList; // defined in item_list.cpp; tests reach the header through the accessors

constexpr int kFanOut = 100;
// The longest line and the largest list the store accepts; callers refuse larger ones.
constexpr std::size_t kMaxLineLength = 2147483639;
constexpr std::int32_t kMaxRecords = 2147483646;

constexpr int kMaxFanOut = 65536;

// A new empty list; a fan-out outside 2 … kMaxFanOut is brought into that range.
ItemList* create_list(int fan_out = kFanOut);
void destroy_list(ItemList* list);

// Walks: each returns the record's data (or null for an empty slot / end of the chain)
// and, when `length` is given, copies the record's length into it (0 with null). At the end
// or the start of the leaf chain the cursor stays where it was, so null comes again.
char* first_item(ItemList* list, std::int32_t* length = nullptr);
char* next_item(ItemList* list, std::int32_t* length = nullptr);
char* prev_item(ItemList* list, std::int32_t* length = nullptr);
// Record `number` (1 ≤ number ≤ count, else fatal "find_this: Illegal number").
char* get_item(ItemList* list, std::int32_t number, std::int32_t* length = nullptr);

// Makes a record with room for `size` bytes and length 0 so that it becomes record `number`
// (1 ≤ number ≤ count + 1, else fatal "insert_item: Illegal number").
char* insert_item(ItemList* list, std::int32_t number, std::size_t size);
// Inserts `n` records of room `size`, length 0, as records number … number + n − 1, moving the
// following records once; same result as n calls of insert_item.
void insert_items(ItemList* list, std::int32_t number, std::int32_t n, std::size_t size = 0);
// The same with record number + i given room for sizes[i] bytes (one allocation each).
void insert_sized_items(ItemList* list, std::int32_t number, std::int32_t n,
                        const std::size_t* sizes);
// Inserting inside leaves the cursor on record `number`; appending does not move it.
// Deletes record `number` (1 ≤ number ≤ count, else fatal "delete_item: Illegal number");
// the cursor is left just behind the last record.
void delete_item(ItemList* list, std::int32_t number);
// Deletes records number … number + n − 1 moving the following records once (n = 0: nothing).
void delete_items(ItemList* list, std::int32_t number, std::int32_t n);
// Reallocates record `number` to hold `size` data bytes; returns the possibly moved data.
// A length above the new size is cut to it. Sizes above kMaxLineLength are fatal.
char* resize_item(ItemList* list, std::int32_t number, std::size_t size);

// Stores the length in the record's header and raises the list's longest length
// (0 ≤ length ≤ item_capacity, else fatal "set_item_length: Illegal number").
std::int32_t set_item_length(ItemList* list, char* data, std::int32_t length);
std::int32_t item_length(const char* data);

// Long lines and typing: a record of kGapFrom bytes or more that is changed through
// splice_item keeps a gap (spare room) at the place of the last change, so that typing in its
// middle moves only the bytes between two changes instead of the whole tail. One record of
// the list holds a gap at a time. Every plain lookup (first/next/prev_item, get_item) and
// resize_item, set_item_length close the gap before they hand the record out, so that callers
// that are not aware of it always see a line in one piece. The readers of the typing path
// and the screen use item_spans, which leaves the gap where it is.
constexpr std::int32_t kGapFrom = 64 * 1024;

// The bytes of a record in two runs: those in front of its gap and those behind it (the
// second run is empty when the record has no gap). Valid until the list is changed or the
// record is handed out by a plain lookup.
struct ItemSpans {
    const char* front = nullptr;
    std::int32_t front_length = 0;
    const char* back = nullptr;
    std::int32_t back_length = 0;

    std::int32_t length() const { return front_length + back_length; }
    // Byte `index` of the line (0 ≤ index < length()).
    char at(std::int32_t index) const {
        return index < front_length ? front[index] : back[index - front_length];
    }
};

// Record `number` as two runs, its gap left in place; moves the cursor as get_item does
// (1 ≤ number ≤ count, else fatal "find_this: Illegal number").
ItemSpans item_spans(ItemList* list, std::int32_t number);
// Copies bytes offset … offset + count − 1 of the runs into `out` (the range must lie inside).
void copy_span_bytes(const ItemSpans& spans, std::int32_t offset, std::int32_t count, char* out);
// Replaces `removed` bytes at `offset` of record `number` by the `inserted` bytes at `bytes`,
// growing its room as needed; the length changes by inserted − removed and the longest length
// is raised. Data pointers of the record handed out before are invalid afterwards, as after
// resize_item. Illegal numbers, ranges or a length above kMaxLineLength are fatal
// ("splice_item: Illegal number").
void splice_item(ItemList* list, std::int32_t number, std::int32_t offset, std::int32_t removed,
                 const char* bytes, std::int32_t inserted);

void mark_position(ItemList* list);
void back_to_position(ItemList* list);

// The room allocated for the data of a record (the size of its last insert or resize, or the
// room splice_item grew it to).
std::int32_t item_capacity(const char* data);

// Checks for callers that build lines or lists from outside data: true when a line of
// `length` bytes, or `more` further records, or `bytes` more bytes of records still fit the
// store.
constexpr bool line_length_fits(std::size_t length) {
    return length <= kMaxLineLength;
}
bool list_has_room(const ItemList* list, std::size_t more);
bool list_has_byte_room(const ItemList* list, std::size_t bytes);

std::int32_t item_count(const ItemList* list);
std::uint32_t longest_length(const ItemList* list); // largest length ever set; never lowered
int list_depth(const ItemList* list);               // pointer levels above the leaves

// The bytes a record with room for `capacity` data bytes takes in the list's blocks: the data
// and the header (at least the size of a free record's bookkeeping; sanitizer builds add a
// guard and keep records on the grain of their poisoning).
std::size_t record_footprint(std::size_t capacity);
// The blocks and bytes the list holds, and whether its arena's bookkeeping agrees with itself.
ArenaStats list_memory(const ItemList* list);
bool list_memory_consistent(const ItemList* list);

} // namespace ko::storage
