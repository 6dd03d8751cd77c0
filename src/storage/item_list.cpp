#include "storage/item_list.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "storage/checked_alloc.hpp"
#include "storage/fatal.hpp"
#include "storage/record_arena.hpp"

namespace ko::storage {

// An inner node is an array of fan-out pointers to the nodes one level down. A leaf holds
// the next and the previous leaf, then fan-out four-byte references to the data of its
// records (record_arena.hpp), so that a line costs four bytes in the tree instead of eight.
using Slot = void*;

struct Leaf {
    Leaf* next;
    Leaf* prev;
    RecordRef* refs() { return reinterpret_cast<RecordRef*>(this + 1); }
};

struct ItemList {
    std::int32_t fan_out = kFanOut;
    std::int32_t depth = 0; // pointer levels above the leaves
    std::int32_t cursor_slot = 0;
    std::int32_t saved_cursor_slot = 0;
    // The number of the place the cursor stands on (one more than its position in the leaf
    // chain; it may stand behind the last record): a lookup of that record or of the next
    // one needs no walk from the root.
    std::int32_t cursor_number = 1;
    std::int32_t saved_cursor_number = 1;
    std::int32_t count = 0;       // records in the list
    std::int32_t append_slot = 0; // 0: the next append works its place out from the root
    std::uint32_t longest = 0;    // largest length ever set; never lowered
    Slot root = nullptr;          // a leaf at depth 0, an inner node above
    Leaf* first_leaf = nullptr;
    Leaf* last_leaf = nullptr; // the leaf made last: the end of the leaf chain
    Leaf* cursor_leaf = nullptr;
    Leaf* saved_cursor_leaf = nullptr;
    Leaf* append_leaf = nullptr;
    std::size_t span = 1; // records covered by one slot of the root
    // The one record whose bytes have a gap (null: none), where the gap starts in its data and
    // how many bytes it spans. Its length counts the bytes outside the gap only.
    Slot gap_record = nullptr;
    std::int32_t gap_at = 0;
    std::int32_t gap_size = 0;
    RecordArena arena; // the memory of the records and the nodes
};

namespace {

// A record is its header, then the data; the list holds the address of the data. Only the length
// belongs to the record as callers know it; the room guards set_item_length. Most lines are
// short, so the header is as small as their room allows, in one of three sizes:
//   2 bytes, room ≤ 127:        0 | room (7 bits) | 0 | length (7 bits)
//   4 bytes, room ≤ 32767:      1 0 | room (15 bits) | length (15 bits)
//   8 bytes, larger rooms:      1 1 | room (31 bits) | length (31 bits)
// each read as a little-endian number ending just in front of the data, so that the top bits of
// the byte right in front of the data tell the sizes apart. Records are packed on even
// addresses (headers are read and written whole with memcpy), so a line costs its bytes, two
// more and at most one of padding.
constexpr std::size_t kTinyRoom = 0x7F;
constexpr std::size_t kSmallRoom = 0x7FFF;
constexpr std::size_t kTinyHeader = 2;
constexpr std::size_t kSmallHeader = 4;
constexpr std::size_t kLargeHeader = 8;
constexpr unsigned kNotTiny = 0x80;  // in the byte in front of the data
constexpr unsigned kLargeBit = 0x40; // the same, when kNotTiny is set

template <typename T> T load_header(const void* data) {
    T value;
    std::memcpy(&value, static_cast<const char*>(data) - sizeof(T), sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof(T) == 2) value = T(__builtin_bswap16(value));
        if constexpr (sizeof(T) == 4) value = T(__builtin_bswap32(value));
        if constexpr (sizeof(T) == 8) value = T(__builtin_bswap64(value));
    }
    return value;
}

template <typename T> void store_header(void* data, T value) {
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof(T) == 2) value = T(__builtin_bswap16(value));
        if constexpr (sizeof(T) == 4) value = T(__builtin_bswap32(value));
        if constexpr (sizeof(T) == 8) value = T(__builtin_bswap64(value));
    }
    std::memcpy(static_cast<char*>(data) - sizeof(T), &value, sizeof(T));
}

unsigned kind_byte(const void* data) {
    return static_cast<const unsigned char*>(data)[-1];
}

std::size_t header_size_for(std::size_t capacity) {
    return capacity <= kTinyRoom    ? kTinyHeader
           : capacity <= kSmallRoom ? kSmallHeader
                                    : kLargeHeader;
}

std::size_t header_size(const void* data) {
    const unsigned kind = kind_byte(data);
    return !(kind & kNotTiny) ? kTinyHeader : !(kind & kLargeBit) ? kSmallHeader : kLargeHeader;
}

std::int32_t record_length(const void* data) {
    const unsigned kind = kind_byte(data);
    if (!(kind & kNotTiny)) return std::int32_t(load_header<std::uint16_t>(data) & 0x7Fu);
    if (!(kind & kLargeBit)) return std::int32_t(load_header<std::uint32_t>(data) & 0x7FFFu);
    return std::int32_t(load_header<std::uint64_t>(data) & 0x7FFFFFFFu);
}

std::int32_t record_capacity(const void* data) {
    const unsigned kind = kind_byte(data);
    if (!(kind & kNotTiny)) return std::int32_t(load_header<std::uint16_t>(data) >> 8);
    if (!(kind & kLargeBit))
        return std::int32_t((load_header<std::uint32_t>(data) >> 15) & 0x7FFFu);
    return std::int32_t((load_header<std::uint64_t>(data) >> 31) & 0x7FFFFFFFu);
}

// Writes the header in front of `data` for room `capacity` and length `length`.
void write_header(void* data, std::size_t capacity, std::int32_t length) {
    if (capacity <= kTinyRoom) {
        store_header(data, std::uint16_t((capacity << 8) | std::size_t(length)));
    } else if (capacity <= kSmallRoom) {
        store_header(data, std::uint32_t(0x80000000u | (capacity << 15) | std::size_t(length)));
    } else {
        store_header(data, std::uint64_t(0xC000000000000000u | (std::uint64_t(capacity) << 31) |
                                         std::uint64_t(length)));
    }
}

void set_record_length(void* data, std::int32_t length) {
    write_header(data, std::size_t(record_capacity(data)), length);
}

// The start of the record whose data is at `data`.
char* record_start(const void* data) {
    return const_cast<char*>(static_cast<const char*>(data)) - header_size(data);
}

// Writes the header of a record with room for `capacity` bytes and length 0 at `start`;
// returns its data.
char* init_record(void* start, std::size_t capacity) {
    char* data = static_cast<char*>(start) + header_size_for(capacity);
    write_header(data, capacity, 0);
    return data;
}

// How many slots ahead a forward walk asks for the next record.
constexpr std::int32_t kPrefetchAhead = 24;

// A place in the leaf sequence.
struct Place {
    Leaf* leaf;
    std::int32_t slot;
};

// The data of the record in slot `slot` of `leaf` (null for an empty slot).
Slot record_in(const ItemList* list, Leaf* leaf, std::int32_t slot) {
    return list->arena.address(leaf->refs()[slot]);
}

Slot record_in(const ItemList* list, Place place) {
    return record_in(list, place.leaf, place.slot);
}

void put_record(ItemList* list, Place place, Slot record) {
    place.leaf->refs()[place.slot] = list->arena.reference(record);
}

char* data_of(Slot record) {
    return static_cast<char*>(record);
}

// The gap's bytes are poisoned in sanitizer builds: a reader that walks through it unaware
// is caught.
void poison_gap(const ItemList* list) {
    poison_bytes(data_of(list->gap_record) + list->gap_at, std::size_t(list->gap_size));
}

void unpoison_gap(const ItemList* list) {
    unpoison_bytes(data_of(list->gap_record) + list->gap_at, std::size_t(list->gap_size));
}

// Moves the bytes behind the gap down to it, so that the record is one piece again; the
// gap's bytes become spare room at its end.
[[gnu::noinline, gnu::cold]] void close_gap(ItemList* list) {
    if (list->gap_record == nullptr) return;
    char* data = data_of(list->gap_record);
    const std::int32_t length = record_length(list->gap_record);
    unpoison_gap(list);
    std::memmove(data + list->gap_at, data + list->gap_at + list->gap_size,
                 std::size_t(length - list->gap_at));
    list->gap_record = nullptr;
    list->gap_at = list->gap_size = 0;
}

// Every plain lookup ends here: the record it hands out is always in one piece.
char* hand_out(ItemList* list, Slot record, std::int32_t* length) {
    if (record != nullptr && record == list->gap_record) close_gap(list);
    if (length != nullptr) *length = record != nullptr ? record_length(record) : 0;
    return data_of(record);
}

// Sanitizer builds keep poisoned bytes behind every record, so that a write past the room of
// a line is caught although its neighbour follows it in the same block.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kRedZone = 16;
#else
constexpr std::size_t kRedZone = 0;
#endif

std::size_t footprint_of(const void* record) {
    return record_footprint(std::size_t(record_capacity(record)));
}

// Poisons the bytes of the record behind its room (nothing outside sanitizer builds).
void guard(Slot record) {
    if constexpr (kRedZone > 0) {
        char* start = record_start(record);
        const std::size_t room = header_size(record) + std::size_t(record_capacity(record));
        poison_bytes(start + room, footprint_of(record) - room);
    }
}

void unguard(Slot record) {
    if constexpr (kRedZone > 0) unpoison_bytes(record_start(record), footprint_of(record));
}

Slot new_record(ItemList* list, std::size_t size) {
    Slot record = init_record(list->arena.allocate(record_footprint(size)), size);
    guard(record);
    return record;
}

// The record `old` with room for `capacity` bytes instead, its first `keep` data bytes kept
// and its length cut to the room; the old record is given back. A record whose header changes
// its size moves its data to the new place.
Slot rehouse(ItemList* list, Slot old, std::size_t capacity, std::size_t keep) {
    const std::int32_t length = record_length(old);
    const std::size_t old_header = header_size(old);
    const std::size_t old_footprint = footprint_of(old);
    unguard(old);
    char* old_start = record_start(old);
    Slot record;
    if (header_size_for(capacity) == old_header) {
        record = init_record(list->arena.reallocate(old_start, old_footprint,
                                                    record_footprint(capacity), old_header + keep),
                             capacity);
    } else {
        record = init_record(list->arena.allocate(record_footprint(capacity)), capacity);
        std::memcpy(record, old, keep);
        list->arena.release_record(old_start, old_footprint);
    }
    set_record_length(record, std::min(length, static_cast<std::int32_t>(capacity)));
    guard(record);
    return record;
}

Leaf* next_leaf(const ItemList*, Leaf* leaf) {
    return leaf->next;
}

Leaf* prev_leaf(const ItemList*, Leaf* leaf) {
    return leaf->prev;
}

// The span of a level: fan-out^depth worked out in floating point and rounded, which is exact
// for every tree that fits in memory.
std::size_t span_for(int fan_out, int depth) {
    return static_cast<std::size_t>(std::pow(static_cast<double>(fan_out), depth) + 0.5);
}

// A node at `level`: a leaf linked at the end of the chain at level 0, an inner node above.
Slot make_node(ItemList* list, int level) {
    if (level > 0) return list->arena.allocate_node(sizeof(Slot) * std::size_t(list->fan_out));
    auto* leaf = static_cast<Leaf*>(
        list->arena.allocate_node(sizeof(Leaf) + sizeof(RecordRef) * std::size_t(list->fan_out)));
    if (list->last_leaf != nullptr) {
        list->last_leaf->next = leaf;
        leaf->prev = list->last_leaf;
    }
    list->last_leaf = leaf;
    return leaf;
}

// The leaf and slot of 0-based position `position`; every leaf on the way must exist.
Place locate(const ItemList* list, std::size_t position) {
    Slot node = list->root;
    std::size_t span = list->span;
    for (int level = list->depth; level > 0; --level) {
        std::size_t d = position / span;
        position -= d * span;
        span /= std::size_t(list->fan_out);
        node = static_cast<Slot*>(node)[d];
    }
    return {static_cast<Leaf*>(node), static_cast<std::int32_t>(position)};
}

// find_this: the place of record `number`, with the cursor moved there.
Place find_this(ItemList* list, std::int32_t number, const char* failure) {
    if (number < 1 || number > list->count) fatal_error(failure);
    Place place = locate(list, std::size_t(number - 1));
    list->cursor_leaf = place.leaf;
    list->cursor_slot = place.slot;
    list->cursor_number = number;
    return place;
}

// The place of the next record appended at the end (0-based `position`, the count of records
// before it), opening leaves and levels as needed; the append leaf and slot move past it.
Place append_place(ItemList* list, std::size_t position) {
    Place place;
    if (list->append_slot != 0) {
        place = {list->append_leaf, list->append_slot};
    } else {
        const std::size_t fan_out = std::size_t(list->fan_out);
        std::size_t span = list->span;
        std::size_t d = position / span;
        while (d >= fan_out) {
            auto* root = static_cast<Slot*>(make_node(list, list->depth + 1));
            root[0] = list->root;
            list->root = root;
            list->depth += 1;
            list->span = span_for(list->fan_out, list->depth);
            span = list->span;
            d = position / span;
        }
        Slot node = list->root;
        for (int level = list->depth; level > 0; --level) {
            Slot* children = static_cast<Slot*>(node);
            if (children[d] == nullptr) children[d] = make_node(list, level - 1);
            node = children[d];
            position -= d * span;
            span /= fan_out;
            d = position / span;
        }
        place = {static_cast<Leaf*>(node), static_cast<std::int32_t>(d)};
    }
    list->append_leaf = place.leaf;
    list->append_slot = place.slot + 1 == list->fan_out ? 0 : place.slot + 1;
    return place;
}

void step_forward(const ItemList* list, Place& place) {
    if (++place.slot == list->fan_out) {
        place.leaf = next_leaf(list, place.leaf);
        place.slot = 0;
    }
}

// Moves the `n` references at positions from … from + n − 1 up by `by` places, last first.
void shift_up(const ItemList* list, std::size_t from, std::size_t n, std::size_t by) {
    if (n == 0) return;
    Place src = locate(list, from + n - 1);
    Place dst = locate(list, from + n - 1 + by);
    while (n > 0) {
        std::size_t chunk = std::min({n, std::size_t(src.slot) + 1, std::size_t(dst.slot) + 1});
        std::memmove(dst.leaf->refs() + (dst.slot + 1 - std::int32_t(chunk)),
                     src.leaf->refs() + (src.slot + 1 - std::int32_t(chunk)),
                     chunk * sizeof(RecordRef));
        n -= chunk;
        src.slot -= std::int32_t(chunk);
        dst.slot -= std::int32_t(chunk);
        if (n == 0) break;
        if (src.slot < 0) src = {prev_leaf(list, src.leaf), list->fan_out - 1};
        if (dst.slot < 0) dst = {prev_leaf(list, dst.leaf), list->fan_out - 1};
    }
}

// Moves the `n` references at positions from … from + n − 1 down by `by` places, first first.
void shift_down(const ItemList* list, std::size_t from, std::size_t n, std::size_t by) {
    if (n == 0) return;
    Place src = locate(list, from);
    Place dst = locate(list, from - by);
    const std::size_t fan_out = std::size_t(list->fan_out);
    while (n > 0) {
        std::size_t chunk =
            std::min({n, fan_out - std::size_t(src.slot), fan_out - std::size_t(dst.slot)});
        std::memmove(dst.leaf->refs() + dst.slot, src.leaf->refs() + src.slot,
                     chunk * sizeof(RecordRef));
        n -= chunk;
        src.slot += std::int32_t(chunk);
        dst.slot += std::int32_t(chunk);
        if (n == 0) break;
        if (src.slot == list->fan_out) src = {next_leaf(list, src.leaf), 0};
        if (dst.slot == list->fan_out) dst = {next_leaf(list, dst.leaf), 0};
    }
}

} // namespace

ItemList* create_list(int fan_out) {
    auto* list = static_cast<ItemList*>(checked_malloc(sizeof(ItemList)));
    new (list) ItemList{};
    // A node of one slot could never hold a second record, so such a tree would grow forever;
    // a huge fan-out would overflow the node sizes.
    list->fan_out = std::clamp(fan_out, 2, kMaxFanOut);
    auto* leaf = static_cast<Leaf*>(make_node(list, 0));
    list->root = leaf;
    list->first_leaf = leaf;
    list->cursor_leaf = leaf;
    list->saved_cursor_leaf = leaf;
    list->append_leaf = leaf;
    list->span = 1;
    return list;
}

void destroy_list(ItemList* list) {
    if (list == nullptr) return;
    // Records and nodes all live in the arena's blocks: no walk of the tree is needed.
    list->~ItemList();
    std::free(list);
}

char* first_item(ItemList* list, std::int32_t* length) {
    list->cursor_leaf = list->first_leaf;
    list->cursor_slot = 0;
    list->cursor_number = 1;
    return hand_out(list, record_in(list, list->cursor_leaf, 0), length);
}

char* next_item(ItemList* list, std::int32_t* length) {
    if (list->cursor_slot + 1 < list->fan_out) {
        list->cursor_slot += 1;
        // A walk reads record after record: ask for the header of a record a little ahead
        // (in this leaf or the next) so that reading the length does not wait for memory.
        std::int32_t ahead = list->cursor_slot + kPrefetchAhead;
        if (ahead < list->fan_out) {
            __builtin_prefetch(record_in(list, list->cursor_leaf, ahead));
        } else if (Leaf* next = next_leaf(list, list->cursor_leaf);
                   next != nullptr && ahead - list->fan_out < list->fan_out) {
            __builtin_prefetch(record_in(list, next, ahead - list->fan_out));
        }
    } else {
        Leaf* next = next_leaf(list, list->cursor_leaf);
        if (next == nullptr) return hand_out(list, nullptr, length); // the cursor stays at the end
        list->cursor_leaf = next;
        list->cursor_slot = 0;
    }
    list->cursor_number += 1;
    return hand_out(list, record_in(list, list->cursor_leaf, list->cursor_slot), length);
}

char* prev_item(ItemList* list, std::int32_t* length) {
    if (list->cursor_slot > 0) {
        list->cursor_slot -= 1;
    } else {
        Leaf* prev = prev_leaf(list, list->cursor_leaf);
        if (prev == nullptr)
            return hand_out(list, nullptr, length); // the cursor stays at the start
        list->cursor_leaf = prev;
        list->cursor_slot = list->fan_out - 1;
    }
    list->cursor_number -= 1;
    return hand_out(list, record_in(list, list->cursor_leaf, list->cursor_slot), length);
}

namespace {

// The record `number` with the cursor on it (fatal `failure` when out of range).
Slot record_at(ItemList* list, std::int32_t number, const char* failure) {
    // Callers go through a text line by line, often asking for the same line several times.
    if (number >= 1 && number <= list->count) {
        if (number == list->cursor_number)
            return record_in(list, list->cursor_leaf, list->cursor_slot);
        if (number == list->cursor_number + 1 && list->cursor_slot + 1 < list->fan_out) {
            list->cursor_slot += 1;
            list->cursor_number += 1;
            return record_in(list, list->cursor_leaf, list->cursor_slot);
        }
    }
    Place place = find_this(list, number, failure);
    return record_in(list, place);
}

} // namespace

char* get_item(ItemList* list, std::int32_t number, std::int32_t* length) {
    // Callers go through a text line by line, often asking for the same line several times.
    if (number >= 1 && number <= list->count) {
        if (number == list->cursor_number)
            return hand_out(list, record_in(list, list->cursor_leaf, list->cursor_slot), length);
        if (number == list->cursor_number + 1) return next_item(list, length);
    }
    Place place = find_this(list, number, kFindThisIllegal);
    return hand_out(list, record_in(list, place), length);
}

namespace {

// insert_items with the room of record i given by size_of(i); returns the first new record.
template <typename SizeOf>
Slot insert_records(ItemList* list, std::int32_t number, std::int32_t n, SizeOf size_of) {
    const std::int32_t old_count = list->count;
    if (number < 1 || number > old_count + 1 || n < 0 || std::int64_t(old_count) + n > kMaxRecords)
        fatal_error(kInsertItemIllegal);
    for (std::int32_t i = 0; i < n; ++i)
        if (size_of(i) > kMaxLineLength) fatal_error(kInsertItemIllegal);
    if (n == 0) return nullptr;
    if (n == 1 && number == old_count + 1) {
        // Appending one record, as loading a text does line by line: its place is the
        // append place, and nothing behind it moves.
        Slot record = new_record(list, size_of(0));
        const Place place = append_place(list, std::size_t(old_count));
        put_record(list, place, record);
        list->count += 1;
        return record;
    }
    // All memory is taken before the list changes: should it run out, the emergency save
    // still finds the whole text. The places opened behind the last record are
    // empty, as every slot behind it is.
    // Each record is named as soon as it is cut, while the arena still knows its block.
    RecordRef one = 0;
    auto* fresh =
        n == 1 ? &one : static_cast<RecordRef*>(checked_malloc(sizeof(RecordRef) * std::size_t(n)));
    for (std::int32_t i = 0; i < n; ++i)
        fresh[i] = list->arena.reference(new_record(list, size_of(i)));
    for (std::int32_t i = 0; i < n; ++i)
        append_place(list, std::size_t(old_count + i));
    list->count += n;
    // The records from `number` on move up by n at once; the new records fill the gap.
    const std::size_t from = std::size_t(number - 1);
    shift_up(list, from, std::size_t(old_count) - from, std::size_t(n));
    Place place = locate(list, from);
    for (std::int32_t i = 0; i < n; ++i) {
        place.leaf->refs()[place.slot] = fresh[i];
        if (i + 1 < n) step_forward(list, place);
    }
    Slot first_record = list->arena.address(fresh[0]);
    if (fresh != &one) std::free(fresh);
    if (number <= old_count) {
        // Inserting inside leaves the cursor on the first new record; appending leaves it.
        Place first = locate(list, from);
        list->cursor_leaf = first.leaf;
        list->cursor_slot = first.slot;
        list->cursor_number = number;
    }
    return first_record;
}

} // namespace

void insert_items(ItemList* list, std::int32_t number, std::int32_t n, std::size_t size) {
    insert_records(list, number, n, [size](std::int32_t) { return size; });
}

void insert_sized_items(ItemList* list, std::int32_t number, std::int32_t n,
                        const std::size_t* sizes) {
    insert_records(list, number, n, [sizes](std::int32_t i) { return sizes[i]; });
}

char* insert_item(ItemList* list, std::int32_t number, std::size_t size) {
    if (number < 1 || number > list->count + 1) fatal_error(kInsertItemIllegal);
    return data_of(insert_records(list, number, 1, [size](std::int32_t) { return size; }));
}

void delete_items(ItemList* list, std::int32_t number, std::int32_t n) {
    if (n == 0) return;
    const std::int32_t old_count = list->count;
    if (number < 1 || number > old_count || n < 0 || n > old_count - number + 1)
        fatal_error(kDeleteItemIllegal);
    const std::size_t from = std::size_t(number - 1);
    Place place = locate(list, from);
    for (std::int32_t i = 0; i < n; ++i) {
        if (Slot record = record_in(list, place); record != nullptr) {
            if (record == list->gap_record) { // its bytes go with it
                list->gap_record = nullptr;
                list->gap_at = list->gap_size = 0;
            }
            const std::size_t footprint = footprint_of(record);
            char* start = record_start(record);
            unguard(record);
            list->arena.release_record(start, footprint);
        }
        put_record(list, place, nullptr);
        if (i + 1 < n) step_forward(list, place);
    }
    const std::size_t behind = std::size_t(old_count) - from - std::size_t(n);
    shift_down(list, from + std::size_t(n), behind, std::size_t(n));
    // The places the last n records left are empty now; the list stays dense.
    Place vacated = locate(list, std::size_t(old_count - n));
    for (std::int32_t i = 0; i < n; ++i) {
        vacated.leaf->refs()[vacated.slot] = 0;
        if (i + 1 < n) step_forward(list, vacated);
    }
    list->count -= n;
    list->append_slot = std::max(list->append_slot - n, 0);
    // The deleting walk ends on the first empty slot: just behind the last record.
    Place end = locate(list, std::size_t(list->count));
    list->cursor_leaf = end.leaf;
    list->cursor_slot = end.slot;
    list->cursor_number = list->count + 1;
    list->arena.collect();
}

void delete_item(ItemList* list, std::int32_t number) {
    if (number < 1 || number > list->count) fatal_error(kDeleteItemIllegal);
    delete_items(list, number, 1);
}

char* resize_item(ItemList* list, std::int32_t number, std::size_t size) {
    if (number < 1 || number > list->count || size > kMaxLineLength)
        fatal_error(kResizeItemIllegal);
    Place place = find_this(list, number, kResizeItemIllegal);
    if (record_in(list, place) == list->gap_record) close_gap(list);
    Slot old = record_in(list, place);
    const std::size_t keep = std::min(std::size_t(record_capacity(old)), size);
    Slot record = rehouse(list, old, size, keep);
    put_record(list, place, record);
    list->arena.collect();
    return data_of(record);
}

ItemSpans item_spans(ItemList* list, std::int32_t number) {
    Slot record = record_at(list, number, kFindThisIllegal);
    if (record == nullptr) return {};
    const char* data = data_of(record);
    const std::int32_t length = record_length(record);
    if (record != list->gap_record) return {data, length, nullptr, 0};
    return {data, list->gap_at, data + list->gap_at + list->gap_size, length - list->gap_at};
}

void copy_span_bytes(const ItemSpans& spans, std::int32_t offset, std::int32_t count, char* out) {
    if (count <= 0) return;
    if (offset < spans.front_length) {
        const std::int32_t front = std::min(count, spans.front_length - offset);
        std::memcpy(out, spans.front + offset, std::size_t(front));
        out += front;
        offset += front;
        count -= front;
    }
    if (count > 0) std::memcpy(out, spans.back + (offset - spans.front_length), std::size_t(count));
}

namespace {

// The room a line of `length` bytes is given when it must grow: about 1/64 more (at least
// 16 bytes, at most 64 KiB), so that typing into it reallocates seldom and the slack stays
// small.
std::size_t room_for(std::int64_t length) {
    const std::int64_t slack = std::clamp<std::int64_t>(length / 64, 16, 65536);
    return std::size_t(std::min<std::int64_t>(length + slack, std::int64_t(kMaxLineLength)));
}

// Gives the record at `place` room for `capacity` data bytes, keeping its first `keep` data
// bytes; returns it.
Slot regrow(ItemList* list, Place place, std::size_t capacity, std::size_t keep) {
    Slot old = record_in(list, place);
    const bool gapped = old == list->gap_record;
    Slot record = rehouse(list, old, capacity, keep);
    put_record(list, place, record);
    if (gapped) list->gap_record = record;
    return record;
}

} // namespace

void splice_item(ItemList* list, std::int32_t number, std::int32_t offset, std::int32_t removed,
                 const char* bytes, std::int32_t inserted) {
    if (number < 1 || number > list->count) fatal_error(kSpliceItemIllegal);
    record_at(list, number, kSpliceItemIllegal);
    Place place{list->cursor_leaf, list->cursor_slot};
    Slot header = record_in(list, place);
    const std::int32_t length = record_length(header);
    if (offset < 0 || removed < 0 || inserted < 0 || offset > length || removed > length - offset ||
        std::int64_t(length) - removed + inserted > std::int64_t(kMaxLineLength))
        fatal_error(kSpliceItemIllegal);
    const auto new_length = static_cast<std::int32_t>(length - removed + inserted);

    if (header != list->gap_record && new_length < kGapFrom) {
        // A short line: its bytes move as they always did, in one piece.
        if (new_length > record_capacity(header))
            header = regrow(list, place, room_for(new_length), std::size_t(length));
        char* data = data_of(header);
        std::memmove(data + offset + inserted, data + offset + removed,
                     std::size_t(length - offset - removed));
        if (inserted > 0) std::memcpy(data + offset, bytes, std::size_t(inserted));
        set_record_length(header, new_length);
        list->longest = std::max(list->longest, static_cast<std::uint32_t>(new_length));
        return;
    }

    if (header != list->gap_record) {
        // The spare room at the end of the record becomes its gap.
        close_gap(list);
        list->gap_record = header;
        list->gap_at = length;
        list->gap_size = record_capacity(header) - length;
        poison_gap(list);
    }
    unpoison_gap(list);
    if (list->gap_size + removed < inserted) {
        // The gap is used up: the record grows, and its bytes behind the gap move to the end
        // of the new room once for all the changes the new gap will take.
        const std::int32_t back = length - list->gap_at;
        const std::size_t physical = std::size_t(length) + std::size_t(list->gap_size);
        header = regrow(list, place, room_for(new_length), physical);
        const std::int32_t gap_size = record_capacity(header) - length;
        char* data = data_of(header);
        std::memmove(data + list->gap_at + gap_size, data + list->gap_at + list->gap_size,
                     std::size_t(back));
        list->gap_size = gap_size;
    }
    char* data = data_of(header);
    // The gap moves to the change: only the bytes between the last change and this one move.
    if (offset < list->gap_at) {
        std::memmove(data + offset + list->gap_size, data + offset,
                     std::size_t(list->gap_at - offset));
    } else if (offset > list->gap_at) {
        std::memmove(data + list->gap_at, data + list->gap_at + list->gap_size,
                     std::size_t(offset - list->gap_at));
    }
    list->gap_at = offset;
    list->gap_size += removed;
    if (inserted > 0) std::memcpy(data + offset, bytes, std::size_t(inserted));
    list->gap_at += inserted;
    list->gap_size -= inserted;
    set_record_length(header, new_length);
    list->longest = std::max(list->longest, static_cast<std::uint32_t>(new_length));
    if (list->gap_size == 0) {
        list->gap_record = nullptr;
        list->gap_at = 0;
    } else {
        poison_gap(list);
    }
}

std::int32_t set_item_length(ItemList* list, char* data, std::int32_t length) {
    if (data == nullptr || length < 0 || length > record_capacity(data))
        fatal_error(kSetItemLengthIllegal);
    // A caller that holds the data of a record changed by splice_item since: its bytes must be
    // in one piece before the length may cover them.
    Slot record = data;
    if (record == list->gap_record) close_gap(list);
    set_record_length(record, length);
    list->longest = std::max(list->longest, static_cast<std::uint32_t>(length));
    return length;
}

std::int32_t item_length(const char* data) {
    return record_length(data);
}

std::int32_t item_capacity(const char* data) {
    return record_capacity(data);
}

void mark_position(ItemList* list) {
    list->saved_cursor_leaf = list->cursor_leaf;
    list->saved_cursor_slot = list->cursor_slot;
    list->saved_cursor_number = list->cursor_number;
}

void back_to_position(ItemList* list) {
    list->cursor_leaf = list->saved_cursor_leaf;
    list->cursor_slot = list->saved_cursor_slot;
    list->cursor_number = list->saved_cursor_number;
}

bool list_has_room(const ItemList* list, std::size_t more) {
    return more <= std::size_t(kMaxRecords) - std::size_t(list->count);
}

bool list_has_byte_room(const ItemList* list, std::size_t bytes) {
    // Records are cut from blocks of up to a few MiB; a block that cannot be named any more
    // would end the program.
    constexpr std::size_t kBlockMargin = 8 << 20;
    const std::size_t left = list->arena.bytes_left();
    return left >= kBlockMargin && bytes <= left - kBlockMargin;
}

std::int32_t item_count(const ItemList* list) {
    return list->count;
}

std::uint32_t longest_length(const ItemList* list) {
    return list->longest;
}

int list_depth(const ItemList* list) {
    return list->depth;
}

std::size_t record_footprint(std::size_t capacity) {
    constexpr std::size_t align = RecordArena::kRecordAlign;
    const std::size_t header = header_size_for(capacity);
    const std::size_t size = std::max(header + capacity + kRedZone, RecordArena::kMinRecord);
    return (size + align - 1) / align * align;
}

ArenaStats list_memory(const ItemList* list) {
    return list->arena.stats();
}

bool list_memory_consistent(const ItemList* list) {
    return list->arena.consistent();
}

} // namespace ko::storage
