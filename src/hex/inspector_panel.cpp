/*
 * Gathers the bytes at the cursor for the data inspector and formats one label-and-value entry per
 * field after a title entry. It lays the entries out either beside the hex view or below it in
 * columns. The other functions change the inspector state in HexEditor (shown, focused, chosen
 * field, byte order) and ask for a redraw. type_inspector_value encodes a typed value and writes
 * it over the bytes at the cursor.
 */
#include "hex/inspector_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "hex/data_inspector.hpp"
#include "hex/hex_edits.hpp"
#include "platform/text_fit.hpp"

namespace ko::hex {

namespace {

constexpr int kLabelWidth = 9; // the labels' column, the values behind it

InspectorField chosen(const HexEditor& hex) {
    return static_cast<InspectorField>(hex.inspector.field);
}

void refuse(HexEditor& hex, const std::string& message) {
    hex.ui->message(message);
    hex.ui->beep();
}

std::vector<HexCell> cells_of(const std::string& text, int width, bool swapped) {
    // A negative width gives no cells; the text is cut or padded with blanks to the width.
    std::vector<HexCell> cells(static_cast<std::size_t>(std::max(width, 0)));
    for (std::size_t i = 0; i < cells.size(); ++i) {
        cells[i].byte = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
        if (swapped) cells[i].attribute = kHexCellSwapped;
    }
    return cells;
}

} // namespace

int inspector_bytes(HexEditor& hex, std::uint8_t* into) {
    const int byte = cursor_byte(hex);
    int count = 0;
    // The bytes held in the part come first.
    while (count < kInspectorMaxBytes && byte + count < hex.valid) {
        into[count] = hex.part[std::size_t(byte + count)];
        ++count;
    }
    // A full part may go on in the file: the few bytes the values need are read from there,
    // as the editor holds them.
    if (count == kInspectorMaxBytes || byte + count != kPartSize || hex.valid != kPartSize)
        return count;
    // The file keeps its position: a view painted between two steps of other work on it (a
    // copy reads on from where it stands) moves nothing under that work.
    platform::DevHandle& file = hex.pieces_held ? piece_source(hex) : hex.handle;
    // The position is restored only when this query succeeded.
    const std::int64_t position = platform::dev_seek(file, 0, SEEK_CUR);
    const ByteSource source = hex_byte_source(hex);
    std::uint64_t at = hex.part_offset + kPartSize;
    while (count < kInspectorMaxBytes) {
        const std::int64_t got = source.read(static_cast<std::int64_t>(at), into + count,
                                             std::size_t(kInspectorMaxBytes - count));
        // Stops at the end of the file or on a failed read, keeping what was gathered.
        if (got <= 0) break;
        count += static_cast<int>(got);
        at += std::uint64_t(got);
    }
    if (position >= 0) platform::dev_seek(file, position, SEEK_SET);
    return count;
}

std::vector<std::string> inspector_entries(HexEditor& hex) {
    std::uint8_t bytes[kInspectorMaxBytes] = {};
    const int count = inspector_bytes(hex, bytes);
    std::vector<std::string> entries;
    // The title is entry 0, so field f is entry f + 1, the offset layout_inspector uses.
    entries.push_back(hex.inspector.big_endian ? "Inspector: big-endian"
                                               : "Inspector: little-endian");
    for (int f = 0; f < kInspectorFieldCount; ++f) {
        const auto field = static_cast<InspectorField>(f);
        std::string line = inspector_label(field);
        line.resize(kLabelWidth, ' ');
        line += inspector_value(field, bytes, count, hex.inspector.big_endian);
        // Each entry is cut to the panel's width.
        if (line.size() > std::size_t(kInspectorWidth)) line.resize(kInspectorWidth);
        entries.push_back(std::move(line));
    }
    return entries;
}

InspectorPanel layout_inspector(const std::vector<std::string>& entries,
                                const HexInspector& inspector, int width, int rows, int left) {
    InspectorPanel panel;
    if (!inspector.shown || entries.empty()) return panel;
    const int selected = inspector.field + 1; // the entry of the chosen field
    const auto entry_cells = [&](int entry, int cells) {
        // Only the chosen field's entry is swapped, and only while the inspector has the focus.
        return cells_of(entries[std::size_t(entry)], cells, inspector.focused && entry == selected);
    };
    const int count = static_cast<int>(entries.size());
    // The panel goes beside the view only when the window is not scrolled sideways and is wide
    // enough.
    if (left == 0 && width >= kInspectorBesideWidth) {
        panel.column = kHexViewColumns + kInspectorGap;
        for (int e = 0; e < count && e < std::max(rows, kHexViewLines); ++e)
            panel.lines.push_back(entry_cells(e, kInspectorWidth));
        return panel;
    }
    // Below the view: the title, then as many fields as fit, in columns left to right, the
    // chosen field among them.
    const int below = rows - kHexViewLines;
    if (below <= 0 || width <= 0) return panel;
    // The numerator adds one gap because the last entry of a row needs none; at least one entry
    // per row is laid out.
    const int per_row = std::max(1, (width + kInspectorGap) / (kInspectorWidth + kInspectorGap));
    const int capacity = below * per_row;
    std::vector<int> shown;
    if (capacity >= count) {
        for (int e = 0; e < count; ++e)
            shown.push_back(e);
    } else if (capacity == 1) {
        shown.push_back(selected);
    } else {
        const int fields = capacity - 1;
        // The title, then a window of fields ending at the chosen one. Capacity 4 with entry 7
        // chosen shows entries 0, 5, 6 and 7; with entry 2 chosen it shows 0, 1, 2 and 3.
        const int first = std::max(1, selected - fields + 1);
        shown.push_back(0);
        for (int e = first; e < first + fields; ++e)
            shown.push_back(e);
    }
    panel.line = kHexViewLines;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int row = static_cast<int>(i) / per_row;
        const int column = static_cast<int>(i) % per_row * (kInspectorWidth + kInspectorGap);
        // Rows are added as the entries reach them, each a full blank line of the window's width.
        if (static_cast<int>(panel.lines.size()) <= row)
            panel.lines.emplace_back(std::size_t(width), HexCell{});
        // An entry in the last column is cut at the window's edge.
        const int cells = std::min(kInspectorWidth, width - column);
        const std::vector<HexCell> entry = entry_cells(shown[i], cells);
        std::copy(entry.begin(), entry.end(), panel.lines[std::size_t(row)].begin() + column);
    }
    return panel;
}

void toggle_inspector(HexEditor& hex) {
    hex.inspector.shown = !hex.inspector.shown;
    // Hiding the panel also takes the focus away from it.
    if (!hex.inspector.shown) hex.inspector.focused = false;
    hex.ui->redraw();
}

void focus_inspector(HexEditor& hex, bool focused, bool hex_field) {
    // The focus is taken only while the panel is shown. When it leaves, the caret returns to the
    // given field, and the digit is reset if that field changes.
    hex.inspector.focused = focused && hex.inspector.shown;
    if (!hex.inspector.focused) {
        if (hex_field != hex.hex_field) hex.digit = 0;
        hex.hex_field = hex_field;
    }
    hex.ui->redraw();
}

void choose_inspector_field(HexEditor& hex, int step) {
    // Wraps both ways: step -1 from field 0 gives -1 and then the last field.
    int field = (hex.inspector.field + step) % kInspectorFieldCount;
    if (field < 0) field += kInspectorFieldCount;
    hex.inspector.field = field;
    hex.ui->redraw();
}

void switch_inspector_order(HexEditor& hex) {
    hex.inspector.big_endian = !hex.inspector.big_endian;
    hex.ui->redraw();
}

void type_inspector_value(HexEditor& hex) {
    // The refusals of typing over bytes.
    if (!hex.edit_allowed) {
        refuse(hex, platform::format_name("\"%-.67s\" Read only", hex.file_name));
        return;
    }
    const InspectorField field = chosen(hex);
    std::uint8_t bytes[kInspectorMaxBytes] = {};
    const int count = inspector_bytes(hex, bytes);
    const std::string shown = inspector_value(field, bytes, count, hex.inspector.big_endian);
    const std::string label = inspector_label(field);
    const std::string too_few = "Too few bytes at the cursor for this " + label + " value";
    // The absent marker means the bytes at the cursor are too few for this field.
    if (shown == kInspectorAbsent) {
        refuse(hex, too_few);
        return;
    }
    // An invalid value is offered as an empty answer.
    std::string answer = shown == "invalid" ? "" : shown;
    // For example, "65 'A'" becomes "65". Without the picture, find gives npos and the whole text
    // is kept.
    answer = answer.substr(0, answer.find(" '")); // a character's code, without its picture
    if (!hex.ui->ask_string("Give the " + label + " value", nullptr, answer, 64)) return;
    const InspectorEncoding encoded =
        encode_inspector_value(field, answer, hex.inspector.big_endian);
    if (!encoded.error.empty()) {
        refuse(hex, encoded.error);
        return;
    }
    // An encoding longer than the bytes available at the cursor is refused, so the write never
    // runs past them.
    if (encoded.bytes.size() > std::size_t(count)) {
        refuse(hex, too_few);
        return;
    }
    hex_overwrite_bytes(hex, cursor_offset(hex), encoded.bytes);
}

} // namespace ko::hex
